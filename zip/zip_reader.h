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
#include <list>
#include <memory>
#include <string>

#include "engine/format_reader.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/local_header.h"

namespace io {
class File;
}

namespace stream {
class Input;
class Output;
}  // namespace stream

namespace morva5 {

// What listing and extraction keep of one central directory entry.  The
// directory, not the local header, is what counts: only it has the
// version made by, and its fields are the ones writers fix up afterwards.
struct ZipEntry {
    std::string name;                    // UTF-8; a folder's ends in "/"
    std::uint16_t versionMadeBy;         // high byte: the host system
    std::uint16_t modificationTime;      // DOS time, local
    std::uint16_t modificationDate;      // DOS date, local
    std::uint32_t externalAttributes;    // host-dependent; Unix mode in the high half
    std::uint32_t localHeaderOffset;     // from the start of the archive
    std::uint32_t compressedSize;
    std::uint32_t uncompressedSize;
    std::uint32_t crc32;
};

class ZipReader : public FormatReader {
public:
    // The attempts given to output creation for each entry.
    static constexpr std::uint32_t kCreateAttempts = 256;
    // How far before the end record a misplaced directory is looked for.
    static constexpr std::uint32_t kDirectorySearchLimit = 16u << 20;

    ZipReader(Unpacker& unpacker, std::uint32_t startOffset);

    void scan(stream::RandomInput& input, io::random::File& archiveFile) override;
    void decode(stream::RandomInput& input, io::random::File& archiveFile) override;

private:
    // Reads one central header at position through a stream::SafeInput;
    // false when anything of the family failed.
    bool probeCentralHeader(stream::RandomInput& input, std::uint64_t position);
    // Looks for the directory between its stored offset and the end record,
    // for archives whose writer left bytes out of its offsets; true when
    // found (directoryPosition_ and entryShift_ are then set).
    bool searchCentralDirectory(stream::RandomInput& input);
    // Reads the central header at the input's position into centralHeader_
    // and returns what is kept of it.
    ZipEntry readEntry(stream::Input& input);
    // Reads every central directory entry, refusing the archive at the
    // first one whose method or version cannot be handled.
    std::list<ZipEntry> validateEntries(stream::RandomInput& input);
    // Reads the entry's local header at the start offset plus its offset,
    // or at its offset alone, leaving the input at the entry's data.
    void locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                           format::zip::LocalHeader& localHeader);
    void extractFolder(const ZipEntry& entry);
    void extractFile(stream::RandomInput& input, const ZipEntry& entry,
                     const format::zip::LocalHeader& localHeader);
    // Runs the entry's data through the decoder of its method into output,
    // deciphering it first when it is encrypted, and checks the CRC-32.
    void decodeEntry(stream::Input& input, stream::Output& output,
                     const format::zip::LocalHeader& localHeader);

    std::uint64_t expandedSoFar_ = 0;     // bytes written (or skipped) in this decode
    format::zip::CentralHeader centralHeader_;  // read again for every directory entry
    format::zip::EndHeader endHeader_;    // the end of central directory record
    std::uint64_t directoryPosition_ = 0; // input position of the first central header
    std::uint32_t endPosition_ = 0;       // input position of the end record
    // How far behind its stored offset the directory was found by the
    // search; local headers are then also looked for that far behind
    // theirs.  0 when a probe found the directory.
    std::uint64_t entryShift_ = 0;
};

}  // namespace morva5
