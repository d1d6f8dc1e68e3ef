// The headers mksfx writes for an entry: the local header in front of its
// data and its central directory header, with their fields and extra
// blocks worked out from what the scan found and what compression made.
//
// Every entry is "made by" Unix (APPNOTE 4.4.2), whose external attributes
// carry the mode in their high 16 bits, so that the Linux stub and unzip
// restore executables; folders also carry the DOS folder bit.  Names are
// UTF-8, with general purpose bit 11 when they are not ASCII.  Times:
//
//   DOS date and time  the modification time in local time, or in UTC when
//                      the archive must not depend on the time zone
//                      (SOURCE_DATE_EPOCH), clamped to what it holds:
//                      1980-01-01 00:00:00 to 2107-12-31 23:59:58, odd
//                      seconds rounded down
//   0x5455             the modification time alone, UTC, where its signed
//                      32 bits hold it (1901-12-13 to 2038-01-19)
//   0x000a (NTFS)      the modification time, for a time 0x5455 cannot
//                      hold; access and creation times 0 (not kept)
//
// With --encrypt every file entry is WinZip AES (front_end/mksfx/
// entry_encryption.h): method 99, general purpose bit 0, version needed
// 5.1, the CRC-32 0 (AE-2), and the 0x9901 block, in both headers, naming
// the method the data has under the encryption.  Folders have no data and
// stay as they are.
//
// Zip64 stands exactly where a field cannot hold its value: in the central
// header for each size or offset of 0xFFFFFFFF or more; in the local header
// (both sizes, as APPNOTE 4.5.3 asks) for an entry whose sizes could reach
// that before its data is written.
#pragma once

#include "front_end/mksfx/source_tree.h"
#include "zip/central_header.h"
#include "zip/local_header.h"
#include "zip/piece_index_field.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

// Version needed to extract (APPNOTE 4.4.3.2): 1.0 stored files, 2.0
// folders and Deflate, 4.5 Zip64.
inline constexpr std::uint16_t kVersionStored = 10;
inline constexpr std::uint16_t kVersionDeflated = 20;
inline constexpr std::uint16_t kVersionFolder = 20;
inline constexpr std::uint16_t kVersionZip64 = 45;
// Version made by: Unix, APPNOTE 4.5.
inline constexpr std::uint16_t kVersionMadeBy = format::zip::kHostUnix << 8 | kVersionZip64;

// The 0x9901 block of an encrypted entry whose data has the method given.
std::string aesBlock(std::uint16_t method);

// Bits 1 and 2 of the general purpose flags of a deflated entry (APPNOTE
// 4.4.4): the kind of compression level used.
inline constexpr std::uint16_t kFlagsMaximumLevel = 1u << 1;  // -8, -9
inline constexpr std::uint16_t kFlagsFastLevel = 1u << 2;     // -2
inline constexpr std::uint16_t kFlagsSuperFastLevel = kFlagsMaximumLevel | kFlagsFastLevel;  // -1

// The Zip64 local block holds both sizes: 4 bytes of block header, then
// the uncompressed and the compressed size.
inline constexpr std::uint32_t kZip64LocalCompressedAt = 4 + 8;

struct DosDateTime {
    std::uint16_t date, time;
};

// The DOS fields of a moment (seconds since 1970, UTC), local or UTC.
DosDateTime dosDateTime(std::int64_t seconds, bool utc);

// The extended timestamp block, or nothing when 32 bits cannot hold the time.
std::string extendedTimestampBlock(std::int64_t seconds);
// The NTFS times block, for a time the extended timestamp cannot hold;
// otherwise nothing.
std::string ntfsTimesBlock(std::int64_t seconds);

// Whether a local header needs Zip64 for an entry of this size: its
// compressed size may pass the 32-bit fields even where the uncompressed
// size does not, by the stored blocks that keep data that does not shrink.
bool localNeedsZip64(std::uint64_t uncompressedSize);

// What is known of an entry once its data is written.
struct WrittenEntry {
    std::uint16_t method = format::zip::kMethodStored;  // of the data, under any encryption
    std::uint32_t crc32 = 0;
    std::uint64_t compressedSize = 0;     // encryption's salt, verifier and code included
    std::uint64_t localHeaderOffset = 0;  // from the start of the archive
    std::vector<format::zip::Piece> pieces;  // the piece index, when the entry is pieced
};

// What every header of an archive shares.
struct HeaderSettings {
    int level = 6;             // 0 to 9, for the flags of deflated entries
    bool utcDosTimes = false;  // the DOS fields in UTC, not local time
    bool encrypted = false;    // every file entry's data AES-encrypted
};

// The CRC-32 both headers give: written's, or 0 for an encrypted entry.
std::uint32_t storedCrc32(const SourceEntry& source, const WrittenEntry& written, const HeaderSettings& settings);

// The local header, its sizes and CRC-32 as far as written is known (a
// pieced entry's are patched in behind its data).
format::zip::LocalHeader localHeader(const SourceEntry& source, const WrittenEntry& written,
                                     const HeaderSettings& settings);
format::zip::CentralHeader centralHeader(const SourceEntry& source, const WrittenEntry& written,
                                         const HeaderSettings& settings);

}  // namespace sfx
