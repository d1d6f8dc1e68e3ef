/*
 * Derives an entry's AES key, HMAC key and password verifier in one PBKDF2 run, then encrypts or
 * decrypts its data in place while a running HMAC takes in the encrypted bytes. Data may come in
 * pieces of any length, because the key stream position, the block counter and the HMAC state
 * carry over between calls. The authentication code is asked for after the last piece.
 */
#include "zip/aes_cipher.h"

#include <algorithm>
#include <vector>

#include "engine/exceptions.h"

namespace algorithm::zip {

namespace {

[[noreturn]] void systemFailed() {
    throw algorithm::Exception("the system's AES cryptography failed in algorithm::zip::AesCipher", "algorithm");
}

}  // namespace

// Format notes: PBKDF2 gives the AES key, then the HMAC key, then the
// 2-byte verifier, in one derivation of 2 * key length + 2 bytes.
AesCipher::AesCipher(const morva5::WipedString& password, const std::uint8_t* salt, std::uint8_t strength) {
    const std::size_t keyLength = format::zip::aesKeyLength(strength);
    // For strength 3 the key length is 32, so this holds 66 bytes: 0-31 the AES key, 32-63 the
    // HMAC key, 64-65 the verifier.
    std::vector<std::uint8_t> derived(2 * keyLength + format::zip::kAesVerifierLength);
    const bool madeKeys = io::platform::pbkdf2HmacSha1(
        reinterpret_cast<const std::uint8_t*>(password.c_str()), password.size(), salt, format::zip::aesSaltLength(strength),
        format::zip::kAesIterations, derived.data(), derived.size());
    if (madeKeys) {
        aes_ = io::platform::makeAesEncryption(derived.data(), keyLength);
        hmac_ = io::platform::makeHmacSha1(derived.data() + keyLength, keyLength);
        std::copy_n(derived.data() + 2 * keyLength, verifier_.size(), verifier_.begin());
    }
    // Wiped before the check below, so that the throw does not leave the derived keys in freed
    // memory.
    io::platform::wipeBytes(derived.data(), derived.size());
    if (!aes_ || !hmac_) systemFailed();
}

AesCipher::~AesCipher() {
    io::platform::wipeBytes(stream_.data(), stream_.size());
    io::platform::wipeBytes(verifier_.data(), verifier_.size());
}

void AesCipher::encrypt(std::uint8_t* data, std::uint32_t length) {
    applyKeyStream(data, length);
    authenticate(data, length);
}

void AesCipher::decrypt(std::uint8_t* data, std::uint32_t length) {
    // The HMAC must see the bytes first, since the XOR overwrites them in place; encrypt() has the
    // opposite order for the same reason.
    authenticate(data, length);
    applyKeyStream(data, length);
}

AesCipher::Code AesCipher::authenticationCode() {
    std::uint8_t full[io::platform::kSha1Length];
    if (!hmac_->finish(full)) systemFailed();
    Code code;
    // Only the first 10 bytes of the HMAC are kept, the length the format stores.
    std::copy_n(full, code.size(), code.begin());
    return code;
}

void AesCipher::authenticate(const std::uint8_t* data, std::uint32_t length) {
    if (!hmac_->update(data, length)) systemFailed();
    processed_ += length;
}

void AesCipher::applyKeyStream(std::uint8_t* data, std::uint32_t length) {
    while (length > 0) {
        // streamUsed_ starts at kStreamLength, so the first byte triggers the first batch. With 4
        // bytes of a batch left, a call for 10 takes those 4, makes a new batch and takes 6 from
        // it.
        if (streamUsed_ == kStreamLength) makeKeyStream();
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(length, kStreamLength - streamUsed_));
        const std::uint8_t* key = stream_.data() + streamUsed_;
        for (std::uint32_t i = 0; i < piece; ++i) data[i] ^= key[i];
        streamUsed_ += piece;
        data += piece;
        length -= piece;
    }
}

// Format notes: each counter block is the block's number, from 1, as a
// little-endian integer in its first 8 bytes, the other 8 zero; its AES
// encryption is the block's key stream.
void AesCipher::makeKeyStream() {
    // Clears the previous batch's key stream, as the upper half of each counter block must be
    // zero.
    std::fill(stream_.begin(), stream_.end(), std::uint8_t{0});
    for (std::size_t block = 0; block < kStreamBlocks; ++block) {
        const std::uint64_t counter = ++counter_;
        std::uint8_t* bytes = stream_.data() + block * io::platform::kAesBlockLength;
        // Counter 258 gives the bytes 02 01 00 00 00 00 00 00.
        for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(counter >> (8 * i));
    }
    if (!aes_->encryptBlocks(stream_.data(), stream_.data(), kStreamBlocks)) systemFailed();
    streamUsed_ = 0;
}

}  // namespace algorithm::zip
