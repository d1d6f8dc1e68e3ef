#include "zip/traditional_cipher.h"

namespace algorithm::zip {

void TraditionalCipher::reset() {
    key0_ = kInitialKey0;
    key1_ = kInitialKey1;
    key2_ = kInitialKey2;
    for (char c : password_.str()) updateKeys(static_cast<std::uint8_t>(c));
}

void TraditionalCipher::encrypt(std::uint8_t* data, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t key = streamByte();
        updateKeys(data[i]);
        data[i] ^= key;
    }
}

void TraditionalCipher::decrypt(std::uint8_t* data, std::uint32_t length) {
    for (std::uint32_t i = 0; i < length; ++i) {
        std::uint8_t plain = data[i] ^ streamByte();
        updateKeys(plain);
        data[i] = plain;
    }
}

}  // namespace algorithm::zip
