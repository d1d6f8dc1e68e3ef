// stream::CipherInput: deciphers the bytes of its inner input as they are
// read, so that a decoder reads an encrypted entry as if it were plain.
//
// The cipher's state runs on from byte to byte, so every byte that passes
// (also a skipped one, also one moved by copy) goes through decrypt().
#pragma once

#include "streams/filter_input.h"

namespace algorithm {
class Cipher;
}

namespace stream {

class CipherInput : public FilterInput {
public:
    // Neither the inner input nor the cipher is owned.
    CipherInput(Input* inner, algorithm::Cipher* cipher) : FilterInput(inner), cipher_(cipher) {}

    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override;
    std::uint64_t skip(std::uint64_t count) override;
    // Moves deciphered bytes; the inner input's own copy would hand out
    // the enciphered ones.
    std::uint64_t copy(Output& target, std::uint64_t count) override;

private:
    algorithm::Cipher* cipher_;  // deciphers what the inner input gives
};

}  // namespace stream
