#include "zip/zip_reader.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/file_output.h"
#include "file_system/platform.h"
#include "streams/random_input.h"
#include "streams/safe_input.h"
#include "zip/cipher_input.h"
#include "zip/encryption_header.h"
#include "zip/entry_name.h"
#include "zip/fat_time.h"
#include "zip/little_endian.h"
#include "zip/method_dispatcher.h"
#include "zip/traditional_cipher.h"

namespace morva5 {

namespace {

const char kFolderSuffix = '/';

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == kFolderSuffix; }

// The entry's DOS date and time as a moment, or nothing when the fields
// name none (some writers leave them 0): the file then keeps the time of
// its extraction.
std::optional<FatTime> momentOf(const ZipEntry& entry) {
    try {
        return FatTime(entry.modificationDate, entry.modificationTime);
    } catch (const un::exception&) {
        return std::nullopt;
    }
}

// The permission bits a Unix host stored with the entry (APPNOTE 4.4.15:
// the high half of the external attributes holds its st_mode), or nothing.
// Only read, write and execute are taken, never setuid, setgid or sticky;
// a symbolic link is written as a plain file holding the link's text and
// keeps the default permissions.
std::optional<std::uint32_t> unixPermissionsOf(const ZipEntry& entry) {
    const auto host = static_cast<std::uint8_t>(entry.versionMadeBy >> 8);
    if (host != format::zip::kHostUnix && host != format::zip::kHostOsX) return std::nullopt;
    const std::uint32_t mode = entry.externalAttributes >> 16;
    if (mode == 0 || (mode & format::zip::kUnixFileType) == format::zip::kUnixSymbolicLink) return std::nullopt;
    return mode & format::zip::kUnixPermissions;
}

[[noreturn]] void noCentralDirectory() {
    throw vellox5::exception::BadFormat("cannot locate the central directory in zip reader");
}

}  // namespace

ZipReader::ZipReader(Unpacker& unpacker, std::uint32_t startOffset)
    : FormatReader(unpacker, startOffset) {}

bool ZipReader::probeCentralHeader(stream::RandomInput& input, std::uint64_t position) {
    try {
        input.seek(position);
        stream::SafeInput safe(&input);
        centralHeader_.read(safe, true);
        return true;
    } catch (const un::exception&) {
        return false;
    }
}

namespace {

// Counts, for positions in a copy of the bytes before the end record, how
// many central headers lead from a position exactly to the end record
// (the end of the copy), following each header's own length.  Each
// position is worked out once, so the whole search stays linear in the
// size of the copy.
class DirectoryChains {
public:
    static constexpr std::uint32_t kNoWay = ~std::uint32_t{0};

    explicit DirectoryChains(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    std::uint32_t headersToEnd(std::uint32_t position) {
        std::vector<std::uint32_t> chain;
        std::uint32_t result = kNoWay;
        std::uint64_t at = position;
        for (;;) {
            if (at == bytes_.size()) {
                result = 0;
                break;
            }
            auto known = steps_.find(static_cast<std::uint32_t>(at));
            if (known != steps_.end()) {
                result = known->second;
                break;
            }
            if (at + format::zip::kCentralFixedLength > bytes_.size() ||
                !std::equal(format::zip::kCentralSignature.begin(),
                            format::zip::kCentralSignature.end(), bytes_.begin() + at)) {
                break;
            }
            chain.push_back(static_cast<std::uint32_t>(at));
            at += format::zip::kCentralFixedLength + field(at + format::zip::central::kNameLength) +
                  field(at + format::zip::central::kExtraLength) +
                  field(at + format::zip::central::kCommentLength);
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (result != kNoWay) ++result;
            steps_[*it] = result;
        }
        return result;
    }

private:
    std::uint32_t field(std::uint64_t at) const {
        return bytes_[at] | static_cast<std::uint32_t>(bytes_[at + 1]) << 8;
    }

    const std::vector<std::uint8_t>& bytes_;
    std::unordered_map<std::uint32_t, std::uint32_t> steps_;  // position -> headers to the end, or kNoWay
};

}  // namespace

// Format notes: a place is taken only when the end record's number of
// central headers, each found by the lengths of the one before, ends
// exactly where the end record begins, so a stray signature in entry data
// is not mistaken for the directory; the lowest such place at or after the
// stored offset wins.  At most the last kDirectorySearchLimit bytes before
// the end record are searched, in memory.
bool ZipReader::searchCentralDirectory(stream::RandomInput& input) {
    const std::uint32_t count = endHeader_.totalRecords;
    const std::uint64_t stored = endHeader_.directoryOffset;
    const std::uint64_t from =
        std::max<std::uint64_t>(stored, endPosition_ > kDirectorySearchLimit
                                            ? endPosition_ - kDirectorySearchLimit
                                            : 0);
    if (count == 0 || from >= endPosition_) return false;
    std::vector<std::uint8_t> bytes(endPosition_ - from);
    input.seek(from);
    const auto length = static_cast<std::uint32_t>(bytes.size());
    if (format::LittleEndianReader(input).block(bytes.data(), length) != length) return false;
    DirectoryChains chains(bytes);
    for (std::uint32_t p = 0; p + format::zip::kCentralFixedLength <= length; ++p) {
        if (bytes[p] != format::zip::kCentralSignature[0]) continue;
        if (chains.headersToEnd(p) == count) {
            directoryPosition_ = from + p;
            entryShift_ = directoryPosition_ - stored;
            return true;
        }
    }
    return false;
}

// Format notes: the end record gives the directory's offset from the start
// of the archive (APPNOTE 4.3.16).  In a self-extractor the archive starts
// behind the program image, at the unpacker's start offset, so the
// directory is looked for there first (probe 1), then at the stored offset
// alone for archives whose offsets were adjusted to count from the start
// of the file (probe 2).  Both are 32-bit sums, as Zip offsets are.  An end
// record at position 0 is an archive without entries.  The entries follow
// one another directly, and the end record follows the last one.
void ZipReader::scan(stream::RandomInput& input, io::random::File&) {
    ArchiveInfo& archive = unpacker().archive();
    Events& events = unpacker().events();
    archive.reset();

    const std::uint64_t found = endHeader_.locate(input);
    if (found == format::zip::EndHeader::kNotFound) noCentralDirectory();
    endPosition_ = static_cast<std::uint32_t>(found);
    if (endPosition_ == 0) return;
    input.seek(endPosition_);
    endHeader_.read(input, true);

    const std::uint32_t stored = endHeader_.directoryOffset;
    const std::uint32_t relative = archive.startOffset + stored;
    if (probeCentralHeader(input, relative)) {
        directoryPosition_ = relative;
    } else if (probeCentralHeader(input, stored)) {
        directoryPosition_ = stored;
    } else if (!searchCentralDirectory(input)) {
        noCentralDirectory();
    }

    input.seek(directoryPosition_);
    events.scanStarting.notify();
    bool encrypted = false;
    for (std::uint32_t i = 0; i < endHeader_.totalRecords; ++i) {
        events.entryListing.demand();
        const ZipEntry entry = readEntry(input);
        if (centralHeader_.flags & format::zip::kFlagEncrypted) encrypted = true;
        if (isFolderName(entry.name)) {
            unpacker().folder().name = entry.name.substr(0, entry.name.size() - 1);
            events.folderListed.demand(entry.localHeaderOffset);
        } else {
            FileInfo& file = unpacker().file();
            const std::optional<FatTime> moment = momentOf(entry);
            file.name = entry.name;
            file.packedSize = entry.compressedSize;
            file.expandedSize = entry.uncompressedSize;
            file.modified = moment ? moment->secondsSince1970() : 0;
            events.fileListed.demand(entry.localHeaderOffset);
        }
        archive.expandedTotal = archive.expandedTotal.value() + centralHeader_.uncompressedSize;
        archive.encrypted = encrypted;
    }
    events.scanFinished.notify();
    endHeader_.read(input, true);
}

// Format notes: every entry is checked before anything is written, so an
// archive with one entry this reader cannot decode leaves nothing behind.
// Only the low byte of the version needed is the version (APPNOTE 4.4.3:
// the high byte names the host system in "version made by", and writers
// put it here too).  Method 7 is tokenizing, which nothing here decodes.
ZipEntry ZipReader::readEntry(stream::Input& input) {
    centralHeader_.read(input, true);
    const format::zip::CentralHeader& header = centralHeader_;
    return ZipEntry{format::zip::entryName(header.fileName, header.flags, header.versionMadeBy, header.extraField),
                    header.versionMadeBy,
                    header.modificationTime,
                    header.modificationDate,
                    header.externalAttributes,
                    header.localHeaderOffset,
                    header.compressedSize,
                    header.uncompressedSize,
                    header.crc32};
}

std::list<ZipEntry> ZipReader::validateEntries(stream::RandomInput& input) {
    std::list<ZipEntry> entries;
    for (std::uint32_t i = 0; i < endHeader_.totalRecords; ++i) {
        ZipEntry entry = readEntry(input);
        const std::uint16_t method = centralHeader_.method;
        if ((centralHeader_.versionNeeded & 0xFF) > format::zip::kHighestVersionNeeded ||
            method > format::zip::kMethodDeflated || method == format::zip::kMethodTokenized) {
            throw vellox5::exception::UnsupportedMethod(
                "unsupported compression method in zip reader");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void ZipReader::decode(stream::RandomInput& input, io::random::File&) {
    Events& events = unpacker().events();
    ArchiveInfo& archive = unpacker().archive();
    events.decodeStarting.demand();
    archive.expandedTotal = archive.expandedTotal.value();
    events.expansionTotal.notify(archive.expandedTotal.value());
    unpacker().setNextArchiveOffset(static_cast<std::uint32_t>(input.size()));

    input.seek(endPosition_);
    endHeader_.read(input, true);
    if (endHeader_.thisDisk != 0) {
        throw vellox5::exception::UnsupportedFormat(
            "expansion of segmented multi-part archives not supported by zip reader");
    }

    if (endHeader_.directorySize != 0) {
        input.seek(directoryPosition_);
        centralHeader_.read(input, true);
        input.seek(directoryPosition_);

        expandedSoFar_ = 0;
        std::list<ZipEntry> entries = validateEntries(input);

        beginOutput();
        while (!entries.empty()) {
            const ZipEntry& entry = entries.front();
            format::zip::LocalHeader localHeader;
            locateLocalHeader(input, entry, localHeader);
            if (!localHeader.isValid())
                throw vellox5::exception::BadFormat("bad local header in zip reader");
            // Bit 3: the local header was written before the data, with
            // CRC-32 and sizes still unknown (zero); the central directory
            // has them.
            if (localHeader.flags & format::zip::kFlagDataDescriptor) {
                localHeader.crc32 = entry.crc32;
                localHeader.compressedSize = entry.compressedSize;
                localHeader.uncompressedSize = entry.uncompressedSize;
            }
            if (isFolderName(entry.name)) {
                extractFolder(entry);
            } else {
                extractFile(input, entry, localHeader);
            }
            entries.pop_front();
        }
        finishOutput();
        unpacker().file().reset();
    }
    events.entriesFinished.notify();
    events.decodeFinished.notify();
}

// Format notes: the same two places as for the central directory, but as a
// 64-bit sum: the start offset plus the stored offset, then the stored
// offset alone; then, when the directory itself lay further on than
// stored, the stored offset moved on by as much.
void ZipReader::locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                                  format::zip::LocalHeader& localHeader) {
    const std::uint64_t positions[] = {
        std::uint64_t{unpacker().archive().startOffset} + entry.localHeaderOffset,
        entry.localHeaderOffset, entry.localHeaderOffset + entryShift_};
    const int probes = entryShift_ != 0 ? 3 : 2;
    for (int probe = 0; probe < probes; ++probe) {
        const std::uint64_t position = positions[probe];
        try {
            input.seek(position);
            stream::SafeInput safe(&input);
            localHeader.read(safe, true);
            return;
        } catch (const un::exception&) {
        }
    }
    throw vellox5::exception::BadFormat("cannot locate a local header in zip reader");
}

// Format notes: a folder entry whose name leaves nothing to create ("./",
// "/") names the destination itself, which needs no folder.
void ZipReader::extractFolder(const ZipEntry& entry) {
    std::string path = resolveOutputName(entry.name.substr(0, entry.name.size() - 1));
    if (path.empty()) return;
    createOutputFolder(path, kCreateAttempts);
    if (const std::optional<std::uint32_t> permissions = unixPermissionsOf(entry))
        deferFolderPermissions(path, *permissions);
}

// Format notes: the file is closed before its time is set, since the time
// is set by name and the open file admits nobody else; a failure up to and
// including the close counts as a failure of the file, which the
// removePartialOutput listeners may let stay or have deleted.
void ZipReader::extractFile(stream::RandomInput& input, const ZipEntry& entry,
                            const format::zip::LocalHeader& localHeader) {
    Events& events = unpacker().events();
    FileInfo& info = unpacker().file();

    const std::optional<FatTime> moment = momentOf(entry);
    info.name = resolveOutputName(entry.name);
    info.packedSize = localHeader.compressedSize;
    info.expandedSize = localHeader.uncompressedSize;
    info.modified = moment ? moment->secondsSince1970() : 0;

    // A name of which nothing remains creates nothing, like a skipped entry.
    if (info.name.empty() || !events.fileStarting.ask(entry.localHeaderOffset)) {
        expandedSoFar_ += localHeader.uncompressedSize;
        events.progress.demand(static_cast<std::uint32_t>(expandedSoFar_));
        return;
    }

    std::string path = info.name;
    io::File file;
    createOutputFile(file, path, kCreateAttempts);
    try {
        stream::FileOutput output(&file);
        decodeEntry(input, output, localHeader);
        file.close();
    } catch (...) {
        try {
            file.close();
        } catch (...) {
        }
        if (events.removePartialOutput.ask()) file.unlink(false);
        throw;
    }
    if (moment) file.setModificationFileTime(moment->utcFileTime());
    if (const std::optional<std::uint32_t> permissions = unixPermissionsOf(entry))
        setOutputPermissions(path, *permissions);

    events.fileFinished.notify();
    info.reset();
}

// Format notes: an encrypted entry's data starts with the 12-byte
// encryption header (APPNOTE 6.1.3), which the compressed size includes;
// the key state runs on from the header into the data.  The header's check
// byte is the high byte of the DOS time when bit 3 is set (the CRC was not
// known when the header was written), else the high byte of the CRC-32.
void ZipReader::decodeEntry(stream::Input& input, stream::Output& output,
                            const format::zip::LocalHeader& localHeader) {
    std::unique_ptr<format::zip::EntryDecoder> decoder =
        format::zip::makeEntryDecoder(unpacker(), localHeader);
    if (!decoder) {
        throw vellox5::exception::UnsupportedMethod(
            "zip reader encountered a file with an unsupported compression method");
    }
    decoder->setRunningTotal(expandedSoFar_);

    if (localHeader.flags & format::zip::kFlagEncrypted) {
        // A size too small for the header leaves no data at all.
        const std::uint32_t header = format::zip::kEncryptionHeaderLength;
        decoder->setInputSize(localHeader.compressedSize > header
                                  ? localHeader.compressedSize - header
                                  : 0);
        algorithm::zip::TraditionalCipher cipher(unpacker().password());
        cipher.reset();
        format::zip::EncryptionHeader encryptionHeader(&cipher);
        encryptionHeader.setCheckByte(
            static_cast<std::uint8_t>(localHeader.flags & format::zip::kFlagDataDescriptor
                                          ? localHeader.modificationTime >> 8
                                          : localHeader.crc32 >> 24));
        encryptionHeader.read(input, true);
        stream::CipherInput deciphering(&input, &cipher);
        decoder->decode(deciphering, output);
    } else {
        decoder->decode(input, output);
    }

    expandedSoFar_ = decoder->runningTotal();
    if (decoder->crc() != localHeader.crc32)
        throw vellox5::exception::BadData("CRC mismatch in zip reader; data is invalid");
}

}  // namespace morva5
