// The POSIX side of the cryptography: Nettle, linked statically.  Debian's
// build of it picks AES-NI and the SHA instructions at run time where the
// processor has them.
#include "file_system/crypto.h"

#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

namespace io::platform {

namespace {

// The key length given at construction picks one union member, and encryptBlocks switches on the
// same length_, so a call reads only the schedule that was set up.
class NettleAes : public AesEncryption {
public:
    NettleAes(const std::uint8_t* key, std::size_t length) : length_(length) {
        switch (length) {
        case 16: aes128_set_encrypt_key(&context_.aes128, key); break;
        case 24: aes192_set_encrypt_key(&context_.aes192, key); break;
        // Takes every length other than 16 and 24 as 32 and reads that many key bytes;
        // makeAesEncryption lets no other length get here.
        default: aes256_set_encrypt_key(&context_.aes256, key); break;
        }
    }
    // Clears the whole union, whichever schedule it holds.
    ~NettleAes() override { wipeBytes(&context_, sizeof context_); }

    bool encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) override {
        // Nettle counts bytes, in whole blocks: a count of 3 becomes 48.
        const std::size_t bytes = count * kAesBlockLength;
        switch (length_) {
        case 16: aes128_encrypt(&context_.aes128, bytes, out, in); break;
        case 24: aes192_encrypt(&context_.aes192, bytes, out, in); break;
        default: aes256_encrypt(&context_.aes256, bytes, out, in); break;
        }
        return true;
    }

private:
    // The key schedule of the key's length.
    union {
        aes128_ctx aes128;
        aes192_ctx aes192;
        aes256_ctx aes256;
    } context_;
    std::size_t length_;  // of the key: 16, 24 or 32
};

class NettleHmacSha1 : public HmacSha1 {
public:
    NettleHmacSha1(const std::uint8_t* key, std::size_t length) { hmac_sha1_set_key(&context_, length, key); }
    ~NettleHmacSha1() override { wipeBytes(&context_, sizeof context_); }

    bool update(const std::uint8_t* data, std::size_t length) override {
        hmac_sha1_update(&context_, length, data);
        return true;
    }
    bool finish(std::uint8_t (&code)[kSha1Length]) override {
        // Writing the code also puts the context back to its keyed start, so a following update
        // begins a new message under the same key.
        hmac_sha1_digest(&context_, kSha1Length, code);
        return true;
    }

private:
    hmac_sha1_ctx context_;  // the inner and outer states, keyed
};

}  // namespace

std::unique_ptr<AesEncryption> makeAesEncryption(const std::uint8_t* key, std::size_t length) {
    // The default branches in NettleAes rely on this check.
    if (length != 16 && length != 24 && length != 32) return nullptr;
    return std::make_unique<NettleAes>(key, length);
}

std::unique_ptr<HmacSha1> makeHmacSha1(const std::uint8_t* key, std::size_t length) {
    return std::make_unique<NettleHmacSha1>(key, length);
}

bool pbkdf2HmacSha1(const std::uint8_t* password, std::size_t passwordLength, const std::uint8_t* salt,
                    std::size_t saltLength, std::uint32_t iterations, std::uint8_t* key, std::size_t length) {
    // PBKDF2 is defined for one iteration or more, so zero is refused before Nettle sees it.
    if (iterations == 0) return false;
    pbkdf2_hmac_sha1(passwordLength, password, iterations, saltLength, salt, length, key);
    return true;
}

bool randomBytes(std::uint8_t* buffer, std::size_t length) {
    // getrandom may give less than asked: if 600 bytes are wanted and 256 come, the next round
    // asks for the other 344 behind them.
    while (length > 0) {
        const ssize_t got = getrandom(buffer, length, 0);
        if (got < 0) {
            // Interrupted before any byte came, so buffer and length still stand for the same
            // request.
            if (errno == EINTR) continue;
            return false;
        }
        buffer += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// Uses explicit_bzero because the compiler may drop a plain memset on memory that is not read
// again, as in the destructors above.
void wipeBytes(void* data, std::size_t length) {
    // An empty buffer may have no storage at all.
    if (length != 0) explicit_bzero(data, length);
}

}  // namespace io::platform
