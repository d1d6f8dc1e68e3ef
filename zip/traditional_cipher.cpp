#include "zip/traditional_cipher.h"

#include <vector>

#include "file_system/crypto.h"
#include "file_system/platform.h"

namespace algorithm::zip {

// Format notes: the keys are stirred by the password's bytes in the ANSI
// code page (io::platform::passwordInAnsiCodePage), which are never more
// than its UTF-8 bytes.
void TraditionalCipher::reset() {
    key0_ = kInitialKey0;
    key1_ = kInitialKey1;
    key2_ = kInitialKey2;
    std::vector<char> bytes(password_.size());
    const std::size_t length =
        io::platform::passwordInAnsiCodePage(password_.str(), bytes.data(), bytes.size()).value_or(0);
    for (std::size_t i = 0; i < length; ++i) updateKeys(static_cast<std::uint8_t>(bytes[i]));
    io::platform::wipeBytes(bytes.data(), bytes.size());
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
