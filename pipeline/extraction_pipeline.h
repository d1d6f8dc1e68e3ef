// morva5::ExtractionPipeline: extracts the entries a format reader planned,
// in their order: folders made, files decoded, written, stamped, closed and
// put in their place, the unpacker's events raised, and a failure or a
// cancel ending the run.  It knows nothing of the archive's format: the
// reader describes each entry (PlannedEntry) and decodes its data
// (EntrySource); the pipeline does the rest, on one thread or with threads
// that decode ahead (Lookahead).
//
// The failure rule.  Whatever fails at an entry k (its data not found, a
// decoding, size, CRC-32 or password failure, a folder, file, write or
// close failure, a cancel), a run with threads leaves exactly what a run on
// one thread leaves: the same files with the same bytes, the same folders,
// the partial file kept or deleted as the listener says, the same failure,
// and the listener has heard the same events in the same order with the
// same arguments.  It holds by construction:
//
// - Everything that can be seen (events, records, folders, files, their
//   bytes, times, closing and deletion) is done by the committing thread,
//   entry by entry, in order.  Threads only decode ahead (Lookahead), into
//   memory, and what they hand over is the same whatever their timing: an
//   entry's blocks in order, then how its decoding ended.
// - An entry's bytes are written block by block (BlockOutput), and each
//   block's progress is told once it is written, on one thread and with
//   threads alike: a failure or a cancel at a block leaves the file with the
//   same blocks and the same reports told.  A file is made only when its
//   bytes are to be written, so a killed run leaves at most the one file it
//   was writing incomplete.
// - With threads, a file written whole is stamped and closed by a finisher
//   (FileFinisher), off the committing thread.  A close that fails, which
//   cannot be known before the entries after it are extracted, fails the run
//   at its end, on one thread and with threads alike: the first in the
//   files' order, its file left as it is, unless an entry failed before.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/entry_plan.h"
#include "pipeline/file_finisher.h"

namespace io {
class File;
}

namespace morva5 {

class Unpacker;
class FormatReader;
class Lookahead;
struct Block;

class ExtractionPipeline {
public:
    // How many decoders work ahead when the number is left to the pipeline:
    // one for every processor, but no more than this.  (Measured on the
    // benchmark's mixed tree; beyond it the committing and writing threads
    // are the limit.)  An archive with entries that are costly to open
    // (AES: its key derivation costs more than decoding most files) gets
    // one for every processor, which it keeps busy; one with pieced entries
    // up to kPiecedJobLimit (measured on a 256 MiB file in pieces of 1 MiB:
    // 0.42 s on one thread, 0.20 s on 4, 0.17 s on 8, no faster on 15, where
    // writing is the limit).
    static constexpr unsigned kDefaultJobLimit = 4;
    static constexpr unsigned kPiecedJobLimit = 8;
    // The attempts given to output creation for a name outside the
    // destination (a listener's choice).
    static constexpr std::uint32_t kCreateAttempts = 256;

    // output: the reader, whose output services place files and folders.
    // jobs: how many threads may decode at once (0: the default); 1 runs
    // on the committing thread alone.
    ExtractionPipeline(Unpacker& unpacker, FormatReader& output, unsigned jobs);
    ~ExtractionPipeline();
    ExtractionPipeline(const ExtractionPipeline&) = delete;
    ExtractionPipeline& operator=(const ExtractionPipeline&) = delete;

    // Extracts every entry, in order; throws the first failure.
    void run(const std::vector<PlannedEntry>& entries, EntrySource& source);

private:
    static unsigned defaultJobs(const std::vector<PlannedEntry>& entries);
    void extractFolder(std::size_t index, const PlannedEntry& entry, EntrySource& source);
    void extractFile(std::size_t index, const PlannedEntry& entry, EntrySource& source);
    // The entry's record for the listeners and fileStarting asked: false
    // when a listener skips the entry (then counted as done).
    bool startFile(const PlannedEntry& entry);
    // Fills the entry's file with its blocks, taken from ahead, the
    // lookahead, when there is one, else decoded here from data; throws the
    // first failure in the file's order: a write's, a cancel, else the
    // decoding's.
    void fill(std::size_t index, const PlannedEntry& entry, Lookahead* ahead, EntryData* data, io::File& file);
    // Writes a block to the file, then tells its progress reports; a
    // cancel throws.
    void writeBlock(io::File& file, const Block& block);
    // Stamps and closes a file written whole, here or by the finisher.
    void finishFile(std::unique_ptr<io::File> file, const PlannedEntry& entry);
    // After a failure of the entry's file: closed, and deleted when the
    // listeners say so (always when it was to replace a file); then failure
    // is raised.
    [[noreturn]] void abandonFile(io::File& file, bool replacing, std::exception_ptr failure);

    Unpacker& unpacker_;
    FormatReader& output_;
    unsigned requestedJobs_;  // 0: the default for the entries
    unsigned jobs_ = 1;       // this run's
    std::uint64_t expandedSoFar_ = 0;  // bytes written (or skipped) in this run
    std::unique_ptr<Lookahead> lookahead_;  // none: this thread alone
    std::unique_ptr<FileFinisher> finisher_;  // none: this thread closes the files
    std::exception_ptr closeFailure_;  // the first close of this thread's that failed
};

}  // namespace morva5
