#include "zip/encryption_header.h"

#include "engine/exceptions.h"
#include "zip/cipher_input.h"
#include "zip/cipher_output.h"
#include "zip/little_endian.h"
#include "zip/random_generator.h"
#include "zip/tick_source.h"

namespace format::zip {

bool EncryptionHeader::isValid() const {
    return !hasCheckByte_ || header_[kCheckByteIndex] == checkByte_;
}

// Format notes: the header is deciphered byte for byte like the data that
// follows, so the keys end where the data starts.  An input that ends inside
// the header leaves the missing bytes as the complement of the check byte:
// the check then fails, and a cut-off header is never taken for a good one.
void EncryptionHeader::read(stream::Input& input, bool checkSignature) {
    header_.fill(static_cast<std::uint8_t>(~checkByte_));
    stream::CipherInput deciphering(&input, cipher_);
    LittleEndianReader(deciphering).block(header_.data(), kEncryptionHeaderLength);
    if (checkSignature && !isValid())
        throw format::Exception("bad password in format::zip::EncryptionHeader::read()", "format");
}

// Format notes: the random bytes only need to differ between archives so
// that equal plain data does not give equal enciphered data; the generator
// is seeded with the tick count as it stands, unscrambled.
void EncryptionHeader::write(stream::Output& output) {
    algorithm::RandomGenerator random(algorithm::TickSource().raw());
    for (std::uint32_t i = 0; i < kCheckByteIndex; ++i)
        header_[i] = static_cast<std::uint8_t>(random.nextInt());
    if (!hasCheckByte_)
        throw format::Exception(
            "must have an expect value in format::zip::EncryptionHeader::write()", "format");
    header_[kCheckByteIndex] = checkByte_;
    stream::CipherOutput enciphering(&output, cipher_);
    enciphering.write(header_.data(), kEncryptionHeaderLength);
}

}  // namespace format::zip
