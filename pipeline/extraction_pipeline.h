// morva5::ExtractionPipeline: extracts the entries a format reader planned,
// in their order: folders made, files decoded, written, stamped, closed and
// put in their place, the unpacker's events raised, and a failure or a
// cancel ending the run.  It knows nothing of the archive's format: the
// reader describes each entry (PlannedEntry) and decodes its data
// (EntrySource); the pipeline does the rest, on one thread or with threads
// that decode and write ahead (Lookahead).
//
// The failure rule.  Whatever fails at an entry k (its data not found, a
// decoding, size, CRC-32 or password failure, a folder, file, write, close
// or rename failure, a cancel), a run with threads leaves exactly what a
// run on one thread leaves: the same files with the same bytes, the same
// folders, the partial file kept or deleted as the listener says, the same
// failure, and the listener has heard the same events in the same order
// with the same arguments.  It holds by construction:
//
// - Every file is written to a staged file (Staging) block by block
//   (BlockOutput) and moved to its name once complete; an entry's progress
//   is told block by block, each block's reports once that block is in the
//   staged file.  On one thread and with threads alike: a failure or a
//   cancel at a block leaves the staged file with the same blocks, and the
//   same reports told.
// - Everything that can be seen (events, records, folders, files under
//   their names, deletions) is done by the committing thread, entry by
//   entry, in order.  With threads, it acts on what the lookahead hands it:
//   the entry's blocks as written, in order, then how its writing and its
//   decoding ended, which depend on the archive and the disk alone, never
//   on timing.  The writer writes the entries strictly in order and stops
//   at its first failure, so a full disk fails at the entry one thread
//   fails at.
// - What the threads did beyond the failing entry is undone: the staged
//   files of later entries are deleted before the failure is raised.
//   Before the listener hears of entry k nothing of it can be seen.
// - Where going on ahead would need an answer no thread can know, the
//   committing thread stops the lookahead, undoes what it made, and goes on
//   alone: after a skipped entry (fileStarting answered false) and for an
//   output path outside the destination (a listener's choice).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/entry_plan.h"

namespace io {
class File;
}

namespace morva5 {

class Unpacker;
class FormatReader;
class Lookahead;
class Staging;
struct Block;
struct WrittenBlock;

class ExtractionPipeline {
public:
    // How many decoders work ahead when the number is left to the pipeline:
    // one for every processor, but no more than this.  (Measured on the
    // benchmark's mixed tree; beyond it the committing and writing threads
    // are the limit.)
    static constexpr unsigned kDefaultJobLimit = 4;
    // The attempts given to output creation for a name outside the
    // destination.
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
    void extractFolder(std::size_t index, const PlannedEntry& entry, EntrySource& source);
    void extractFile(std::size_t index, const PlannedEntry& entry, EntrySource& source);
    // The entry's record for the listeners and fileStarting asked: false
    // when a listener skips the entry (then counted as done).
    bool startFile(const PlannedEntry& entry);
    // Writes the entry on this thread: into a staged file (staged), else
    // into a file made under the output path, from data decoded here.
    void writeHere(std::size_t index, const PlannedEntry& entry, EntryData& data, bool staged);
    // Puts a file written ahead in its place, from what the lookahead hands
    // over.
    void commitAhead(std::size_t index, const PlannedEntry& entry);
    // Tells a written block's progress reports; a cancel throws.
    void tellBlock(const std::vector<std::uint64_t>& reports, std::uint64_t end);
    // The end of a file that was written whole: put in its place (when
    // staged), counted, told.
    void finishFile(const PlannedEntry& entry, io::File& file, bool staged);
    // After a failure of the entry's file (made, or not when file is null):
    // its bytes cut to the blocks told (a cancel), closed, and deleted or
    // put in its place as the listeners say; then failure is raised, named
    // by the output path when it came from the file itself.
    [[noreturn]] void abandonFile(io::File* file, bool staged, std::exception_ptr failure, bool named);
    // Stops the lookahead and deletes the staged files it made from the
    // entry on; the run goes on on this thread.
    void goOnAlone(std::size_t index);

    Unpacker& unpacker_;
    FormatReader& output_;
    unsigned jobs_;
    std::uint64_t expandedSoFar_ = 0;  // bytes written (or skipped) in this run
    std::uint64_t toldEnd_ = 0;        // the current file's bytes whose progress was told
    bool cancelled_ = false;           // the current file was cancelled at toldEnd_
    std::unique_ptr<Staging> staging_;
    std::unique_ptr<Lookahead> lookahead_;  // none: this thread alone
};

}  // namespace morva5
