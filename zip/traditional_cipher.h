// algorithm::zip::TraditionalCipher: the traditional PKWARE encryption of
// Zip entries (APPNOTE 6.1), a stream cipher over three 32-bit keys that
// start from fixed values and are stirred by the password, then by every
// plain byte that passes.
//
// One cipher serves one entry: reset() after the password is given, then
// the 12 header bytes, then the entry's data, the keys running on from one
// byte to the next.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "engine/wiped_string.h"
#include "streams/crc32.h"
#include "zip/cipher.h"

namespace algorithm::zip {

class TraditionalCipher : public Cipher {
public:
    // The keys before the password is stirred in (APPNOTE 6.1.5).
    static constexpr std::uint32_t kInitialKey0 = 0x12345678;
    static constexpr std::uint32_t kInitialKey1 = 0x23456789;
    static constexpr std::uint32_t kInitialKey2 = 0x34567890;
    // The multiplier of key 1's linear congruential step.
    static constexpr std::uint32_t kKey1Multiplier = 134775813;

    TraditionalCipher() = default;
    // The cipher keeps its own copy of the password, wiped on release.
    explicit TraditionalCipher(const morva5::WipedString& password) : password_(password) {}
    TraditionalCipher(const TraditionalCipher&) = default;
    TraditionalCipher& operator=(const TraditionalCipher&) = default;
    // The keys tell the password's key state as well as the password does:
    // they are zeroed when the cipher, which serves one entry, goes.
    ~TraditionalCipher() override { forgetKeys(); }

    void setPassword(const morva5::WipedString& password) { password_ = password; }
    // Derives the keys from the password.
    void reset() override;
    void encrypt(std::uint8_t* data, std::uint32_t length) override;
    void decrypt(std::uint8_t* data, std::uint32_t length) override;

    std::array<std::uint32_t, 3> keys() const { return {key0_, key1_, key2_}; }

private:
    // Stirs one plain byte into the keys (APPNOTE 6.1.5); inline, with the
    // shared CRC-32 table, since it runs for every byte of an entry.
    void updateKeys(std::uint8_t plain) {
        key0_ = Crc32::step(key0_, plain);
        key1_ = (key1_ + (key0_ & 0xFF)) * kKey1Multiplier + 1;
        key2_ = Crc32::step(key2_, static_cast<std::uint8_t>(key1_ >> 24));
    }
    // Zeros the keys through volatile stores, which the compiler may not
    // drop as dead writes to an object about to end.
    void forgetKeys() {
        for (std::uint32_t* key : {&key0_, &key1_, &key2_}) *static_cast<volatile std::uint32_t*>(key) = 0;
    }
    // The next byte of the key stream.
    std::uint8_t streamByte() const {
        std::uint32_t t = (key2_ & 0xFFFF) | 2;
        return static_cast<std::uint8_t>((t * (t ^ 1)) >> 8);
    }
    morva5::WipedString password_;  // this cipher's copy; wiped when released
    std::uint32_t key0_ = kInitialKey0;
    std::uint32_t key1_ = kInitialKey1;
    std::uint32_t key2_ = kInitialKey2;
};

}  // namespace algorithm::zip
