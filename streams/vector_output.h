// stream::VectorOutput: an output that appends what is written to a byte
// vector in memory (an entry decoded ahead of its file).
#pragma once

#include <cstdint>
#include <vector>

#include "streams/output.h"

namespace stream {

class VectorOutput : public Output {
public:
    // The vector is borrowed and must outlive the output.
    explicit VectorOutput(std::vector<std::uint8_t>* bytes) : bytes_(bytes) {}

    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (data != nullptr) bytes_->insert(bytes_->end(), data, data + length);
    }
    void write(std::uint8_t byte) override { bytes_->push_back(byte); }
    std::uint64_t tell() override { return bytes_->size(); }

private:
    std::vector<std::uint8_t>* bytes_;  // what has been written; not owned
};

}  // namespace stream
