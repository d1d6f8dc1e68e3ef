/*
 * Finds the AES extra field of an entry, unpacks it, and decides whether the entry can be
 * extracted. Parsing never refuses a short field; it records the length and leaves the verdict to
 * checkAesEntry(), which throws BadData for broken data and UnsupportedMethod for values this
 * reader does not handle.
 */
#include "zip/aes_field.h"

#include <string_view>

#include "engine/exceptions.h"
#include "zip/extra_field.h"
#include "zip/little_endian.h"
#include "zip/local_header.h"

namespace format::zip {

namespace {

[[noreturn]] void badData(const std::string& what) {
    throw vellox5::exception::BadData(what + " in zip reader; data is invalid");
}

[[noreturn]] void unsupported(const std::string& what) {
    throw vellox5::exception::UnsupportedMethod("unsupported " + what + " in zip reader");
}

}  // namespace

// Strength 3 gives 64 + 192, so "AES-256".
std::string AesField::name() const { return "AES-" + std::to_string(64 + 64 * strength); }

std::optional<AesField> findAesField(const std::string& extraField) {
    const std::optional<std::string_view> block = findExtraBlock(extraField, kAesTag);
    if (!block) return std::nullopt;
    AesField field;
    // Set even when the block is too short to unpack, so that a short field can be told from a
    // missing one.
    field.length = static_cast<std::uint32_t>(block->size());
    if (block->size() >= kAesFieldLength) {
        field.vendorVersion = u16At(*block, 0);
        field.vendorId = u16At(*block, 2);
        field.strength = static_cast<std::uint8_t>((*block)[4]);
        field.method = u16At(*block, 5);
    }
    return field;
}

// Format notes: a field longer than 7 bytes is read for its first 7, as
// the field's size tells where the next one starts.
void checkAesEntry(const std::optional<AesField>& field, std::uint64_t compressedSize) {
    // The order matters: presence is settled before the field is dereferenced, and length before
    // its values are trusted, as a short field leaves them 0.
    if (!field) badData("AES entry without its 0x9901 extra field");
    if (field->length < kAesFieldLength) badData("AES extra field shorter than 7 bytes");
    if (field->vendorId != kAesVendorId) badData("AES extra field of another vendor than AE");
    if (field->vendorVersion != kAesVersion1 && field->vendorVersion != kAesVersion2)
        unsupported("AES vendor version " + std::to_string(field->vendorVersion));
    // Must precede the size check, since overhead() is computed from the strength.
    if (field->strength < kAesStrength128 || field->strength > kAesStrength256)
        unsupported("AES strength " + std::to_string(field->strength));
    if (!isMethodDecoded(field->method)) {
        unsupported("compression method " + std::to_string(field->method) + " (" + methodName(field->method) +
                    ") under AES");
    }
    // For strength 3 the overhead is 16 + 2 + 10 = 28 bytes. A size of exactly 28 passes and means
    // no encrypted data; anything less would make the subtraction in decodeAesEntry() wrap around.
    if (compressedSize < field->overhead()) badData("AES entry shorter than its salt, verifier and code");
}

}  // namespace format::zip
