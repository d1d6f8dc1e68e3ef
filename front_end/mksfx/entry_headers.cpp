#include "front_end/mksfx/entry_headers.h"

#include "file_system/dos_date_time.h"
#include "file_system/file_time.h"
#include "file_system/utf8.h"
#include "front_end/mksfx/builder_platform.h"
#include "front_end/mksfx/entry_encryption.h"
#include "zip/aes_field.h"
#include "zip/extra_field.h"
#include "zip/little_endian.h"

#include <algorithm>
#include <limits>

namespace sfx {

namespace {

using format::zip::kZip64Marker;

using format::appendLittleEndian;
using format::zip::extraBlock;

namespace dos = io::platform::dos;

// The calendar fields of a moment in UTC.
dos::Fields utcCalendar(std::int64_t seconds) {
    const std::int64_t days = seconds / 86400 - (seconds % 86400 < 0 ? 1 : 0), secondOfDay = seconds - days * 86400;
    std::int64_t year;
    int month, day;
    dos::civilFromDays(days, year, month, day);
    return {static_cast<int>(year), month, day, static_cast<int>(secondOfDay / 3600),
            static_cast<int>(secondOfDay / 60 % 60), static_cast<int>(secondOfDay % 60)};
}

constexpr int kLastDosYear = dos::kEpochYear + 127;

}  // namespace

// Format notes: a moment far from the DOS range is clamped by its UTC year
// alone, which no time zone moves across the range's ends.
DosDateTime dosDateTime(std::int64_t seconds, bool utc) {
    dos::Fields time = utcCalendar(seconds);
    const bool nearRange = time.year >= dos::kEpochYear - 1 && time.year <= kLastDosYear + 1;
    if (!utc && nearRange) platform::localTime(seconds, time);
    if (time.year < dos::kEpochYear) time = {dos::kEpochYear, 1, 1, 0, 0, 0};
    if (time.year > kLastDosYear) time = {kLastDosYear, 12, 31, 23, 59, 58};
    return {dos::packedDate(time), dos::packedTime(time)};
}

namespace {

// Whether the extended timestamp's 32 signed bits hold the moment.
bool fitsExtendedTimestamp(std::int64_t seconds) {
    return seconds >= std::numeric_limits<std::int32_t>::min() && seconds <= std::numeric_limits<std::int32_t>::max();
}

}  // namespace

std::string extendedTimestampBlock(std::int64_t seconds) {
    if (!fitsExtendedTimestamp(seconds)) return {};
    std::string data(1, static_cast<char>(format::zip::kExtendedTimestampModified));
    appendLittleEndian(data, static_cast<std::uint32_t>(seconds), 4);
    return extraBlock(format::zip::kExtendedTimestampTag, data);
}

// Format notes: before 1601 the NTFS field has no time to give; the
// earliest it holds stands in.
std::string ntfsTimesBlock(std::int64_t seconds) {
    if (fitsExtendedTimestamp(seconds)) return {};
    const auto since1601 = std::max<std::int64_t>(seconds + static_cast<std::int64_t>(io::kSecondsFrom1601To1970), 0);
    std::string data(format::zip::kNtfsReserved, '\0');
    appendLittleEndian(data, format::zip::kNtfsTimesTag, 2);
    appendLittleEndian(data, format::zip::kNtfsTimesSize, 2);
    appendLittleEndian(data, static_cast<std::uint64_t>(since1601) * io::kFileTimeTicksPerSecond, 8);
    appendLittleEndian(data, 0, 8);  // access time: not kept
    appendLittleEndian(data, 0, 8);  // creation time: not kept
    return extraBlock(format::zip::kNtfsTag, data);
}

std::string aesBlock(std::uint16_t method) {
    std::string data;
    appendLittleEndian(data, kEncryptionVendorVersion, 2);
    appendLittleEndian(data, format::zip::kAesVendorId, 2);
    appendLittleEndian(data, kEncryptionStrength, 1);
    appendLittleEndian(data, method, 2);
    return extraBlock(format::zip::kAesTag, data);
}

// Format notes: a piece that deflating does not shrink is kept in stored
// blocks of up to 65,535 bytes, 5 bytes of header each, and every piece
// but the last ends on an empty one; a block every 4 KiB and 64 bytes a
// piece are well beyond that, and beyond the 28 bytes that AES adds.
bool localNeedsZip64(std::uint64_t uncompressedSize) {
    constexpr std::uint64_t kMostPieceBytes = 64 * format::zip::kMostPiecesInABlock;
    return uncompressedSize >= kZip64Marker || uncompressedSize + uncompressedSize / 4096 + kMostPieceBytes >= kZip64Marker;
}

namespace {

bool encrypted(const SourceEntry& source, const HeaderSettings& settings) { return settings.encrypted && !source.folder; }

std::uint16_t flags(const SourceEntry& source, const WrittenEntry& written, const HeaderSettings& settings) {
    std::uint16_t bits = io::utf8::isAscii(source.name) ? 0 : format::zip::kFlagUtf8;
    if (encrypted(source, settings)) bits |= format::zip::kFlagEncrypted;
    if (written.method == format::zip::kMethodDeflated) {
        if (settings.level >= 8) bits |= kFlagsMaximumLevel;
        if (settings.level == 2) bits |= kFlagsFastLevel;
        if (settings.level == 1) bits |= kFlagsSuperFastLevel;
    }
    return bits;
}

bool centralNeedsZip64(const SourceEntry& source, const WrittenEntry& written) {
    return source.size >= kZip64Marker || written.compressedSize >= kZip64Marker ||
           written.localHeaderOffset >= kZip64Marker;
}

// Format notes: the local and the central header give the same version
// needed.  An entry whose local header has no Zip64 block can need one in
// its central header for its offset alone, which is known before the
// local header is written.  AES needs 5.1, which covers Zip64 (4.5).
std::uint16_t versionNeeded(const SourceEntry& source, const WrittenEntry& written, const HeaderSettings& settings) {
    if (encrypted(source, settings)) return format::zip::kAesVersionNeeded;
    if (localNeedsZip64(source.size) || centralNeedsZip64(source, written)) return kVersionZip64;
    if (source.folder) return kVersionFolder;
    return written.method == format::zip::kMethodDeflated ? kVersionDeflated : kVersionStored;
}

// The blocks both headers end with: the times, then an encrypted entry's
// 0x9901 block.
std::string sharedBlocks(const SourceEntry& source, const WrittenEntry& written, const HeaderSettings& settings) {
    return extendedTimestampBlock(source.modified) + ntfsTimesBlock(source.modified) +
           (encrypted(source, settings) ? aesBlock(written.method) : "");
}

// Fills the fields that both headers share.
template <typename Header>
void fillCommon(Header& header, const SourceEntry& source, const WrittenEntry& written,
                const HeaderSettings& settings) {
    const DosDateTime dos = dosDateTime(source.modified, settings.utcDosTimes);
    header.versionNeeded = versionNeeded(source, written, settings);
    header.flags = flags(source, written, settings);
    header.method = encrypted(source, settings) ? format::zip::kMethodAes : written.method;
    header.modificationTime = dos.time;
    header.modificationDate = dos.date;
    header.crc32 = storedCrc32(source, written, settings);
    header.fileName = source.name;
}

std::uint32_t narrowed(std::uint64_t value) {
    return value >= kZip64Marker ? kZip64Marker : static_cast<std::uint32_t>(value);
}

}  // namespace

// Format notes: AE-2 stores no CRC-32, which would tell much of a small
// file's contents.
std::uint32_t storedCrc32(const SourceEntry& source, const WrittenEntry& written, const HeaderSettings& settings) {
    return encrypted(source, settings) ? 0 : written.crc32;
}

format::zip::LocalHeader localHeader(const SourceEntry& source, const WrittenEntry& written,
                                     const HeaderSettings& settings) {
    format::zip::LocalHeader header;
    fillCommon(header, source, written, settings);
    if (localNeedsZip64(source.size)) {
        header.compressedSize = header.uncompressedSize = kZip64Marker;
        std::string sizes;
        appendLittleEndian(sizes, source.size, 8);
        appendLittleEndian(sizes, written.compressedSize, 8);
        header.extraField = extraBlock(format::zip::kZip64Tag, sizes);
    } else {
        header.compressedSize = static_cast<std::uint32_t>(written.compressedSize);
        header.uncompressedSize = static_cast<std::uint32_t>(source.size);
    }
    header.extraField += sharedBlocks(source, written, settings);
    return header;
}

format::zip::CentralHeader centralHeader(const SourceEntry& source, const WrittenEntry& written,
                                         const HeaderSettings& settings) {
    format::zip::CentralHeader header;
    fillCommon(header, source, written, settings);
    header.versionMadeBy = kVersionMadeBy;
    header.compressedSize = narrowed(written.compressedSize);
    header.uncompressedSize = narrowed(source.size);
    header.localHeaderOffset = narrowed(written.localHeaderOffset);
    const std::uint32_t type = source.folder ? format::zip::kUnixFolder : format::zip::kUnixRegularFile;
    header.externalAttributes = (type | (source.mode & format::zip::kUnixPermissions)) << 16 |
                                (source.folder ? format::zip::kDosFolderAttribute : 0);
    std::string zip64;
    for (const std::uint64_t value : {source.size, written.compressedSize, written.localHeaderOffset})
        if (value >= kZip64Marker) appendLittleEndian(zip64, value, 8);
    if (!zip64.empty()) header.extraField = extraBlock(format::zip::kZip64Tag, zip64);
    header.extraField += sharedBlocks(source, written, settings);
    if (!written.pieces.empty()) header.extraField += format::zip::pieceIndexBlock(written.pieces);
    return header;
}

}  // namespace sfx
