// ArchiveWriter: lays out a Zip archive, one entry after the other, into a
// file from its current position on (where the archive's offsets count
// from: the byte after the marker of a self-extractor).
//
//   for each entry:  local header, data
//   central directory: a central header for each entry, in the same order
//   Zip64 end record and locator, when the directory needs them: more
//                    than 65,534 entries, or the directory beyond 32 bits
//   end of central directory record
//
// An entry whose data is known before it is written (a folder, an empty
// file, an entry compressed whole) gets its final local header at once.
// A pieced entry's data comes piece by piece, too large to hold: its local
// header goes first with its CRC-32 and compressed size still 0, and they
// are patched in once its last piece is written, as the file can be
// written again where it was (no data descriptor, which some readers of
// stored entries cannot follow).
//
// In an encrypted archive an entry compressed whole comes encrypted (by
// the worker that compressed it); a pieced entry is encrypted here, its
// pieces one after the other, as they are one key stream and one code.
#pragma once

#include "file_system/random_file.h"
#include "front_end/mksfx/entry_encryption.h"
#include "front_end/mksfx/entry_headers.h"
#include "file_system/file_output.h"
#include "streams/buffered_output.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace sfx {

class ArchiveWriter {
public:
    ArchiveWriter(io::random::File& file, const HeaderSettings& settings);

    // An entry with all its data as the archive holds it (encrypted, in an
    // encrypted archive): the method and CRC-32 of the data compressed.
    void writeWhole(const SourceEntry& source, std::uint16_t method, std::uint32_t crc32,
                    const std::vector<std::uint8_t>& data);

    // A pieced entry: its local header, then each piece's data with the
    // CRC-32 and length of the input it came from, then its end, at which
    // its local header is completed.  withIndex: the central header lists
    // the pieces (for a deflated entry whose pieces each are a Deflate
    // stream of their own; never for an encrypted one, whose pieces a
    // reader cannot decipher apart).  In an encrypted archive the entry's
    // encryption comes with its start, and each piece's data is
    // enciphered in place.
    void beginPieced(const SourceEntry& source, std::uint16_t method, std::unique_ptr<EntryEncryption> encryption);
    void writePiece(std::vector<std::uint8_t>& data, std::uint32_t crc32, std::uint64_t uncompressedLength);
    void endPieced(bool withIndex);

    // The central directory and the end records; returns the archive's
    // length.
    std::uint64_t finish();

private:
    // The position in the archive that the next byte goes to.
    std::uint64_t position() { return buffer_.tell() - start_; }
    void writeBytes(const std::uint8_t* data, std::uint64_t length);
    void beginEntry(const SourceEntry& source, const WrittenEntry& written);
    // Overwrites bytes of the archive already written at its offset at.
    void patch(std::uint64_t at, std::uint64_t value, int length);

    io::random::File& file_;
    stream::FileOutput fileOutput_;
    stream::BufferedOutput buffer_;  // in front of the file: headers come in small writes
    std::uint64_t start_;            // the file position of the archive's first byte
    HeaderSettings settings_;
    std::vector<const SourceEntry*> sources_;  // every entry written, borrowed
    std::vector<WrittenEntry> written_;        // and what was written of it
    std::uint64_t pieceInput_ = 0;             // the input the pieces of the open entry came from
    std::unique_ptr<EntryEncryption> encryption_;  // the open pieced entry's, in an encrypted archive
};

}  // namespace sfx
