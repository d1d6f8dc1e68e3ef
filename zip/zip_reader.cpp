#include "zip/zip_reader.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/exceptions.h"
#include "engine/progress_query.h"
#include "engine/unpacker.h"
#include "file_system/file.h"
#include "file_system/file_output.h"
#include "file_system/file_time.h"
#include "file_system/platform.h"
#include "file_system/file_input.h"
#include "file_system/random_file.h"
#include "file_system/threads.h"
#include "streams/progress_listener.h"
#include "streams/random_buffered_input.h"
#include "streams/random_input.h"
#include "streams/safe_input.h"
#include "streams/vector_output.h"
#include "zip/cipher_input.h"
#include "zip/encryption_header.h"
#include "zip/entry_name.h"
#include "zip/extra_field.h"
#include "zip/file_writer.h"
#include "zip/fat_time.h"
#include "zip/little_endian.h"
#include "zip/method_dispatcher.h"
#include "zip/traditional_cipher.h"

namespace morva5 {

namespace {

const char kFolderSuffix = '/';

bool isFolderName(const std::string& name) { return !name.empty() && name.back() == kFolderSuffix; }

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
    if (end.entries == 0 || end.size == 0) noCentralDirectory();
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
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        events.entryListing.demand();
        const ZipEntry entry = readEntry(input);
        if (entry.flags & format::zip::kFlagEncrypted) encrypted = true;
        if (isFolderName(entry.name)) {
            unpacker().folder().name = entry.name.substr(0, entry.name.size() - 1);
            events.folderListed.demand(offsetForEvents(entry.localHeaderOffset));
        } else {
            FileInfo& file = unpacker().file();
            file.name = entry.name;
            file.packedSize = entry.compressedSize;
            file.expandedSize = entry.uncompressedSize;
            file.modified = secondsOf(modificationTimeOf(entry));
            file.entryName = entry.name;
            file.method = entry.method;
            file.methodName = format::zip::methodName(entry.method);
            events.fileListed.demand(offsetForEvents(entry.localHeaderOffset));
        }
        total = saturatingSum(total, entry.uncompressedSize);
        archive.encrypted = encrypted;
    }
    archive.expandedTotal = total;
    while ((total >> archive.progressShift) > 0xFFFFFFFFu) ++archive.progressShift;
    // The listing's last entry is no entry the decode is at.
    unpacker().file().reset();
    events.scanFinished.notify();
    if (end.zip64) {
        format::zip::Zip64EndHeader().read(input, true);
    } else {
        endHeader_.read(input, true);
    }
}

ZipEntry ZipReader::readEntry(stream::Input& input) {
    centralHeader_.read(input, true);
    const format::zip::CentralHeader& header = centralHeader_;
    format::zip::Zip64Fields wide{header.uncompressedSize, header.compressedSize, header.localHeaderOffset,
                                  header.diskNumberStart};
    format::zip::applyZip64(header.extraField, wide);
    return ZipEntry{format::zip::entryName(header.fileName, header.flags, header.versionMadeBy, header.extraField),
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
                    header.crc32};
}

void ZipReader::describeRefused(const ZipEntry& entry) {
    FileInfo& file = unpacker().file();
    file.reset();
    file.name = entry.name;
    file.entryName = entry.name;
    file.packedSize = entry.compressedSize;
    file.expandedSize = entry.uncompressedSize;
    file.method = entry.method;
    file.methodName = format::zip::methodName(entry.method);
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
// small archive declare any size.
std::vector<ZipEntry> ZipReader::validateEntries(stream::RandomInput& input) {
    std::vector<ZipEntry> entries;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    for (std::uint64_t i = 0; i < directoryEnd_.entries; ++i) {
        ZipEntry entry = readEntry(input);
        const std::uint16_t method = entry.method;
        if ((entry.versionNeeded & 0xFF) > format::zip::kHighestVersionNeeded ||
            method > format::zip::kMethodDeflated || method == format::zip::kMethodTokenized) {
            describeRefused(entry);
            throw vellox5::exception::UnsupportedMethod("unsupported compression method in zip reader");
        }
        if ((entry.flags & format::zip::kFlagEncrypted) &&
            entry.compressedSize < format::zip::kEncryptionHeaderLength) {
            describeRefused(entry);
            throw vellox5::exception::BadData("encrypted entry shorter than its header in zip reader; data is invalid");
        }
        ranges.emplace_back(entry.localHeaderOffset,
                            saturatingSum(entry.localHeaderOffset,
                                          saturatingSum(format::zip::kLocalFixedLength, entry.compressedSize)));
        entries.push_back(std::move(entry));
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

void ZipReader::decode(stream::RandomInput& input, io::random::File& archiveFile) {
    Events& events = unpacker().events();
    ArchiveInfo& archive = unpacker().archive();
    events.decodeStarting.demand();
    beginOutput();
    events.expansionTotal.notify(archive.inProgressUnits(archive.expandedTotal.value()));
    unpacker().setNextArchiveOffset(static_cast<std::uint32_t>(std::min<std::uint64_t>(input.size(), 0xFFFFFFFFu)));

    readDirectoryEnd(input);
    if (directoryEnd_.thisDisk != 0) {
        throw vellox5::exception::UnsupportedFormat(
            "expansion of segmented multi-part archives not supported by zip reader");
    }

    if (directoryEnd_.entries != 0) {
        input.seek(directoryPosition_);
        expandedSoFar_ = 0;
        const std::vector<ZipEntry> entries = validateEntries(input);
        threads_ = unpacker().jobs() != 0 ? unpacker().jobs() : std::min(io::processorCount(), kDefaultJobLimit);
        const std::unique_ptr<EntryPool> pool = makePool(entries, archiveFile);
        const std::unique_ptr<FileWriter> writer =
            pool ? std::make_unique<FileWriter>(kWriterByteBudget, kWriterFileBudget) : nullptr;
        try {
            for (std::size_t i = 0; i < entries.size(); ++i) extractEntry(input, entries[i], i, pool.get(), writer.get());
            if (writer) settleWriter(*writer, nullptr);
        } catch (...) {
            // A file handed to the writer before may have failed meanwhile:
            // that failure came first, and is the one raised.
            std::exception_ptr failure = std::current_exception();
            try {
                if (writer) settleWriter(*writer, nullptr);
            } catch (...) {
                failure = std::current_exception();
            }
            abandonOutput();
            std::rethrow_exception(failure);
        }
        finishOutput();
        unpacker().file().reset();
    }
    events.entriesFinished.notify();
    events.decodeFinished.notify();
}

void ZipReader::extractEntry(stream::RandomInput& input, const ZipEntry& entry, std::size_t index, EntryPool* pool,
                             FileWriter* writer) {
    if (pool && pool->handles(index)) {
        DecodedEntry decoded = pool->take(index);
        if (decoded.beforeOutput) std::rethrow_exception(decoded.beforeOutput);
        extractDecoded(entry, decoded, *writer);
        return;
    }
    format::zip::LocalHeader localHeader;
    locateLocalHeader(input, entry, localHeader);
    if (isFolderName(entry.name)) {
        extractFolder(entry);
    } else {
        extractFile(entry, [&](stream::Output& output) { decodeEntry(input, output, entry, localHeader); }, writer);
    }
}

// Format notes: the same two places as for the central directory, but as a
// 64-bit sum: the start offset plus the stored offset, then the stored
// offset alone; then, when the directory itself lay further on than
// stored, the stored offset moved on by as much.
void ZipReader::locateLocalHeader(stream::RandomInput& input, const ZipEntry& entry,
                                  format::zip::LocalHeader& localHeader) const {
    const std::uint64_t positions[] = {startOffset_ + entry.localHeaderOffset, entry.localHeaderOffset,
                                       entry.localHeaderOffset + entryShift_};
    const int probes = entryShift_ != 0 ? 3 : 2;
    for (int at = 0; at < probes; ++at) {
        if (probe(input, positions[at], localHeader)) {
            if (!localHeader.isValid()) throw vellox5::exception::BadFormat("bad local header in zip reader");
            return;
        }
    }
    throw vellox5::exception::BadFormat("cannot locate a local header in zip reader");
}

// Format notes: a folder entry whose name leaves nothing to create ("./",
// "/") names the destination itself, which needs no folder.  The progress
// query follows every folder entry, so that a Cancel is seen during an
// archive of folders alone.
void ZipReader::extractFolder(const ZipEntry& entry) {
    std::string path = resolveOutputName(entry.name.substr(0, entry.name.size() - 1));
    if (!path.empty()) {
        createOutputFolder(path, kCreateAttempts);
        if (const std::optional<std::uint32_t> permissions = unixPermissionsOf(entry))
            deferFolderPermissions(path, *permissions);
    }
    if (!askProgress(unpacker(), expandedSoFar_)) throw vellox5::exception::Evacuation("");
}

// Format notes: the time and the permissions are set through the open
// file, then it is closed; a failure up to and including the close counts
// as a failure of the file, which the removePartialOutput listeners may
// let stay or have deleted.
void ZipReader::extractFile(const ZipEntry& entry, const std::function<void(stream::Output&)>& fill,
                            FileWriter* writer) {
    const std::optional<std::uint64_t> modified = modificationTimeOf(entry);
    const std::unique_ptr<io::File> file = startFile(entry, modified);
    if (!file) return;
    try {
        stream::FileOutput output(file.get());
        fill(output);
        // Through the open file: by name it could reach another file now.
        if (modified) file->setModificationFileTime(*modified);
        if (const std::optional<std::uint32_t> permissions = unixPermissionsOf(entry))
            setOutputPermissions(*file, *permissions);
        file->close();
    } catch (...) {
        abandonFile(*file, writer);
        throw;
    }
    finishFile(entry);
}

std::unique_ptr<io::File> ZipReader::startFile(const ZipEntry& entry, const std::optional<std::uint64_t>& modified) {
    FileInfo& info = unpacker().file();
    info.name = resolveOutputName(entry.name);
    info.packedSize = entry.compressedSize;
    info.expandedSize = entry.uncompressedSize;
    info.modified = secondsOf(modified);
    info.entryName = entry.name;
    info.method = entry.method;
    info.methodName = format::zip::methodName(entry.method);

    // A file needs a name: one of which nothing remains ("..", "/.") can be
    // created nowhere, and its data must not vanish without a word.
    if (info.name.empty()) {
        throw vellox5::exception::Output("cannot create an output file in morva5::FormatReader::createOutputFile()");
    }
    if (!unpacker().events().fileStarting.ask(offsetForEvents(entry.localHeaderOffset))) {
        expandedSoFar_ = saturatingSum(expandedSoFar_, entry.uncompressedSize);
        if (!askProgress(unpacker(), expandedSoFar_)) throw vellox5::exception::Evacuation("");
        return nullptr;
    }
    std::string path = info.name;
    auto file = std::make_unique<io::File>();
    createOutputFile(*file, path, kCreateAttempts);
    return file;
}

void ZipReader::finishFile(const ZipEntry& entry) {
    expandedSoFar_ = saturatingSum(expandedSoFar_, entry.uncompressedSize);
    unpacker().events().fileFinished.notify();
    unpacker().file().reset();
}

void ZipReader::abandonFile(io::File& file, FileWriter* writer) {
    if (writer) settleWriter(*writer, &file);
    try {
        file.close();
    } catch (...) {
    }
    if (unpacker().events().removePartialOutput.ask()) file.unlink(false);
}

// Format notes: the progress queries come first, where the entry's
// decoding raised them.  When each was answered true and the entry decoded
// whole, its file goes to the writer with its bytes, time and permissions,
// and counts as finished.  A cancel or a failure is written here, after the
// writer has written the entries before it, so that it leaves what the
// entry's decoding on this thread leaves: the bytes up to the report whose
// answer abandoned the entry (its final report then follows), or those
// before the failure.
void ZipReader::extractDecoded(const ZipEntry& entry, DecodedEntry& decoded, FileWriter& writer) {
    const std::optional<std::uint64_t> modified = modificationTimeOf(entry);
    std::unique_ptr<io::File> file = startFile(entry, modified);
    if (!file) return;

    const std::optional<std::uint64_t> cancelledAt = askDecodedProgress(decoded);
    if (!cancelledAt && !decoded.failure) {
        const std::optional<std::uint32_t> permissions = unixPermissionsOf(entry);
        HandedFile handed{std::move(file), std::move(decoded.bytes), modified,
                          permissions ? std::optional<std::uint32_t>(outputPermissions(*permissions)) : std::nullopt,
                          unpacker().file()};
        if (!writer.hand(std::move(handed))) settleWriter(writer, nullptr);
        finishFile(entry);
        return;
    }
    settleWriter(writer, file.get());
    try {
        // A pooled entry's bytes are at most kPooledEntryLimit.
        const std::vector<std::uint8_t>& bytes = decoded.bytes;
        file->write(bytes.data(), static_cast<std::uint32_t>(std::min<std::uint64_t>(cancelledAt.value_or(bytes.size()),
                                                                                     bytes.size())));
        if (cancelledAt) {
            askProgress(unpacker(), expandedSoFar_ + *cancelledAt);
            throw vellox5::exception::Evacuation("");
        }
        std::rethrow_exception(decoded.failure);
    } catch (...) {
        abandonFile(*file, &writer);
        throw;
    }
}

std::optional<std::uint64_t> ZipReader::askDecodedProgress(const DecodedEntry& decoded) {
    const std::vector<std::uint64_t>& reports = decoded.progress;
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        if (!askProgress(unpacker(), expandedSoFar_ + reports[i])) return reports[i];
    }
    if (!reports.empty()) askProgress(unpacker(), expandedSoFar_ + reports.back());
    return std::nullopt;
}

// Format notes: the failing file was written up to its failure, like a
// file that fails on this thread, and the listeners decide about it in the
// same way; the files handed over after it were never written, and current
// (the file of the entry in hand) belongs to an entry after it too: they are
// deleted, as entries after a failure make no files.
void ZipReader::settleWriter(FileWriter& writer, io::File* current) {
    WriterFailure failure = writer.settle();
    if (!failure.exception) return;
    if (current) current->unlink(false);
    for (std::size_t i = 1; i < failure.files.size(); ++i) deleteOutputFile(*failure.files[i].file);
    HandedFile& failing = failure.files.front();
    unpacker().file() = failing.description;
    if (unpacker().events().removePartialOutput.ask()) deleteOutputFile(*failing.file);
    std::rethrow_exception(failure.exception);
}

void ZipReader::decodeEntry(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                            const format::zip::LocalHeader& localHeader) {
    if (threads_ < 2 || entry.uncompressedSize <= PipelinedOutput::kBlockSize) {
        decodeData(input, output, entry, localHeader, expandedSoFar_, nullptr);
        return;
    }
    PipelinedOutput pipelined(&output);
    decodeData(input, pipelined, entry, localHeader, expandedSoFar_, nullptr);
    pipelined.flush();
}

namespace {

// Keeps the positions an entry's progress output reports.
class ProgressRecord : public stream::ProgressListener {
public:
    explicit ProgressRecord(std::vector<std::uint64_t>* positions) : positions_(positions) {}
    void notify(const stream::ProgressEvent& event) override { positions_->push_back(event.position); }

private:
    std::vector<std::uint64_t>* positions_;  // appended to; not owned
};

}  // namespace

std::unique_ptr<EntryPool> ZipReader::makePool(const std::vector<ZipEntry>& entries, io::random::File& archiveFile) {
    // Workers read the archive file by position; an input that is not a
    // file (a test's memory) is decoded on this thread alone.
    if (threads_ < 2 || !archiveFile.isOpen()) return nullptr;
    std::vector<std::uint64_t> sizes;
    bool any = false;
    for (const ZipEntry& entry : entries) {
        const bool pooled = !isFolderName(entry.name) && entry.uncompressedSize <= kPooledEntryLimit;
        sizes.push_back(pooled ? entry.uncompressedSize : EntryPool::kCommitted);
        any = any || pooled;
    }
    if (!any) return nullptr;
    return std::make_unique<EntryPool>(threads_ - 1, kPoolByteBudget, kPoolEntryBudget, std::move(sizes),
                                       [this, &entries, &archiveFile](std::size_t index, DecodedEntry& result) {
                                           decodeAhead(archiveFile, entries[index], result);
                                       });
}

// Format notes: the worker reads through an input of its own, at most as
// large as the entry needs, so that small entries cost small reads.
void ZipReader::decodeAhead(io::random::File& archiveFile, const ZipEntry& entry, DecodedEntry& result) {
    constexpr std::uint64_t kSmallest = 4096, kLargest = 65536, kHeaderRoom = 1024;
    stream::FileInput file(&archiveFile);
    const auto capacity = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(saturatingSum(entry.compressedSize, kHeaderRoom), kSmallest, kLargest));
    stream::RandomBufferedInput input(&file, capacity);
    format::zip::LocalHeader localHeader;
    try {
        locateLocalHeader(input, entry, localHeader);
    } catch (...) {
        result.beforeOutput = std::current_exception();
        return;
    }
    result.bytes.reserve(entry.uncompressedSize);
    stream::VectorOutput output(&result.bytes);
    ProgressRecord reports(&result.progress);
    try {
        decodeData(input, output, entry, localHeader, 0, &reports);
    } catch (...) {
        result.failure = std::current_exception();
    }
}

// Format notes: an encrypted entry's data starts with the 12-byte
// encryption header (APPNOTE 6.1.3), which the compressed size includes;
// the key state runs on from the header into the data.  The header's check
// byte is the high byte of the local header's DOS time when bit 3 is set
// (the CRC was not known when the header was written), else the high byte
// of the CRC-32.  The directory's method, flags, sizes and CRC are the
// ones that count.
void ZipReader::decodeData(stream::Input& input, stream::Output& output, const ZipEntry& entry,
                           const format::zip::LocalHeader& localHeader, std::uint64_t base,
                           stream::ProgressListener* reports) {
    std::unique_ptr<format::zip::EntryDecoder> decoder =
        format::zip::makeEntryDecoder(unpacker(), entry.method, entry.flags);
    if (!decoder) {
        throw vellox5::exception::UnsupportedMethod(
            "zip reader encountered a file with an unsupported compression method");
    }
    decoder->setRunningTotal(base);
    decoder->setExpectedOutputSize(entry.uncompressedSize);
    decoder->setProgressReports(reports);

    if (entry.flags & format::zip::kFlagEncrypted) {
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
    if (decoder->crc() != entry.crc32)
        throw vellox5::exception::BadData("CRC mismatch in zip reader; data is invalid");
}

}  // namespace morva5
