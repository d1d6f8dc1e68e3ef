// algorithm::Cipher: an algorithm with a direction.  A cipher enciphers or
// deciphers bytes in place; the undirected process() is refused so that no
// caller can apply a cipher without saying which way.
#pragma once

#include "zip/algorithm.h"

namespace algorithm {

class Cipher : public Algorithm {
public:
    void reset() override {}
    // Always throws algorithm::Exception: use encrypt() or decrypt().
    void process(std::uint8_t* data, std::uint32_t length) override;
    void finish() override {}
    // Enciphers length bytes in place.
    virtual void encrypt(std::uint8_t* data, std::uint32_t length) {
        (void)data;
        (void)length;
    }
    // Deciphers length bytes in place.
    virtual void decrypt(std::uint8_t* data, std::uint32_t length) {
        (void)data;
        (void)length;
    }
};

}  // namespace algorithm
