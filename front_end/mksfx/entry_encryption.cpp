/*
 * Holds one salt and the cipher keyed with it, and gives out an encrypted entry in parts: header()
 * can be had at once, encrypt() takes the data in order, and code() closes it. encryptWhole() runs
 * that sequence over a single buffer.
 */
#include "front_end/mksfx/entry_encryption.h"

#include "file_system/crypto.h"
#include "front_end/mksfx/builder_failure.h"

namespace sfx {

// The salt gets its full length here because randomBytes fills exactly salt_.size() bytes, and the
// cipher's keys depend on them.
EntryEncryption::EntryEncryption(const morva5::WipedString& password) : salt_(format::zip::aesSaltLength(kEncryptionStrength)) {
    if (!io::platform::randomBytes(salt_.data(), salt_.size()))
        fail("the system's random number generator gives no salt");
    cipher_ = std::make_unique<algorithm::zip::AesCipher>(password, salt_.data(), kEncryptionStrength);
}

std::vector<std::uint8_t> EntryEncryption::header() const {
    std::vector<std::uint8_t> bytes = salt_;
    bytes.insert(bytes.end(), cipher_->verifier().begin(), cipher_->verifier().end());
    return bytes;
}

void EntryEncryption::encrypt(std::uint8_t* data, std::uint64_t length) {
    while (length > 0) {
        // The cipher takes a 32-bit length, so 2.5 GiB goes as steps of 1, 1 and 0.5 GiB; zero
        // length makes no call.
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(length, 1u << 30));
        cipher_->encrypt(data, step);
        data += step;
        length -= step;
    }
}

std::vector<std::uint8_t> EntryEncryption::code() {
    const algorithm::zip::AesCipher::Code code = cipher_->authenticationCode();
    return {code.begin(), code.end()};
}

// data is taken by value since it is enciphered in place; 100 bytes come back as 16 + 2 + 100 + 10
// = 128.
std::vector<std::uint8_t> EntryEncryption::encryptWhole(const morva5::WipedString& password,
                                                        std::vector<std::uint8_t> data) {
    EntryEncryption encryption(password);
    encryption.encrypt(data.data(), data.size());
    std::vector<std::uint8_t> whole = encryption.header();
    whole.reserve(whole.size() + data.size() + format::zip::kAesCodeLength);
    whole.insert(whole.end(), data.begin(), data.end());
    const std::vector<std::uint8_t> code = encryption.code();
    whole.insert(whole.end(), code.begin(), code.end());
    return whole;
}

}  // namespace sfx
