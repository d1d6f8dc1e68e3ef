// stream::CipherOutput: enciphers what is written before its inner output
// receives it.  The caller's data is never changed.
#pragma once

#include "streams/filter_output.h"

namespace algorithm {
class Cipher;
}

namespace stream {

class CipherOutput : public FilterOutput {
public:
    // Neither the inner output nor the cipher is owned.
    CipherOutput(Output* inner, algorithm::Cipher* cipher)
        : FilterOutput(inner), cipher_(cipher) {}

    void write(const std::uint8_t* data, std::uint32_t length) override;
    void write(std::uint8_t byte) override;
    void fill(std::uint64_t count, std::uint8_t value) override;
    // Copying and growing also write bytes, so they are enciphered too.
    std::uint64_t copy(Input& source, std::uint64_t count) override;
    void resize(std::uint64_t newSize) override;

private:
    algorithm::Cipher* cipher_;  // enciphers what reaches the inner output
};

}  // namespace stream
