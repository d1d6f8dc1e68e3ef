#include "zip/zip_reader.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "file_system/file_input.h"
#include "file_system/file_time.h"
#include "file_system/random_file.h"
#include "pipeline/extraction_pipeline.h"
#include "streams/progress_listener.h"
#include "streams/random_buffered_input.h"
#include "streams/random_input.h"
#include "streams/safe_input.h"
#include "zip/aes_entry.h"
#include "zip/cipher_input.h"
#include "zip/deflate_piece.h"
#include "zip/encryption_header.h"
#include "zip/entry_name.h"
#include "zip/extra_field.h"
#include "zip/fat_time.h"
#include "zip/little_endian.h"
#include "zip/method_dispatcher.h"
#include "zip/traditional_cipher.h"

namespace morva5 {

namespace {

const char kFolderSuffix = '/';

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == kFolderSuffix; }

// Format notes: a folder entry's name ends in "/" (APPNOTE 4.4.17); DOS and
// Windows writers that leave it out still set the folder attribute of
// their host (the external attributes' low byte), with no data.
bool isFolder(const std::string& name, std::uint16_t versionMadeBy, std::uint32_t externalAttributes,
              std::uint64_t uncompressedSize) {
    if (isFolderName(name)) return true;
    const auto host = static_cast<std::uint8_t>(versionMadeBy >> 8);
    return format::zip::isDosFamilyHost(host) && (externalAttributes & format::zip::kDosFolderAttribute) != 0 &&
           uncompressedSize == 0;
}

// The independent pieces of a deflated, unencrypted entry, when its index
// adds up to its sizes; none otherwise (its data is read as one stream).
std::vector<format::zip::Piece> piecesOf(const format::zip::CentralHeader& header, const format::zip::Zip64Fields& wide) {
    if (header.method != format::zip::kMethodDeflated || (header.flags & format::zip::kFlagEncrypted)) return {};
    std::optional<std::vector<format::zip::Piece>> pieces = format::zip::readPieceIndex(header.extraField);
    if (!pieces || !format::zip::describesEntry(*pieces, wide.compressedSize, wide.uncompressedSize)) return {};
    return std::move(*pieces);
}

// A folder entry's name without its final separator.
std::string folderNameOf(const ZipEntry& entry) {
    return isFolderName(entry.name) ? entry.name.substr(0, entry.name.size() - 1) : entry.name;
}

// The entry's modification time as a file time in UTC: an extra field's
// (NTFS or extended timestamp, which are UTC) when there is one, else the
// DOS date and time, which are the archiving machine's local time; nothing
// when the DOS fields name no moment (some writers leave them 0): the file
// then keeps the time of its extraction.
std::optional<std::uint64_t> modificationTimeOf(const ZipEntry& entry) {
    if (entry.modified) return entry.modified;
    try {
        return FatTime(entry.modificationDate, entry.modificationTime).utcFileTime();
    } catch (const un::exception&) {
        return std::nullopt;
    }
}

// A file time in seconds since 1970 (the FileInfo record's unit), 0 for
// none.
std::uint32_t secondsOf(const std::optional<std::uint64_t>& time) {
    return time && *time >= io::kFileTimeOf1970 ? io::fileTimeToSeconds(*time) : 0;
}

std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b) {
    return a > ~std::uint64_t{0} - b ? ~std::uint64_t{0} : a + b;
}

// Events carry 32-bit local header offsets; one beyond 4 GiB is told as
// 0xFFFFFFFF.
std::uint32_t offsetForEvents(std::uint64_t offset) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, 0xFFFFFFFFu));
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

// Reads a record at a position where it may or may not stand: false when
// the input has no such record there (a wrong signature, the input ends
// within it, or the position lies beyond the input).
bool probe(stream::RandomInput& input, std::uint64_t position, format::Header& record) {
    try {
        input.seek(position);
        stream::SafeInput safe(&input);
        record.read(safe, true);
        return true;
    } catch (const un::exception&) {
        return false;
    }
}

[[noreturn]] void noCentralDirectory() {
    throw vellox5::exception::BadFormat("cannot locate the central directory in zip reader");
}

}  // namespace

ZipReader::ZipReader(Unpacker& unpacker, std::uint32_t startOffset)
    : FormatReader(unpacker, startOffset) {}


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
// exactly where the record after the directory begins, so a stray
// signature in entry data is not mistaken for the directory; the lowest
// such place at or after the stored offset wins.  At most the last
// kDirectorySearchLimit bytes before that record are searched, in memory.
bool ZipReader::searchCentralDirectory(stream::RandomInput& input) {
    const std::uint64_t end = directoryEnd_.position;
    const std::uint64_t stored = directoryEnd_.offset;
    const std::uint64_t from = std::max<std::uint64_t>(stored, end > kDirectorySearchLimit ? end - kDirectorySearchLimit : 0);
    if (from >= end || directoryEnd_.entries >= DirectoryChains::kNoWay) return false;
    const auto count = static_cast<std::uint32_t>(directoryEnd_.entries);
    std::vector<std::uint8_t> bytes(end - from);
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

// Format notes: with Zip64 (APPNOTE 4.3.14, 4.3.15) a locator stands right
// before the end record and points to the Zip64 end record, which then
// holds the directory's count, size and offset; some writers add them to
// archives that need none, so their values win whenever they are there.
// The locator's offset counts from the archive start like every other, and
// gets the same probes; writers put the record right before the locator.
void ZipReader::readDirectoryEnd(stream::RandomInput& input) {
    input.seek(endPosition_);
    endHeader_.read(input, true);
    directoryEnd_ = DirectoryEnd{endHeader_.totalRecords, endHeader_.directorySize, endHeader_.directoryOffset,
                                 endHeader_.thisDisk, endPosition_, false};
    if (endPosition_ < format::zip::kZip64LocatorLength) return;
    const std::uint64_t locatorPosition = endPosition_ - format::zip::kZip64LocatorLength;
    format::zip::Zip64EndLocator locator;
    if (!probe(input, locatorPosition, locator)) return;
    if (!readZip64End(input, locator, locatorPosition)) noCentralDirectory();
}

bool ZipReader::readZip64End(stream::RandomInput& input, const format::zip::Zip64EndLocator& locator,
                             std::uint64_t locatorPosition) {
    const std::uint64_t start = startOffset_;
    const std::uint64_t besideLocator = locatorPosition >= format::zip::kZip64EndFixedLength
                                            ? locatorPosition - format::zip::kZip64EndFixedLength
                                            : locatorPosition;
    for (const std::uint64_t position : {start + locator.recordOffset, locator.recordOffset, besideLocator}) {
        format::zip::Zip64EndHeader record;
        if (position > locatorPosition || !probe(input, position, record)) continue;
        directoryEnd_ = DirectoryEnd{record.totalRecords, record.directorySize, record.directoryOffset,
                                     record.thisDisk, position, true};
        return true;
    }
    return false;
}

// Format notes: the end record gives the directory's offset from the start
// of the archive (APPNOTE 4.3.16).  In a self-extractor the archive starts
// behind the program image, at the unpacker's start offset, so the
// directory is looked for there first (probe 1), then at the stored offset
// alone for archives whose offsets were adjusted to count from the start
// of the file (probe 2).  An end record that counts no entries is an empty
// archive; one that counts entries in a directory of no bytes, or none in
// a directory of some, has no directory it can be trusted about.
// Entries follow one another directly, and the end record (the Zip64 end
// record) follows the last one.  A central header takes at least 46 bytes,
// so a directory cannot hold more entries than its size over 46: a Zip64
// count beyond that is a lie, refused before anything is read.
void ZipReader::scan(stream::RandomInput& input, io::random::File&) {
    ArchiveInfo& archive = unpacker().archive();
    Events& events = unpacker().events();
    archive.reset();
    startOffset_ = archive.startOffset;

    const std::uint64_t found = endHeader_.locate(input);
    if (found == format::zip::EndHeader::kNotFound) noCentralDirectory();
    endPosition_ = found;
    readDirectoryEnd(input);
    const DirectoryEnd& end = directoryEnd_;
    if (end.entries == 0 && end.size == 0) return;
    // No count with a directory of some bytes: 65,536 entries or more
    // counted modulo 65,536 (readDirectory), unless Zip64 counts them.
    if (end.size == 0 || (end.entries == 0 && end.zip64)) noCentralDirectory();
    if (end.zip64 && end.entries > end.size / format::zip::kCentralFixedLength) noCentralDirectory();

    const std::uint64_t relative = startOffset_ + end.offset;
    entryShift_ = 0;
    if (probe(input, relative, centralHeader_)) {
        directoryPosition_ = relative;
    } else if (probe(input, end.offset, centralHeader_)) {
        directoryPosition_ = end.offset;
    } else if (!searchCentralDirectory(input)) {
        noCentralDirectory();
    }

    input.seek(directoryPosition_);
    events.scanStarting.notify();
    bool encrypted = false;
    std::uint64_t total = 0;
    readDirectory(input, [&](ZipEntry&& entry) {
        if ((entry.flags & format::zip::kFlagEncrypted) || entry.aes) encrypted = true;
        if (entry.folder) {
            unpacker().folder().name = folderNameOf(entry);
            events.folderListed.demand(offsetForEvents(entry.localHeaderOffset));
        } else {
            FileInfo& file = unpacker().file();
            file = describe(entry);
            file.name = entry.name;
            events.fileListed.demand(offsetForEvents(entry.localHeaderOffset));
        }
        total = saturatingSum(total, entry.uncompressedSize);
        archive.encrypted = encrypted;
    });
    archive.expandedTotal = total;
    while ((total >> archive.progressShift) > 0xFFFFFFFFu) ++archive.progressShift;
    // The listing's last entry is no entry the decode is at.
    unpacker().file().reset();
    events.scanFinished.notify();
    if (directoryEnd_.zip64) {
        format::zip::Zip64EndHeader().read(input, true);
    } else {
        endHeader_.read(input, true);
    }
}

// Format notes: writers without Zip64 that hold more than 65,535 entries
// count them modulo 65,536 in the end record (APPNOTE 4.4.22 has 16 bits
// for the count), while the directory's size is right: headers that go on
// up to that size are taken as long as there are more of them than the
// count by whole multiples of 65,536 (a count of 0 with a directory that
// holds some included).  Otherwise the count is the count, as ever.
void ZipReader::readDirectory(stream::RandomInput& input, const std::function<void(ZipEntry&&)>& take) {
    constexpr std::uint64_t kCountModulus = 65536;
    const std::uint64_t directoryEnd = saturatingSum(directoryPosition_, directoryEnd_.size);
    for (std::uint64_t toRead = directoryEnd_.entries;; toRead = kCountModulus) {
        for (; toRead > 0; --toRead) {
            unpacker().events().entryListing.demand();
            take(readEntry(input));
        }
        // Room for another 65,536 headers, at least 46 bytes each, or the
        // count is the count (and the end record must follow).
        const std::uint64_t at = input.tell();
        if (directoryEnd_.zip64 || at >= directoryEnd ||
            directoryEnd - at < kCountModulus * format::zip::kCentralFixedLength) {
            return;
        }
    }
}

ZipEntry ZipReader::readEntry(stream::Input& input) {
    centralHeader_.read(input, true);
    const format::zip::CentralHeader& header = centralHeader_;
    format::zip::Zip64Fields wide{header.uncompressedSize, header.compressedSize, header.localHeaderOffset,
                                  header.diskNumberStart};
    format::zip::applyZip64(header.extraField, wide);
    std::string name = format::zip::entryName(header.fileName, header.flags, header.versionMadeBy, header.extraField);
    const bool folder = isFolder(name, header.versionMadeBy, header.externalAttributes, wide.uncompressedSize);
    return ZipEntry{std::move(name),
                    header.versionMadeBy,
                    header.versionNeeded,
                    header.flags,
                    header.method,
                    header.modificationTime,
                    header.modificationDate,
                    format::zip::modificationFileTime(header.extraField),
                    header.externalAttributes,
                    wide.localHeaderOffset,
                    wide.compressedSize,
                    wide.uncompressedSize,
                    header.crc32,
                    folder,
                    header.method == format::zip::kMethodAes ? format::zip::findAesField(header.extraField)
                                                             : std::nullopt,
                    piecesOf(header, wide)};
}

FileInfo ZipReader::describe(const ZipEntry& entry) const {
    FileInfo file;
    file.name = entry.name;
    file.entryName = entry.name;
    file.packedSize = entry.compressedSize;
    file.expandedSize = entry.uncompressedSize;
    file.modified = secondsOf(modificationTimeOf(entry));
    file.method = entry.method;
    file.methodName = format::zip::methodName(entry.method);
    if (entry.aes) {
        file.encryption = entry.aes->name() + ", AE-" + std::to_string(entry.aes->vendorVersion);
    } else if (entry.flags & format::zip::kFlagEncrypted) {
        file.encryption = "traditional PKWARE";
    }
    return file;
}

PlannedEntry ZipReader::plan(const ZipEntry& entry) const {
    PlannedEntry planned;
    planned.folder = entry.folder;
    planned.name = entry.folder ? folderNameOf(entry) : entry.name;
    planned.description = describe(entry);
    planned.eventOffset = offsetForEvents(entry.localHeaderOffset);
    planned.size = entry.uncompressedSize;
    planned.modified = modificationTimeOf(entry);
    planned.permissions = unixPermissionsOf(entry);
    planned.costlyToOpen = entry.aes.has_value();
    planned.pieced = !entry.pieces.empty();
    return planned;
}

// Format notes: every entry is checked before anything is written, so an
// archive with one entry this reader cannot extract leaves nothing behind.
// Only the low byte of the version needed is the version (APPNOTE 4.4.3:
// the high byte names the host system in "version made by", and writers
// put it here too).  Method 7 is tokenizing, which nothing here decodes.
// An encrypted entry's data begins with its 12-byte cipher header, which
// its compressed size must hold.  Entries whose data overlap (from local
// header to the end of the data; the header taken at its least, 30 bytes)
// are refused: sharing one compressed stream among many entries lets a
// small archive declare any size.  The directory is taken space too: data
// that runs into it would be read as an entry's.  (Each entry's exact
// extent, with its local header, is checked again when that is read.)
std::vector<ZipEntry> ZipReader::validateEntries(stream::RandomInput& input) {
    std::vector<ZipEntry> entries;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    readDirectory(input, [&](ZipEntry&& entry) {
        const std::uint16_t method = entry.method;
        if (!format::zip::isVersionHandled(entry.versionNeeded, method) ||
            !(format::zip::isMethodDecoded(method) || method == format::zip::kMethodAes)) {
            unpacker().file() = describe(entry);
            throw vellox5::exception::UnsupportedMethod("unsupported compression method in zip reader");
        }
        if (method == format::zip::kMethodAes) {
            try {
                format::zip::checkAesEntry(entry.aes, entry.compressedSize);
            } catch (const un::exception&) {
                unpacker().file() = describe(entry);
                throw;
            }
        } else if ((entry.flags & format::zip::kFlagEncrypted) &&
                   entry.compressedSize < format::zip::kEncryptionHeaderLength) {
            unpacker().file() = describe(entry);
            throw vellox5::exception::BadData("encrypted entry shorter than its header in zip reader; data is invalid");
        }
        ranges.emplace_back(entry.localHeaderOffset,
                            saturatingSum(entry.localHeaderOffset,
                                          saturatingSum(format::zip::kLocalFixedLength, entry.compressedSize)));
        entries.push_back(std::move(entry));
    });
    // Where a probe found the directory, its stored offset counts as the
    // entries' do; one found by the search lies elsewhere than stored, and
    // each entry is checked against it when its local header is read.
    if (entryShift_ == 0) {
        ranges.emplace_back(directoryEnd_.offset, saturatingSum(directoryEnd_.offset, directoryEnd_.size));
    }
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) {
            unpacker().file().reset();
            throw vellox5::exception::BadData("overlapping entries in zip reader; data is invalid");
        }
    }
    return entries;
}

// The pipeline's view of the archive: each entry's data found by its local
// header and decoded, on the committing thread through the unpacker's input,
// on a worker through an input of its own over the archive file.
class ZipReader::Source : public EntrySource {
public:
    Source(ZipReader& reader, const std::vector<ZipEntry>& entries, stream::RandomInput& input,
           io::random::File& archiveFile)
        : reader_(reader), entries_(entries), input_(input), archiveFile_(archiveFile) {}

    // Workers read the archive file by position; an input that is not a
    // file (a test's memory) is read on the committing thread alone.
    bool concurrent() const override { return archiveFile_.isOpen(); }
    std::unique_ptr<EntryData> open(std::size_t index, bool onWorker) override;

private:
    ZipReader& reader_;
    const std::vector<ZipEntry>& entries_;
    stream::RandomInput& input_;          // the committing thread's
    io::random::File& archiveFile_;       // read by position on workers
};

// One entry's data: its local header read, the input at its first byte.
class ZipReader::Data : public EntryData {
public:
    // own: a worker's input over archive, owned; else input is the
    // committing thread's.
    Data(ZipReader& reader, const ZipEntry& entry, stream::RandomInput& input, io::random::File& archive,
         std::unique_ptr<stream::Input> file = nullptr, std::unique_ptr<stream::RandomInput> own = nullptr)
        : reader_(reader),
          entry_(entry),
          archive_(archive),
          file_(std::move(file)),
          own_(std::move(own)),
          input_(own_ ? *own_ : input) {
        reader_.locateLocalHeader(input_, entry_, localHeader_);
        dataStart_ = input_.tell();
    }

    void decode(stream::Output& output, stream::ProgressListener& reports) override {
        reader_.decodeData(input_, output, entry_, localHeader_, reports);
    }

    std::vector<std::uint64_t> pieces() const override {
        std::vector<std::uint64_t> lengths;
        for (const format::zip::Piece& piece : entry_.pieces) lengths.push_back(piece.uncompressedLength);
        return lengths;
    }
    void decodePiece(std::size_t piece, stream::Output& output) override;
    void checkPieces(std::uint32_t crc32) override {
        if (crc32 != entry_.crc32) throw vellox5::exception::BadData("CRC mismatch in zip reader; data is invalid");
    }

private:
    ZipReader& reader_;
    const ZipEntry& entry_;
    io::random::File& archive_;                  // read by position, a piece's own input
    std::unique_ptr<stream::Input> file_;        // under own_
    std::unique_ptr<stream::RandomInput> own_;   // a worker's buffered input
    stream::RandomInput& input_;
    format::zip::LocalHeader localHeader_;
    std::uint64_t dataStart_ = 0;                // the input position of the entry's data
};

// One piece is read through an input of its own, so that the pieces of an
// entry can be decoded at once.
void ZipReader::Data::decodePiece(std::size_t piece, stream::Output& output) {
    stream::FileInput file(&archive_);
    stream::RandomBufferedInput input(&file, 65536);
    format::zip::decodeDeflatePiece(input, dataStart_, entry_.pieces, piece, output);
}

// Format notes: a worker's input is at most as large as the entry needs,
// so that small entries cost small reads.
std::unique_ptr<EntryData> ZipReader::Source::open(std::size_t index, bool onWorker) {
    const ZipEntry& entry = entries_[index];
    if (!onWorker) return std::make_unique<Data>(reader_, entry, input_, archiveFile_);
    constexpr std::uint64_t kSmallest = 4096, kLargest = 65536, kHeaderRoom = 1024;
    auto file = std::make_unique<stream::FileInput>(&archiveFile_);
    const auto capacity = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(saturatingSum(entry.compressedSize, kHeaderRoom), kSmallest, kLargest));
    auto own = std::make_unique<stream::RandomBufferedInput>(file.get(), capacity);
    return std::make_unique<Data>(reader_, entry, input_, archiveFile_, std::move(file), std::move(own));
}

void ZipReader::decode(stream::RandomInput& input, io::random::File& archiveFile) {
    Events& events = unpacker().events();
    ArchiveInfo& archive = unpacker().archive();
    events.decodeStarting.demand();
    beginOutput();
    events.expansionTotal.notify(archive.inProgressUnits(archive.expandedTotal.value()));
    archiveSize_ = input.size();
    unpacker().setNextArchiveOffset(static_cast<std::uint32_t>(std::min<std::uint64_t>(archiveSize_, 0xFFFFFFFFu)));

    readDirectoryEnd(input);
    if (directoryEnd_.thisDisk != 0) {
        throw vellox5::exception::UnsupportedFormat(
            "expansion of segmented multi-part archives not supported by zip reader");
    }

    if (directoryEnd_.entries != 0 || directoryEnd_.size != 0) {
        input.seek(directoryPosition_);
        const std::vector<ZipEntry> entries = validateEntries(input);
        std::vector<PlannedEntry> planned;
        planned.reserve(entries.size());
        for (const ZipEntry& entry : entries) planned.push_back(plan(entry));
        Source source(*this, entries, input, archiveFile);
        try {
            ExtractionPipeline(unpacker(), *this, unpacker().jobs()).run(planned, source);
        } catch (...) {
            abandonOutput();
            throw;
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
// stored, the stored offset moved on by as much.  The data that follows
// may reach neither into the directory (or its end records) nor past the
// archive's end, whatever its method would make of it.
void ZipReader::locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                                  format::zip::LocalHeader& localHeader) const {
    const std::uint64_t positions[] = {startOffset_ + entry.localHeaderOffset, entry.localHeaderOffset,
                                       entry.localHeaderOffset + entryShift_};
    const int probes = entryShift_ != 0 ? 3 : 2;
    for (int at = 0; at < probes; ++at) {
        if (probe(input, positions[at], localHeader)) {
            if (!localHeader.isValid()) throw vellox5::exception::BadFormat("bad local header in zip reader");
            const std::uint64_t start = input.tell();
            const std::uint64_t end = saturatingSum(start, entry.compressedSize);
            const std::uint64_t directoryEnd = endPosition_ + endHeader_.size();
            if (start < directoryEnd && end > directoryPosition_)
                throw vellox5::exception::BadData("overlapping entries in zip reader; data is invalid");
            if (end > archiveSize_)
                throw vellox5::exception::BadData("entry data beyond the end of the archive in zip reader; data is invalid");
            return;
        }
    }
    throw vellox5::exception::BadFormat("cannot locate a local header in zip reader");
}

// Format notes: an encrypted entry's data starts with the 12-byte
// encryption header (APPNOTE 6.1.3), which the compressed size includes;
// the key state runs on from the header into the data.  The header's check
// byte is the high byte of the local header's DOS time when bit 3 is set
// (the CRC was not known when the header was written), else the high byte
// of the CRC-32.  An AES entry's data is compressed by the method its
// 0x9901 field names; AE-2 stores no CRC-32 (zip/aes_field.h).  The
// directory's method, flags, sizes and CRC are the ones that count.
void ZipReader::decodeData(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                           const format::zip::LocalHeader& localHeader, stream::ProgressListener& reports) {
    std::unique_ptr<format::zip::EntryDecoder> decoder =
        format::zip::makeEntryDecoder(unpacker(), entry.aes ? entry.aes->method : entry.method, entry.flags);
    if (!decoder) {
        throw vellox5::exception::UnsupportedMethod(
            "zip reader encountered a file with an unsupported compression method");
    }
    decoder->setExpectedOutputSize(entry.uncompressedSize);
    decoder->setProgressReports(&reports);
    decoder->leaveOutBuffer();

    if (entry.aes) {
        format::zip::decodeAesEntry(input, output, *decoder, *entry.aes, entry.compressedSize, unpacker().password());
        if (entry.aes->vendorVersion == format::zip::kAesVersion2) {
            if (decoder->endedShortByWholeGiBs())
                throw vellox5::exception::BadData("size mismatch in zip reader; data is invalid");
            return;
        }
    } else if (entry.flags & format::zip::kFlagEncrypted) {
        decoder->setInputSize(entry.compressedSize - format::zip::kEncryptionHeaderLength);
        algorithm::zip::TraditionalCipher cipher(unpacker().password());
        cipher.reset();
        format::zip::EncryptionHeader encryptionHeader(&cipher);
        encryptionHeader.setCheckByte(static_cast<std::uint8_t>(
            entry.flags & format::zip::kFlagDataDescriptor ? localHeader.modificationTime >> 8 : entry.crc32 >> 24));
        encryptionHeader.read(input, true);
        stream::CipherInput deciphering(&input, &cipher);
        decoder->decode(deciphering, output);
    } else {
        decoder->setInputSize(entry.compressedSize);
        decoder->decode(input, output);
    }
    // A size that ended short by whole multiples of 4 GiB counts only when
    // the CRC-32 says the bytes are the entry's.
    if (decoder->crc() != entry.crc32) {
        if (decoder->endedShortByWholeGiBs())
            throw vellox5::exception::BadData("size mismatch in zip reader; data is invalid");
        throw vellox5::exception::BadData("CRC mismatch in zip reader; data is invalid");
    }
}

}  // namespace morva5
