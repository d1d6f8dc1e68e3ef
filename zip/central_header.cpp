/*
 * Reads and writes central directory entries, and writes the matching local header from the same
 * fields. writeCommon() emits the run of fields both headers share, and each caller adds its own
 * signature before it and the variable-length bytes after it. The variable lengths are not kept as
 * members: reading uses them once to fill the strings, and writing takes them from the strings'
 * sizes.
 */
#include "zip/central_header.h"

#include "engine/exceptions.h"
#include "zip/little_endian.h"

namespace format::zip {

bool CentralHeader::isValid() const { return signature == kCentralSignature; }

// Format notes: as for the local header, the signature is read and checked
// before any other field, and the lengths of the three variable fields are
// only used to take that many bytes.
void CentralHeader::read(stream::Input& input, bool checkSignature) {
    LittleEndianReader reader(input);
    // The member starts out as the valid signature, so without this a read that delivers nothing
    // could pass the check on the old bytes.
    signature.fill(0xFF);
    reader.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    // With checkSignature false a wrong signature is kept and reading goes on; isValid() then
    // tells the caller.
    if (checkSignature && signature != kCentralSignature)
        throw format::Exception("bad header artfact in format::zip::CentralHeader::read()",
                                "format");
    versionMadeBy = reader.u16();
    versionNeeded = reader.u16();
    flags = reader.u16();
    method = reader.u16();
    modificationTime = reader.u16();
    modificationDate = reader.u16();
    crc32 = reader.u32();
    compressedSize = reader.u32();
    uncompressedSize = reader.u32();
    // The three lengths come together, well before the bytes they count, so they are held until
    // the fixed part has been read.
    std::uint16_t nameLength = reader.u16();
    std::uint16_t extraLength = reader.u16();
    std::uint16_t commentLength = reader.u16();
    diskNumberStart = reader.u16();
    internalAttributes = reader.u16();
    externalAttributes = reader.u32();
    localHeaderOffset = reader.u32();
    // The stored order is name, extra field, comment; each read starts where the one before it
    // ended.
    reader.bytes(fileName, nameLength);
    reader.bytes(extraField, extraLength);
    reader.bytes(comment, commentLength);
}

void CentralHeader::writeCommon(LittleEndianWriter& writer) {
    writer.u16(versionNeeded);
    writer.u16(flags);
    writer.u16(method);
    writer.u16(modificationTime);
    writer.u16(modificationDate);
    writer.u32(crc32);
    writer.u32(compressedSize);
    writer.u32(uncompressedSize);
    // The length goes into 16 bits, and the cast below would cut a larger size: 65,537 would be
    // stored as 1 and a reader would lose its place after the name.
    if (fileName.size() > kLongestVariableField)
        throw format::Exception(
            "file name is too long in format::zip::CentralHeader::writeCommon()", "format");
    writer.u16(static_cast<std::uint16_t>(fileName.size()));
    if (extraField.size() > kLongestVariableField)
        throw format::Exception(
            "extra field is too long in format::zip::CentralHeader::writeCommon()", "format");
    writer.u16(static_cast<std::uint16_t>(extraField.size()));
}

void CentralHeader::write(stream::Output& output) {
    LittleEndianWriter writer(output);
    // Writes the signature the object holds, which after an unchecked read may differ from
    // kCentralSignature.
    writer.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    writer.u16(versionMadeBy);
    writeCommon(writer);
    // Checked here and not in writeCommon(), because the local header has no comment.
    if (comment.size() > kLongestVariableField)
        throw format::Exception("file comment is too long in format::zip::CentralHeader::write()",
                                "format");
    writer.u16(static_cast<std::uint16_t>(comment.size()));
    writer.u16(diskNumberStart);
    writer.u16(internalAttributes);
    writer.u32(externalAttributes);
    writer.u32(localHeaderOffset);
    writer.bytes(fileName);
    writer.bytes(extraField);
    writer.bytes(comment);
}

// Format notes: the local copy carries no version made by, comment, disk
// number, attributes or offset; everything else is the central entry's.
void CentralHeader::writeLocal(stream::Output& output) {
    LittleEndianWriter writer(output);
    // The constant is used because the signature member holds the central header's.
    writer.block(kLocalSignature.data(), static_cast<std::uint32_t>(kLocalSignature.size()));
    writeCommon(writer);
    writer.bytes(fileName);
    writer.bytes(extraField);
}

// Counts the bytes write() produces, not those of writeLocal(): an 8-byte name with no extra field
// or comment gives 46 + 8 = 54.
std::uint32_t CentralHeader::size() const {
    return kCentralFixedLength +
           static_cast<std::uint32_t>(fileName.size() + extraField.size() + comment.size());
}

}  // namespace format::zip
