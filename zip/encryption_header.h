// format::zip::EncryptionHeader: the 12 bytes in front of the data of an
// entry with traditional PKWARE encryption (APPNOTE 6.1.3).
//
// The header is enciphered with the entry's cipher, so reading it also
// advances the cipher's keys to where the entry's data begins.  Its first
// 11 plain bytes are random; the last one is a check byte that tells a
// wrong password apart with probability 255/256: the high byte of the
// entry's CRC-32, or of its DOS time when general purpose bit 3 is set
// (the CRC is not known when such a header is written).
#pragma once

#include <array>
#include <cstdint>

#include "zip/header.h"

namespace algorithm {
class Cipher;
}

namespace format::zip {

inline constexpr std::uint32_t kEncryptionHeaderLength = 12;
// Index of the check byte among the header's bytes.
inline constexpr std::uint32_t kCheckByteIndex = kEncryptionHeaderLength - 1;

class EncryptionHeader : public Header {
public:
    // The cipher is not owned.
    explicit EncryptionHeader(algorithm::Cipher* cipher) : cipher_(cipher) {}

    // Sets the value the header's last plain byte must have.
    void setCheckByte(std::uint8_t value) {
        hasCheckByte_ = true;
        checkByte_ = value;
    }
    std::uint8_t checkByte() const { return checkByte_; }
    // The plain header bytes, after read() or write().
    const std::array<std::uint8_t, kEncryptionHeaderLength>& bytes() const { return header_; }

    // True without a check byte; otherwise whether the last byte matches.
    bool isValid() const override;
    // Reads and deciphers the 12 bytes; with checkSignature a mismatching
    // check byte throws "bad password ...".
    void read(stream::Input& input, bool checkSignature) override;
    // Writes 11 random bytes and the check byte, enciphered.
    void write(stream::Output& output) override;
    std::uint32_t size() const override { return kEncryptionHeaderLength; }

private:
    bool hasCheckByte_ = false;
    std::uint8_t checkByte_ = 0;   // the value header_[11] must have
    algorithm::Cipher* cipher_;    // reads and writes go through it
    std::array<std::uint8_t, kEncryptionHeaderLength> header_{};  // the plain bytes
};

}  // namespace format::zip
