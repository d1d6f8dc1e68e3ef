// An in-memory output that also records the length of every block write,
// to check how a decoder or a buffer hands out its bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "support/memory_streams.h"

namespace test {

class WriteLogOutput : public test::MemoryOutput {
public:
    using test::MemoryOutput::write;
    void write(const std::uint8_t* data, std::uint32_t length) override {
        writes.push_back(length);
        test::MemoryOutput::write(data, length);
    }

    std::vector<std::uint32_t> writes;  // lengths of the block writes, in order
};

}  // namespace test
