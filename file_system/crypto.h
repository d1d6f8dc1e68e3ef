// io::platform cryptography: the few primitives that AES-encrypted Zip
// entries need, from the platform's vetted libraries, never our own code.
// Win32 uses CNG (bcrypt.dll, loaded from the system folder, its providers
// opened once with BCryptOpenAlgorithmProvider); POSIX uses Nettle, linked
// statically.  Neither library has the counter mode that WinZip's AES
// uses (a little-endian counter; CNG has none, Nettle's counts
// big-endian), so AES is offered as single blocks enciphered with one key
// (ECB), and the caller enciphers its own counter blocks.
//
// As in platform.h nothing here throws: a primitive the system cannot give
// comes back as nullptr or false, and the callers raise their own
// exceptions.  Every object that holds a key or a state derived from one
// wipes it when it goes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace io::platform {

inline constexpr std::size_t kAesBlockLength = 16;
inline constexpr std::size_t kSha1Length = 20;

// AES enciphering with one key of 16, 24 or 32 bytes (AES-128, -192, -256).
class AesEncryption {
public:
    virtual ~AesEncryption() = default;
    // Enciphers count whole blocks from in to out (which may be in), each
    // on its own (ECB); false when the system refuses.
    virtual bool encryptBlocks(const std::uint8_t* in, std::uint8_t* out, std::size_t count) = 0;
};

// nullptr for another key length, or when the system has no AES.
std::unique_ptr<AesEncryption> makeAesEncryption(const std::uint8_t* key, std::size_t length);

// HMAC-SHA1 (RFC 2104) of the bytes given, under one key.
class HmacSha1 {
public:
    virtual ~HmacSha1() = default;
    virtual bool update(const std::uint8_t* data, std::size_t length) = 0;
    // The code of everything given; the object serves no further bytes.
    virtual bool finish(std::uint8_t (&code)[kSha1Length]) = 0;
};

std::unique_ptr<HmacSha1> makeHmacSha1(const std::uint8_t* key, std::size_t length);

// PBKDF2 (RFC 8018) with HMAC-SHA1: length bytes of key from the password
// and the salt, in that many iterations.
bool pbkdf2HmacSha1(const std::uint8_t* password, std::size_t passwordLength, const std::uint8_t* salt,
                    std::size_t saltLength, std::uint32_t iterations, std::uint8_t* key, std::size_t length);

// Bytes from the system's random number generator, fit for salts.
bool randomBytes(std::uint8_t* buffer, std::size_t length);

// Zeros length bytes in a way the compiler may not drop as a dead store.
void wipeBytes(void* data, std::size_t length);

}  // namespace io::platform
