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
//
// decode() checks every entry before anything is written, then plans each
// one once (PlannedEntry) and hands the plan, with a source that finds and
// decodes each entry's data, to the extraction pipeline, which writes the
// output.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/format_reader.h"
#include "pipeline/entry_plan.h"
#include "zip/aes_field.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/local_header.h"
#include "zip/piece_index_field.h"
#include "zip/zip64_end_header.h"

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
    bool folder;                         // a name ending in "/", or a DOS host's folder attribute
    // An AES entry's (method 99) 0x9901 field, as found; nothing for others.
    std::optional<format::zip::AesField> aes;
    // A deflated entry's independent pieces, when its index (our own
    // writer's) adds up to its sizes; none for others.
    std::vector<format::zip::Piece> pieces;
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
    // How far before the end record a misplaced directory is looked for.
    static constexpr std::uint32_t kDirectorySearchLimit = 16u << 20;

    ZipReader(Unpacker& unpacker, std::uint32_t startOffset);

    void scan(stream::RandomInput& input, io::random::File& archiveFile) override;
    void decode(stream::RandomInput& input, io::random::File& archiveFile) override;

private:
    class Source;
    class Data;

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
    // Reads every central header of the directory at the input's position,
    // handing each entry to take as it is read: as many as the end record
    // counts or, without Zip64, as many more as the directory's stated size
    // holds when their number modulo 65,536 is the count.
    void readDirectory(stream::RandomInput& input, const std::function<void(ZipEntry&&)>& take);
    // Reads the central header at the input's position into centralHeader_
    // and returns what is kept of it, Zip64 fields and extra times resolved.
    ZipEntry readEntry(stream::Input& input);
    // Reads every central directory entry, refusing the archive at the
    // first one that cannot be extracted, and entries that share data or
    // reach into the directory.
    std::vector<ZipEntry> validateEntries(stream::RandomInput& input);
    // The unpacker's record of an entry, as listing, refusal and extraction
    // show it.
    FileInfo describe(const ZipEntry& entry) const;
    // What the pipeline needs of an entry.
    PlannedEntry plan(const ZipEntry& entry) const;
    // Reads the entry's valid local header at the start offset plus its
    // offset, or at its offset alone, leaving the input at the entry's data;
    // refuses data that would reach into the directory.
    void locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                           format::zip::LocalHeader& localHeader) const;
    // Runs the entry's data through the decoder of its method into output,
    // deciphering it first when it is encrypted; checks its size and CRC-32.
    // Progress positions, from the entry's start, go to reports.  Touches no
    // state of the reader.
    void decodeData(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                    const format::zip::LocalHeader& localHeader, stream::ProgressListener& reports);

    format::zip::CentralHeader centralHeader_;  // read again for every directory entry
    format::zip::EndHeader endHeader_;    // the end of central directory record
    DirectoryEnd directoryEnd_;           // what the end records say
    std::uint64_t directoryPosition_ = 0; // input position of the first central header
    std::uint64_t endPosition_ = 0;       // input position of the end record
    std::uint64_t startOffset_ = 0;       // the archive's start in its file, as scan found it
    std::uint64_t archiveSize_ = 0;       // the size of the archive's file, as decode found it
    // How far behind its stored offset the directory was found by the
    // search; local headers are then also looked for that far behind
    // theirs.  0 when a probe found the directory.
    std::uint64_t entryShift_ = 0;
};

}  // namespace morva5
