/*
 * Lays out a whole Zip archive in one growing buffer: the prefix, each entry's local header and
 * data, the central headers, then the end records. One pass over the entries writes the local part
 * and fills the central headers, as sizes and offsets are known there; a second pass writes these
 * and, for Zip64, rewrites them first. Positions returned in Archive count from the start of the
 * buffer, while offsets stored in records are lessened by a common base. The free functions make
 * entries and their packed data, which the build takes up later.
 */
#include "zip/support/archive_builder.h"

#include "streams/crc32.h"
#include "zip/central_header.h"
#include "zip/cipher_output.h"
#include "zip/encryption_header.h"
#include "zip/end_header.h"
#include "zip/extra_field.h"
#include "zip/local_header.h"
#include "zip/traditional_cipher.h"
#include "zip/zip64_end_header.h"

namespace test {

// Overwrites two bytes in place, low byte first, so 0x2B4B becomes 4B 2B. The buffer must already
// reach past at + 1, since nothing here makes it grow.
void put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, static_cast<std::uint16_t>(v));
    put16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// The braces make a string of exactly two characters, so zero bytes are kept: le16(0) has length
// 2, not 0.
std::string le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string le32(std::uint32_t v) { return le16(static_cast<std::uint16_t>(v)) + le16(static_cast<std::uint16_t>(v >> 16)); }
std::string le64(std::uint64_t v) { return le32(static_cast<std::uint32_t>(v)) + le32(static_cast<std::uint32_t>(v >> 32)); }

ArchiveEntry stored(std::string name, std::string data) {
    ArchiveEntry e;
    e.name = std::move(name);
    e.data = bytesOf(data);
    return e;
}

ArchiveEntry deflated(std::string name, std::string data) {
    // Only the method changes here. The data stays plain, for the CRC and the uncompressed size,
    // and is packed during the build.
    ArchiveEntry e = stored(std::move(name), std::move(data));
    e.method = format::zip::kMethodDeflated;
    return e;
}

ArchiveEntry folder(std::string name) { return stored(std::move(name) + "/", ""); }

std::uint32_t crc32Of(const Bytes& data) {
    // The update works on the inverted register, so the start value is all ones and the result is
    // complemented.
    return ~algorithm::Crc32::update(0xFFFFFFFF, data.data(), data.size());
}

Bytes deflateStored(const Bytes& data, bool final) {
    Bytes out;
    std::size_t at = 0;
    // The body runs at least once, so empty data still gives one block, 01 00 00 FF FF when final.
    // A block's length field has 16 bits, hence the cut at 65535: 70000 bytes make blocks of 65535
    // and 4465.
    do {
        std::size_t n = std::min<std::size_t>(data.size() - at, 65535);
        bool last = at + n == data.size();
        out.push_back(last && final ? 1 : 0);  // BFINAL, BTYPE 00, padded to the byte
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        // The length is followed by its complement, which inflaters check: a length of 5 is
        // written as 05 00 FA FF.
        out.push_back(static_cast<std::uint8_t>(~n));
        out.push_back(static_cast<std::uint8_t>(~n >> 8));
        out.insert(out.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    return out;
}

// The pieces joined form one valid stream, as only the last has a final block. With data present
// pieceLength must be above zero, or the loop would not advance. Ten bytes in pieces of 4 give
// expanded lengths 4, 4, 2 and packed lengths 14, 14, 7.
PiecedData deflatePieces(const Bytes& data, std::size_t pieceLength) {
    PiecedData result;
    std::size_t at = 0;
    do {
        const std::size_t length = std::min(pieceLength, data.size() - at);
        const bool last = at + length == data.size();
        Bytes piece = deflateStored(Bytes(data.begin() + at, data.begin() + at + length), last);
        // Added before the piece is measured, so the five bytes count in its packed length.
        if (!last) piece.insert(piece.end(), {0x00, 0x00, 0x00, 0xFF, 0xFF});
        result.pieces.push_back({piece.size(), length});
        result.packed.insert(result.packed.end(), piece.begin(), piece.end());
        at += length;
    } while (at < data.size());
    return result;
}

ArchiveEntry piecedDeflated(std::string name, std::string data, std::size_t pieceLength) {
    ArchiveEntry e = deflated(std::move(name), std::move(data));
    PiecedData pieced = deflatePieces(e.data, pieceLength);
    // Packed here and not in the build, because the index must describe exactly these bytes.
    e.packed = std::move(pieced.packed);
    e.centralExtra = format::zip::pieceIndexBlock(pieced.pieces);
    return e;
}

namespace {

Bytes packedOf(const ArchiveEntry& e) {
    // Ready-made data wins whatever the method, even when it is empty.
    if (e.packed) return *e.packed;
    if (e.method == format::zip::kMethodDeflated) return deflateStored(e.data);
    return e.data;
}

}  // namespace

Archive ArchiveBuilder::build() const {
    Archive archive;
    MemoryOutput out;
    out.bytes = prefix_;
    archive.archiveStart = prefix_.size();
    // Taken off each offset stored in a record. With a prefix of 100 bytes the first local header
    // lies at 100 and is recorded as 0, or as 100 when offsets count from the file's start.
    const std::uint32_t base = fromFileStart_ ? 0 : static_cast<std::uint32_t>(prefix_.size());

    std::vector<format::zip::CentralHeader> centrals(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const ArchiveEntry& e = entries_[i];
        Bytes packed = packedOf(e);
        // Taken from the plain contents, before enciphering and even where packed data was given.
        const std::uint32_t crc = crc32Of(e.data);
        std::uint16_t flags = 0;
        if (!e.password.empty()) flags |= format::zip::kFlagEncrypted;
        if (e.dataDescriptor) flags |= format::zip::kFlagDataDescriptor;

        if (!e.password.empty()) {
            // The 12-byte header, then the data, through one cipher.
            algorithm::zip::TraditionalCipher cipher{morva5::WipedString(e.password)};
            cipher.reset();
            format::zip::EncryptionHeader header(&cipher);
            // With a descriptor the local header has no CRC to check a password against, so the
            // high byte of the time serves instead: 0x81 for 0x8196.
            header.setCheckByte(static_cast<std::uint8_t>(e.dataDescriptor ? e.time >> 8 : crc >> 24));
            MemoryOutput enciphered;
            header.write(enciphered);
            stream::CipherOutput data(&enciphered, &cipher);
            data.write(packed.data(), static_cast<std::uint32_t>(packed.size()));
            // From here the encryption header counts as packed data: 5 stored bytes give a
            // compressed size of 17.
            packed = enciphered.bytes;
        }

        format::zip::CentralHeader& c = centrals[i];
        c.versionMadeBy = 20;
        c.versionNeeded = e.versionNeeded;
        c.flags = flags;
        c.method = e.method;
        c.modificationTime = e.time;
        c.modificationDate = e.date;
        c.crc32 = crc;
        c.compressedSize = static_cast<std::uint32_t>(packed.size());
        c.uncompressedSize = static_cast<std::uint32_t>(e.data.size());
        c.fileName = e.name;
        // Must be read before the local header is written, while the buffer's end is still where
        // that header will begin.
        c.localHeaderOffset = static_cast<std::uint32_t>(out.bytes.size()) - base;
        c.extraField = e.centralExtra;

        archive.localOffsets.push_back(out.bytes.size());
        format::zip::LocalHeader local;
        local.versionNeeded = c.versionNeeded;
        local.flags = c.flags;
        local.method = c.method;
        local.modificationTime = c.modificationTime;
        local.modificationDate = c.modificationDate;
        if (!e.dataDescriptor) {
            local.crc32 = c.crc32;
            local.compressedSize = c.compressedSize;
            local.uncompressedSize = c.uncompressedSize;
        }
        local.fileName = c.fileName;
        local.write(out);
        out.write(packed.data(), static_cast<std::uint32_t>(packed.size()));
        if (e.dataDescriptor) {
            // A signature and three 32-bit fields. They hold the real sizes under Zip64 too,
            // because the central header is rewritten only in the later pass.
            Bytes descriptor(16);
            descriptor[0] = 0x50, descriptor[1] = 0x4B, descriptor[2] = 0x07, descriptor[3] = 0x08;
            put32(descriptor, 4, c.crc32);
            put32(descriptor, 8, c.compressedSize);
            put32(descriptor, 12, c.uncompressedSize);
            out.write(descriptor.data(), 16);
        }
    }

    archive.directoryOffset = out.bytes.size();
    for (auto& c : centrals) {
        if (zip64_) {
            // The values must be saved before the markers replace them below. Their order is fixed
            // by the format; three of 8 bytes give a block size of 24, or 28 with tag and size.
            const std::string values = le64(c.uncompressedSize) + le64(c.compressedSize) + le64(c.localHeaderOffset);
            c.extraField = le16(format::zip::kZip64Tag) + le16(static_cast<std::uint16_t>(values.size())) + values +
                           c.extraField;
            c.uncompressedSize = c.compressedSize = c.localHeaderOffset = format::zip::kZip64Marker;
            c.versionNeeded = 45;
        }
        c.write(out);
    }
    // Measured before the Zip64 records are added, which do not belong to the directory.
    const std::uint64_t directorySize = out.bytes.size() - archive.directoryOffset;

    format::zip::EndHeader end;
    end.thisDisk = thisDisk_;
    end.recordsOnThisDisk = static_cast<std::uint16_t>(entries_.size());
    end.totalRecords = end.recordsOnThisDisk;
    end.directorySize = static_cast<std::uint32_t>(directorySize);
    end.directoryOffset = static_cast<std::uint32_t>(archive.directoryOffset) - base;
    if (zip64_) {
        // The order matters to a reader going backwards: the end record comes last, the locator
        // directly before it, and the locator points to this record. The real counts and offsets
        // go in here before the end record's fields become markers.
        archive.zip64EndOffset = out.bytes.size();
        format::zip::Zip64EndHeader record;
        record.thisDisk = thisDisk_;
        record.recordsOnThisDisk = record.totalRecords = entries_.size();
        record.directorySize = directorySize;
        record.directoryOffset = archive.directoryOffset - base;
        record.write(out);
        format::zip::Zip64EndLocator locator;
        locator.recordOffset = archive.zip64EndOffset - base;
        locator.write(out);
        end.thisDisk = end.recordsOnThisDisk = end.totalRecords = format::zip::kZip64DiskMarker;
        end.directorySize = end.directoryOffset = format::zip::kZip64Marker;
    }
    archive.endOffset = out.bytes.size();
    end.comment = comment_;
    end.write(out);
    archive.bytes = std::move(out.bytes);
    return archive;
}

}  // namespace test
