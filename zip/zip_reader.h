// morva5::ZipReader: the format reader of Zip archives.
//
// scan() finds the end of central directory record and the central
// directory, also when the archive lies behind a program image in its file
// (a self-extractor: the unpacker's start offset then says where the
// archive begins), lists every entry to the unpacker's listeners and sums
// up what extraction needs.  decode() extracts every entry below the
// unpacker's destination folder, checking each file's CRC-32.
//
// Offsets stored in the archive count from its start.  For an archive whose
// writer already counted them from the start of the file (zip -A adjusts
// them so), the directory and every local header are looked for a second
// time at the stored offset alone.  Some writers leave bytes (a data
// descriptor, say) out of their offsets, so that the directory and the
// later entries lie further on than stored: when neither place holds the
// directory, it is searched for between its stored offset and the end
// record, and local headers are then tried that far on as well.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/format_reader.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/entry_pool.h"
#include "zip/file_writer.h"
#include "zip/pipelined_output.h"
#include "zip/local_header.h"
#include "zip/zip64_end_header.h"

namespace io {
class File;
}

namespace stream {
class Input;
class Output;
class ProgressListener;
}  // namespace stream

namespace morva5 {

// What listing and extraction keep of one central directory entry.  The
// directory, not the local header, is what counts: only it has the
// version made by, its fields are the ones writers fix up afterwards
// (sizes and CRC behind a data descriptor), and 7-Zip keeps its times
// there alone.
struct ZipEntry {
    std::string name;                    // UTF-8; a folder's ends in "/"
    std::uint16_t versionMadeBy;         // high byte: the host system
    std::uint16_t versionNeeded;
    std::uint16_t flags;                 // general purpose bits
    std::uint16_t method;
    std::uint16_t modificationTime;      // DOS time, local
    std::uint16_t modificationDate;      // DOS date, local
    std::optional<std::uint64_t> modified;  // from an extra field: 100 ns since 1601 UTC
    std::uint32_t externalAttributes;    // host-dependent; Unix mode in the high half
    std::uint64_t localHeaderOffset;     // from the start of the archive (Zip64 resolved)
    std::uint64_t compressedSize;        // cipher header included
    std::uint64_t uncompressedSize;
    std::uint32_t crc32;
};

// Where the central directory lies and how many entries it holds, from
// the end record or, for Zip64, from the Zip64 end record.
struct DirectoryEnd {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;        // of the directory, in bytes
    std::uint64_t offset = 0;      // stored offset of its first header, from the archive start
    std::uint32_t thisDisk = 0;    // the disk this part of the archive is
    std::uint64_t position = 0;    // input position of the record that follows the directory
    bool zip64 = false;            // the Zip64 end record says all of this
};

class ZipReader : public FormatReader {
public:
    // The attempts given to output creation for each entry.
    static constexpr std::uint32_t kCreateAttempts = 256;
    // How far before the end record a misplaced directory is looked for.
    static constexpr std::uint32_t kDirectorySearchLimit = 16u << 20;
    // Decoding ahead: entries up to this size are decoded into memory by
    // the workers, larger ones by the committing thread itself; at most
    // this many bytes and entries are in flight.  (With the writer thread a
    // 16 MiB budget bought no speed: the mixed benchmark tree took 0.30 s
    // natively either way, and under Wine 3.1 s against 2.85 s with 8 MiB,
    // with 4-6 MiB more peak memory.)
    static constexpr std::uint64_t kPooledEntryLimit = 4u << 20;
    static constexpr std::uint64_t kPoolByteBudget = 8u << 20;
    static constexpr std::size_t kPoolEntryBudget = 256;
    // The files the writer may have handed over and not yet closed: their
    // bytes and their number (each an open handle).
    static constexpr std::uint64_t kWriterByteBudget = 4u << 20;
    static constexpr std::size_t kWriterFileBudget = 64;
    // Threads that decode when the number is left to the reader: one for
    // every processor, but no more than this.  Beyond it the committing
    // thread, which creates every file, is the limit, and more workers only
    // cost processor time and memory (measured on 15 processors, the mixed
    // benchmark tree with sfx-unpack --jobs N: 2 threads 0.35 s, 3 0.31 s,
    // 4 0.29 s, 6 0.34 s, 8 0.37 s with 4 MiB more peak memory).
    static constexpr unsigned kDefaultJobLimit = 4;

    ZipReader(Unpacker& unpacker, std::uint32_t startOffset);

    void scan(stream::RandomInput& input, io::random::File& archiveFile) override;
    void decode(stream::RandomInput& input, io::random::File& archiveFile) override;

private:
    // Reads the end record at endPosition_ and, when a Zip64 locator stands
    // before it, the Zip64 end record, into directoryEnd_.
    void readDirectoryEnd(stream::RandomInput& input);
    // Finds the Zip64 end record the locator points to, by the same probes
    // as the directory, or right before the locator; false when none.
    bool readZip64End(stream::RandomInput& input, const format::zip::Zip64EndLocator& locator,
                      std::uint64_t locatorPosition);
    // Looks for the directory between its stored offset and the record that
    // follows it, for archives whose writer left bytes out of its offsets;
    // true when found (directoryPosition_ and entryShift_ are then set).
    bool searchCentralDirectory(stream::RandomInput& input);
    // Reads the central header at the input's position into centralHeader_
    // and returns what is kept of it, Zip64 fields and extra times resolved.
    ZipEntry readEntry(stream::Input& input);
    // Reads every central directory entry, refusing the archive at the
    // first one that cannot be extracted, and entries that share data.
    std::vector<ZipEntry> validateEntries(stream::RandomInput& input);
    // The pool that decodes the entries ahead, or none when one thread
    // decodes (one job, or nothing to share).
    std::unique_ptr<EntryPool> makePool(const std::vector<ZipEntry>& entries, io::random::File& archiveFile);
    // A worker's part: the entry's local header found and its data decoded
    // into memory, the progress recorded.  Touches nothing the committing
    // thread changes.
    void decodeAhead(io::random::File& archiveFile, const ZipEntry& entry, DecodedEntry& result);
    // Fills the current FileInfo with an entry about to be refused, so that
    // a front end can name it.
    void describeRefused(const ZipEntry& entry);
    // Reads the entry's valid local header at the start offset plus its
    // offset, or at its offset alone, leaving the input at the entry's data.
    void locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                           format::zip::LocalHeader& localHeader) const;
    // Extracts one entry, from what the pool decoded when it handles it
    // (its file then goes to the writer).
    void extractEntry(stream::RandomInput& input, const ZipEntry& entry, std::size_t index, EntryPool* pool,
                      FileWriter* writer);
    void extractFolder(const ZipEntry& entry);
    // Writes one file entry: its name resolved and told, the file created,
    // filled by fill (which raises the entry's progress queries), closed,
    // stamped.  A failure deletes the partial file when the listeners agree.
    void extractFile(const ZipEntry& entry, const std::function<void(stream::Output&)>& fill, FileWriter* writer);
    // The same for an entry a worker decoded: the progress queries it
    // reported, then the file handed to the writer; a cancel or a failure is
    // written on this thread.
    void extractDecoded(const ZipEntry& entry, DecodedEntry& decoded, FileWriter& writer);
    // A file entry's start: its description in the unpacker's FileInfo,
    // fileStarting asked, the file created; none when a listener skips the
    // entry (it then counts as done).
    std::unique_ptr<io::File> startFile(const ZipEntry& entry, const std::optional<std::uint64_t>& modified);
    // A file entry's end: counted, told, its description cleared.
    void finishFile(const ZipEntry& entry);
    // A file that failed: closed, then deleted when the listeners agree.
    // The writer, when there is one, settles first: a failure of a file
    // handed to it came first, and is raised instead (this file deleted).
    void abandonFile(io::File& file, FileWriter* writer);
    // Asks the progress queries a worker's decoding reported, where it
    // reported them, the final report last; the position whose answer
    // abandoned the entry, or nothing.
    std::optional<std::uint64_t> askDecodedProgress(const DecodedEntry& decoded);
    // Waits for the writer to close every file handed to it; when it
    // stopped at a failure, raises that failure as its entry's, deleting
    // the files it left unwritten and current, a file made for the entry in
    // hand (or none).
    void settleWriter(FileWriter& writer, io::File* current);
    // Fills a file from the entry's data on the committing thread; the
    // bytes of an entry larger than a block are written to the file by a
    // second thread when threads_ allows.
    void decodeEntry(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                     const format::zip::LocalHeader& localHeader);
    // Runs the entry's data through the decoder of its method into output,
    // deciphering it first when it is encrypted; checks its size and CRC-32.
    // Progress counts on from base and goes to the unpacker's progress
    // query, or to reports when given.  Touches no state of the reader.
    void decodeData(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                    const format::zip::LocalHeader& localHeader, std::uint64_t base,
                    stream::ProgressListener* reports);

    std::uint64_t expandedSoFar_ = 0;     // bytes written (or skipped) in this decode
    unsigned threads_ = 1;                // threads this decode may use (at least 1)
    format::zip::CentralHeader centralHeader_;  // read again for every directory entry
    format::zip::EndHeader endHeader_;    // the end of central directory record
    DirectoryEnd directoryEnd_;           // what the end records say
    std::uint64_t directoryPosition_ = 0; // input position of the first central header
    std::uint64_t endPosition_ = 0;       // input position of the end record
    std::uint64_t startOffset_ = 0;       // the archive's start in its file, as scan found it
    // How far behind its stored offset the directory was found by the
    // search; local headers are then also looked for that far behind
    // theirs.  0 when a probe found the directory.
    std::uint64_t entryShift_ = 0;
};

}  // namespace morva5
