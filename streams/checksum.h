// algorithm::Checksum: a running checksum over bytes fed to it.
//
// The register is read directly by the user through value(); reset()
// restores the initial value given at construction.
#pragma once

#include <cstdint>

namespace algorithm {

class Checksum {
public:
    explicit Checksum(std::uint32_t initial) : initial_(initial), value_(initial) {}
    virtual ~Checksum() = default;

    virtual void reset() { value_ = initial_; }
    virtual void update(const std::uint8_t* data, std::uint32_t length) = 0;
    virtual void update(std::uint8_t byte) = 0;
    virtual void finish() {}

    std::uint32_t value() const { return value_; }

protected:
    std::uint32_t initial_;  // what reset() restores
    std::uint32_t value_;    // the running register
};

}  // namespace algorithm
