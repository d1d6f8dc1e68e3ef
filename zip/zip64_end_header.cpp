/*
 * Reads and writes the two Zip64 records field by field, so the order of the calls is the file
 * layout, and read() and write() must change together. Both readers take the signature first and,
 * when asked, throw on a mismatch before touching the other fields. Nothing is computed or
 * cross-checked here: counts, sizes and offsets pass through as they stand.
 */
#include "zip/zip64_end_header.h"

#include "engine/exceptions.h"
#include "zip/little_endian.h"

namespace format::zip {

bool Zip64EndHeader::isValid() const { return signature == kZip64EndSignature; }

void Zip64EndHeader::read(stream::Input& input, bool checkSignature) {
    LittleEndianReader reader(input);
    // Bytes that a short read leaves unfilled stay 0xFF and match no signature, so the member's
    // valid default cannot pass for one read.
    signature.fill(0xFF);
    reader.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    if (checkSignature && signature != kZip64EndSignature)
        throw format::Exception("bad header artfact in format::zip::Zip64EndHeader::read()", "format");
    // Stored but not used to skip extensible data: reading stops 56 bytes into the record.
    recordSize = reader.u64();
    versionMadeBy = reader.u16();
    versionNeeded = reader.u16();
    thisDisk = reader.u32();
    directoryDisk = reader.u32();
    recordsOnThisDisk = reader.u64();
    totalRecords = reader.u64();
    directorySize = reader.u64();
    directoryOffset = reader.u64();
}

void Zip64EndHeader::write(stream::Output& output) {
    LittleEndianWriter writer(output);
    writer.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    writer.u64(recordSize);
    writer.u16(versionMadeBy);
    writer.u16(versionNeeded);
    writer.u32(thisDisk);
    writer.u32(directoryDisk);
    writer.u64(recordsOnThisDisk);
    writer.u64(totalRecords);
    writer.u64(directorySize);
    writer.u64(directoryOffset);
}

bool Zip64EndLocator::isValid() const { return signature == kZip64LocatorSignature; }

void Zip64EndLocator::read(stream::Input& input, bool checkSignature) {
    LittleEndianReader reader(input);
    signature.fill(0xFF);
    reader.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    if (checkSignature && signature != kZip64LocatorSignature)
        throw format::Exception("bad header artfact in format::zip::Zip64EndLocator::read()", "format");
    recordDisk = reader.u32();
    recordOffset = reader.u64();
    totalDisks = reader.u32();
}

void Zip64EndLocator::write(stream::Output& output) {
    LittleEndianWriter writer(output);
    writer.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    // With the signature, 4 + 4 + 8 + 4 bytes make kZip64LocatorLength, 20.
    writer.u32(recordDisk);
    writer.u64(recordOffset);
    writer.u32(totalDisks);
}

}  // namespace format::zip
