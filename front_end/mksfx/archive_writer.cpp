/*
 * Sends entries through one buffer and records for each its source and what was written, from
 * which finish() makes the central directory. A pieced entry needs beginPieced(), then
 * writePiece() in input order, then endPieced(), with no other entry begun in between, since
 * pieces are added to the last record. Offsets count from the file position at construction.
 */
#include "front_end/mksfx/archive_writer.h"

#include "front_end/mksfx/crc32_combination.h"
#include "zip/end_header.h"
#include "zip/extra_field.h"
#include "zip/zip64_end_header.h"

#include <algorithm>
#include <cassert>

namespace sfx {

namespace {

// Large enough that headers and small entries reach the file in few writes.
constexpr std::uint32_t kBufferLength = 1 << 20;
// The end record's 16-bit counts hold 0xFFFF only as the Zip64 marker.
constexpr std::uint16_t kCountMarker = 0xFFFF;

}  // namespace

// With the file at 300,000 on entry, start_ is 300,000 and the first local header gets offset 0.
ArchiveWriter::ArchiveWriter(io::random::File& file, const HeaderSettings& settings)
    : file_(file), fileOutput_(&file), buffer_(&fileOutput_, kBufferLength), start_(file.tell()), settings_(settings) {}

void ArchiveWriter::writeBytes(const std::uint8_t* data, std::uint64_t length) {
    while (length > 0) {
        // The step is held to what 32 bits can carry: 2.5 GiB go out as 1 GiB twice, then the
        // half.
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 1u << 30));
        buffer_.write(data, step);
        data += step;
        length -= step;
    }
}

void ArchiveWriter::beginEntry(const SourceEntry& source, const WrittenEntry& written) {
    // finish() reads through this pointer again, so the source must stay alive and in place until
    // then.
    sources_.push_back(&source);
    written_.push_back(written);
    written_.back().localHeaderOffset = position();
    localHeader(source, written_.back(), settings_).write(buffer_);
}

void ArchiveWriter::writeWhole(const SourceEntry& source, std::uint16_t method, std::uint32_t crc32,
                               const std::vector<std::uint8_t>& data) {
    WrittenEntry written;
    written.method = method;
    written.crc32 = crc32;
    written.compressedSize = data.size();
    beginEntry(source, written);
    writeBytes(data.data(), data.size());
}

void ArchiveWriter::beginPieced(const SourceEntry& source, std::uint16_t method,
                                std::unique_ptr<EntryEncryption> encryption) {
    assert((encryption != nullptr) == settings_.encrypted);
    WrittenEntry written;
    written.method = method;
    // Whatever is added to compressedSize after this call reaches the local header only through
    // endPieced().
    beginEntry(source, written);
    pieceInput_ = 0;
    encryption_ = std::move(encryption);
    if (encryption_) {
        const std::vector<std::uint8_t> header = encryption_->header();
        written_.back().compressedSize += header.size();
        writeBytes(header.data(), header.size());
    }
}

void ArchiveWriter::writePiece(std::vector<std::uint8_t>& data, std::uint32_t crc32,
                               std::uint64_t uncompressedLength) {
    WrittenEntry& entry = written_.back();
    if (encryption_) encryption_->encrypt(data.data(), data.size());
    // Joins the CRC-32 of the input so far with the piece's own, without rereading the input; this
    // takes the piece's uncompressed length, not its length in the archive.
    entry.crc32 = combinedCrc32(entry.crc32, crc32, uncompressedLength);
    entry.compressedSize += data.size();
    entry.pieces.push_back({data.size(), uncompressedLength});
    pieceInput_ += uncompressedLength;
    writeBytes(data.data(), data.size());
}

// Writes the value lowest byte first: 0x01020304 in 4 bytes becomes 04 03 02 01. It bypasses the
// buffer and moves the file position, so the caller flushes before and seeks back after.
void ArchiveWriter::patch(std::uint64_t at, std::uint64_t value, int length) {
    std::uint8_t bytes[8];
    for (int i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    file_.seek(start_ + at);
    file_.write(bytes, static_cast<std::uint32_t>(length));
}

// Format notes: the local header's CRC-32 and compressed size, or with
// Zip64 the compressed size in its Zip64 block, the first of its extra
// field, hold 0 until here (an encrypted entry's CRC-32 stays 0).
void ArchiveWriter::endPieced(bool withIndex) {
    WrittenEntry& entry = written_.back();
    const SourceEntry& source = *sources_.back();
    assert(pieceInput_ == source.size);
    if (encryption_) {
        const std::vector<std::uint8_t> code = encryption_->code();
        entry.compressedSize += code.size();
        writeBytes(code.data(), code.size());
        encryption_.reset();
    }
    if (!withIndex || settings_.encrypted) entry.pieces.clear();
    // The local header may still be in the buffer; it must reach the file before it is patched,
    // and tell() must give the entry's real end.
    buffer_.flush();
    const std::uint64_t end = file_.tell();
    patch(entry.localHeaderOffset + format::zip::local::kCrc32, storedCrc32(source, entry, settings_), 4);
    // Decided by the input size, since the header was laid out before the compressed size was
    // known.
    if (localNeedsZip64(source.size)) {
        patch(entry.localHeaderOffset + format::zip::kLocalFixedLength + source.name.size() + kZip64LocalCompressedAt,
              entry.compressedSize, 8);
    } else {
        assert(entry.compressedSize < format::zip::kZip64Marker);
        patch(entry.localHeaderOffset + format::zip::local::kCompressedSize, entry.compressedSize, 4);
    }
    // Without this the next entry would overwrite the data behind the patched field.
    file_.seek(end);
    buffer_.reset();
}

std::uint64_t ArchiveWriter::finish() {
    const std::uint64_t directoryOffset = position();
    for (std::size_t i = 0; i < written_.size(); ++i) centralHeader(*sources_[i], written_[i], settings_).write(buffer_);
    const std::uint64_t directorySize = position() - directoryOffset;
    const std::uint64_t count = written_.size();
    format::zip::EndHeader end;
    // Clamped, not cut: 70,000 entries give 65,535, where a bare cast would give 4,464.
    end.recordsOnThisDisk = end.totalRecords = static_cast<std::uint16_t>(std::min<std::uint64_t>(count, kCountMarker));
    end.directorySize = static_cast<std::uint32_t>(std::min<std::uint64_t>(directorySize, format::zip::kZip64Marker));
    end.directoryOffset = static_cast<std::uint32_t>(std::min<std::uint64_t>(directoryOffset, format::zip::kZip64Marker));
    // A value equal to its marker needs the Zip64 record too, as it could not be told from the
    // marker: 65,535 entries do, 65,534 do not.
    if (count >= kCountMarker || directorySize >= format::zip::kZip64Marker ||
        directoryOffset >= format::zip::kZip64Marker) {
        format::zip::Zip64EndHeader zip64;
        zip64.versionMadeBy = kVersionMadeBy;
        zip64.versionNeeded = kVersionZip64;
        zip64.recordsOnThisDisk = zip64.totalRecords = count;
        zip64.directorySize = directorySize;
        zip64.directoryOffset = directoryOffset;
        format::zip::Zip64EndLocator locator;
        locator.recordOffset = position();
        zip64.write(buffer_);
        locator.write(buffer_);
    }
    end.write(buffer_);
    buffer_.flush();
    return position();
}

}  // namespace sfx
