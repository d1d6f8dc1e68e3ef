#include "zip/aes_entry.h"

#include <array>

#include "engine/exceptions.h"
#include "streams/entry_decoder.h"
#include "streams/input.h"
#include "zip/aes_cipher.h"
#include "zip/cipher_input.h"
#include "zip/little_endian.h"

namespace format::zip {

namespace {

constexpr std::uint32_t kLongestSalt = 16;

// Compares in a time that does not depend on where the bytes differ, so
// that no one learns a code byte by byte from how fast it is refused.
bool sameInConstantTime(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
    volatile std::uint8_t difference = 0;
    for (std::size_t i = 0; i < length; ++i) difference = difference | (a[i] ^ b[i]);
    return difference == 0;
}

// Passes the encrypted bytes the decoder left (after its stream's end, or
// after a failure) through the cipher, so that the code covers them all.
void passRest(stream::Input& input, algorithm::zip::AesCipher& cipher, std::uint64_t dataLength) {
    std::uint8_t scratch[4096];
    while (cipher.processed() < dataLength) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(dataLength - cipher.processed(), sizeof scratch));
        if (LittleEndianReader(input).block(scratch, want) != want) {
            throw vellox5::exception::BadData("unexpected end of AES data in zip reader; data is invalid");
        }
        cipher.decrypt(scratch, want);
    }
}

bool authentic(stream::Input& input, algorithm::zip::AesCipher& cipher, std::uint64_t dataLength) {
    passRest(input, cipher, dataLength);
    std::array<std::uint8_t, kAesCodeLength> stored{};
    if (LittleEndianReader(input).block(stored.data(), kAesCodeLength) != kAesCodeLength) return false;
    const algorithm::zip::AesCipher::Code computed = cipher.authenticationCode();
    return sameInConstantTime(stored.data(), computed.data(), kAesCodeLength);
}

[[noreturn]] void authenticationFailed() {
    throw vellox5::exception::BadData("authentication failed in zip reader; data is invalid");
}

}  // namespace

// Format notes: the code is of the encrypted data as stored, so it is
// checked whatever the decoder made of the data: when the decoder fails on
// data the code does not vouch for, the code's failure is the one told.
// A cancellation or a failure of the output is no verdict on the data and
// passes as it is.
void decodeAesEntry(stream::Input& input, stream::Output& output, EntryDecoder& decoder, const AesField& field,
                    std::uint64_t compressedSize, const morva5::WipedString& password) {
    std::array<std::uint8_t, kLongestSalt + kAesVerifierLength> header{};
    const std::uint32_t headerLength = field.saltLength() + kAesVerifierLength;
    if (LittleEndianReader(input).block(header.data(), headerLength) != headerLength) {
        throw vellox5::exception::BadData("unexpected end of AES data in zip reader; data is invalid");
    }
    algorithm::zip::AesCipher cipher(password, header.data(), field.strength);
    const std::uint8_t* stored = header.data() + field.saltLength();
    if (stored[0] != cipher.verifier()[0] || stored[1] != cipher.verifier()[1]) {
        throw format::Exception("bad password in format::zip::decodeAesEntry()", "format");
    }
    const std::uint64_t dataLength = compressedSize - field.overhead();
    decoder.setInputSize(dataLength);
    stream::CipherInput deciphering(&input, &cipher);
    try {
        decoder.decode(deciphering, output);
    } catch (const algorithm::Exception&) {
        if (!authentic(input, cipher, dataLength)) authenticationFailed();
        throw;
    } catch (const vellox5::exception::BadData&) {
        if (!authentic(input, cipher, dataLength)) authenticationFailed();
        throw;
    }
    if (!authentic(input, cipher, dataLength)) authenticationFailed();
}

}  // namespace format::zip
