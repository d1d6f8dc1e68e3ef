/*
 * Reads, writes and checks the local header, and holds the rules on methods and versions that
 * isValid() applies. read() and write() go through the fields in their disk order, so the two
 * sequences must stay in step. The string lengths are not stored as members: read() uses them to
 * size the strings, and write() and size() take them from the strings again.
 */
#include "zip/local_header.h"

#include "engine/exceptions.h"
#include "zip/little_endian.h"

namespace format::zip {

bool isVersionHandled(std::uint16_t versionNeeded, std::uint16_t method) {
    // The low byte alone counts: 0x0314 gives 0x14, which is 20, or version 2.0.
    const std::uint16_t version = versionNeeded & 0xFF;
    // With AES anything up to 51 passes; with deflate 46 is already refused.
    return version <= kHighestVersionNeeded || (method == kMethodAes && version <= kAesVersionNeeded);
}

// Method 7 fails here although isValid() lets it through, so a valid header does not yet mean
// decodable data. Method 99 fails too, being above 9.
bool isMethodDecoded(std::uint16_t method) { return method <= kMethodDeflate64 && method != kMethodTokenized; }

bool LocalHeader::isValid() const {
    return signature == kLocalSignature && (method <= kMethodDeflate64 || method == kMethodAes) &&
           isVersionHandled(versionNeeded, method);
}

const char* methodName(std::uint16_t method) {
    switch (method) {
    case kMethodStored: return "stored";
    case kMethodShrunk: return "shrunk";
    case kMethodReducedFirst: case kMethodReducedFirst + 1: case kMethodReducedFirst + 2:
    case kMethodReducedLast: return "reduced";
    case kMethodImploded: return "imploded";
    case kMethodTokenized: return "tokenized";
    case kMethodDeflated: return "deflated";
    case kMethodDeflate64: return "deflate64";
    case 10: return "PKWARE DCL imploded";
    case 12: return "bzip2";
    case 14: return "LZMA";
    case 16: return "IBM z/OS CMPSC";
    case 18: return "IBM TERSE";
    case 19: return "IBM LZ77 z";
    case 20: case 93: return "Zstandard";
    case 94: return "MP3";
    case 95: return "XZ";
    case 96: return "JPEG";
    case 97: return "WavPack";
    case 98: return "PPMd";
    case kMethodAes: return "AES";
    default: return "unknown";
    }
}

// Format notes: the signature comes with one block read so that a caller
// probing the wrong place learns it before any other field is touched; with
// checkSignature a mismatch leaves the other fields as they were.  The
// variable fields' lengths are not kept: they are the strings' lengths.
void LocalHeader::read(stream::Input& input, bool checkSignature) {
    LittleEndianReader reader(input);
    // The block read may stop short at the input's end. The filler then keeps old signature bytes
    // from passing for new ones: an input that ends after 50 4B leaves 50 4B FF FF, which does not
    // match.
    signature.fill(0xFF);
    reader.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    if (checkSignature && signature != kLocalSignature)
        throw format::Exception("bad header artfact in format::zip::LocalHeader::read()", "format");
    versionNeeded = reader.u16();
    flags = reader.u16();
    method = reader.u16();
    modificationTime = reader.u16();
    modificationDate = reader.u16();
    crc32 = reader.u32();
    compressedSize = reader.u32();
    uncompressedSize = reader.u32();
    // Both lengths stand in front of both strings on disk, so they are read before either string.
    std::uint16_t nameLength = reader.u16();
    std::uint16_t extraLength = reader.u16();
    reader.bytes(fileName, nameLength);
    reader.bytes(extraField, extraLength);
}

void LocalHeader::write(stream::Output& output) {
    LittleEndianWriter writer(output);
    writer.block(signature.data(), static_cast<std::uint32_t>(signature.size()));
    writer.u16(versionNeeded);
    writer.u16(flags);
    writer.u16(method);
    writer.u16(modificationTime);
    writer.u16(modificationDate);
    writer.u32(crc32);
    writer.u32(compressedSize);
    writer.u32(uncompressedSize);
    // Checked before the cast to 16 bits, which would turn a length of 65,536 into 0. The 26 bytes
    // before this field have already gone to the output when this throws.
    if (fileName.size() > kLongestVariableField)
        throw format::Exception("file name is too long in format::zip::LocalHeader::write()",
                                "format");
    writer.u16(static_cast<std::uint16_t>(fileName.size()));
    if (extraField.size() > kLongestVariableField)
        throw format::Exception("extra data is too long in format::zip::LocalHeader::write()",
                                "format");
    writer.u16(static_cast<std::uint16_t>(extraField.size()));
    writer.bytes(fileName);
    writer.bytes(extraField);
}

std::uint32_t LocalHeader::size() const {
    return kLocalFixedLength + static_cast<std::uint32_t>(fileName.size() + extraField.size());
}

}  // namespace format::zip
