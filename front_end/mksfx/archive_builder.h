// The archive mksfx makes from files and folders: the entries in the order
// of their names, each file's data compressed on the workers of a
// CompressionPool and written by ArchiveWriter in that order.
//
// A file's data is deflated when that makes it shorter, else stored.  A
// file larger than kPieceThreshold is deflated in independent pieces of
// pieceLength(size) bytes of input each (see zip/piece_index_field.h), so
// that a reader can decode them at once; a piece that does not shrink is
// kept in Deflate's stored blocks.  The pieces' bounds depend on the size
// alone, never on the number of workers: the same files give the same
// bytes.
//
// Memory: the workers' data in flight stays within kFlightBudget (each
// unit counted at twice its input), plus zlib's state of about 270 KiB a
// worker, the output buffer (1 MiB) and the list of entries.  Only a
// piece larger than the budget, of a file of more than 32,000 MiB, goes past
// it, alone.
#pragma once

#include "engine/wiped_string.h"
#include "file_system/random_file.h"
#include "front_end/mksfx/source_tree.h"

#include <cstdint>
#include <vector>

namespace sfx {

// Measured on text and on the system's C headers, pieces of 1 MiB cost
// 0.1% to 0.4% in size over one Deflate stream (256 KiB pieces up to 1.6%,
// 4 MiB ones below 0.1%); below 4 MiB a file decodes in a few milliseconds
// on one processor, and pieces would only cost.
inline constexpr std::uint64_t kPieceThreshold = 4 << 20;
inline constexpr std::uint64_t kSmallestPiece = 1 << 20;
// Pieces an index may list: room is left in the central header's extra
// field for the Zip64 and time blocks.
inline constexpr std::uint64_t kMostPieces = 4000;
inline constexpr std::uint64_t kFlightBudget = 32 << 20;

// The input length of each piece (the last may be shorter) of a file of
// size bytes: the smallest power of two of at least kSmallestPiece that
// needs no more than kMostPieces pieces.
std::uint64_t pieceLength(std::uint64_t size);

struct BuildSettings {
    int level = 6;             // 0 stores everything
    unsigned workers = 1;      // compressing threads
    bool utcDosTimes = false;  // DOS fields in UTC, not local time
    // Every file entry AES-encrypted with it (front_end/mksfx/
    // entry_encryption.h), or nullptr; borrowed.
    const morva5::WipedString* password = nullptr;
};

struct BuildTotals {
    std::uint64_t bytesIn = 0;   // the files' data
    std::uint64_t bytesOut = 0;  // the archive, headers and all
};

// Writes the archive of the entries into file at its position; failures
// are un::exception (module "mksfx", the unit's message) or the io
// family's when the file cannot be written.
BuildTotals writeArchive(const std::vector<SourceEntry>& entries, const BuildSettings& settings,
                         io::random::File& file);

}  // namespace sfx
