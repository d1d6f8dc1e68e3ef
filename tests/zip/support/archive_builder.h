// Builds Zip archives in memory for the reader's tests, with the records'
// own write operations, so that each test states only what differs from a
// plain archive.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/memory_streams.h"
#include "zip/piece_index_field.h"

namespace test {

struct ArchiveEntry {
    std::string name;              // as stored; a folder's ends in "/"
    Bytes data;                    // the plain contents
    std::uint16_t method = 0;      // 0 stored, 8 deflated (as stored deflate blocks)
    std::string password;          // not empty: traditional encryption
    bool dataDescriptor = false;   // bit 3: CRC and sizes zero locally, a descriptor follows
    std::uint16_t versionNeeded = 20;
    std::uint16_t date = 0x2B4B;   // 2001-10-11
    std::uint16_t time = 0x8196;   // 16:12:44
    std::optional<Bytes> packed;   // the data as stored, instead of one made from data
    std::string centralExtra;      // extra field blocks of the central header
};

struct Archive {
    Bytes bytes;
    std::vector<std::uint64_t> localOffsets;  // file positions of the local headers
    std::uint64_t directoryOffset = 0;        // file position of the first central header
    std::uint64_t endOffset = 0;              // file position of the end record
    std::uint64_t zip64EndOffset = 0;         // file position of the Zip64 end record, if any
    std::uint64_t archiveStart = 0;           // file position of the archive itself
};

class ArchiveBuilder {
public:
    ArchiveBuilder& add(ArchiveEntry entry) {
        entries_.push_back(std::move(entry));
        return *this;
    }
    // Bytes in front of the archive, as a self-extractor's program image.
    ArchiveBuilder& prefix(Bytes bytes) {
        prefix_ = std::move(bytes);
        return *this;
    }
    // Offsets counted from the start of the file instead of the archive
    // (what zip -A does to a self-extractor).
    ArchiveBuilder& offsetsFromFileStart() {
        fromFileStart_ = true;
        return *this;
    }
    ArchiveBuilder& comment(std::string text) {
        comment_ = std::move(text);
        return *this;
    }
    // Applied to the end record before it is written.
    ArchiveBuilder& thisDisk(std::uint16_t disk) {
        thisDisk_ = disk;
        return *this;
    }
    // Zip64 as a writer that needs it everywhere makes it: every central
    // header's sizes and offset in a Zip64 block, the end record's fields
    // 0xFFFF and 0xFFFFFFFF, a Zip64 end record and its locator.
    ArchiveBuilder& zip64() {
        zip64_ = true;
        return *this;
    }
    Archive build() const;

private:
    std::vector<ArchiveEntry> entries_;
    Bytes prefix_;
    bool fromFileStart_ = false;
    std::string comment_;
    std::uint16_t thisDisk_ = 0;
    bool zip64_ = false;
};

// Entries of the usual kinds: stored, deflated (as stored deflate blocks),
// a folder ("/" added to its name).
ArchiveEntry stored(std::string name, std::string data);
ArchiveEntry deflated(std::string name, std::string data);
ArchiveEntry folder(std::string name);
// A deflated entry in independent pieces of pieceLength bytes (the last
// may be shorter), with their index in its central header.
ArchiveEntry piecedDeflated(std::string name, std::string data, std::size_t pieceLength);

// A Deflate stream (RFC 1951) of stored blocks holding data; without final,
// its last block is not marked final (the stream goes on).
Bytes deflateStored(const Bytes& data, bool final = true);
// Data as independent Deflate pieces of pieceLength bytes, each of stored
// blocks, all but the last ending on an empty stored block (a sync flush),
// and the index of them.
struct PiecedData {
    Bytes packed;
    std::vector<format::zip::Piece> pieces;
};
PiecedData deflatePieces(const Bytes& data, std::size_t pieceLength);
std::uint32_t crc32Of(const Bytes& data);
void put16(Bytes& bytes, std::size_t at, std::uint16_t value);
void put32(Bytes& bytes, std::size_t at, std::uint32_t value);
// Little-endian bytes of a value, as a string for extra fields.
std::string le16(std::uint16_t value);
std::string le32(std::uint32_t value);
std::string le64(std::uint64_t value);

}  // namespace test
