// Feeds arbitrary bytes to each decompressor.  The first byte picks the
// method and its options, the next two the output size asked of the
// partial transforms; the rest is the compressed data.  Every outcome must
// be a normal end or an algorithm::Exception.
#include <cstdint>
#include <memory>

#include "decompressors/deflate_decompressor.h"
#include "decompressors/implode_decompressor.h"
#include "decompressors/reduce_decompressor.h"
#include "decompressors/shrink_decompressor.h"
#include "engine/exceptions.h"
#include "streams/input.h"
#include "streams/output.h"

namespace {

class BytesInput : public stream::Input {
public:
    BytesInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    using stream::Input::read;
    std::int32_t read() override { return position_ < size_ ? data_[position_++] : -1; }
    std::uint64_t tell() override { return position_; }
    std::uint64_t size() override { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Counts what it is given and keeps nothing.
class NullOutput : public stream::Output {
public:
    using stream::Output::write;
    void write(const std::uint8_t*, std::uint32_t length) override { written_ += length; }
    void write(std::uint8_t) override { ++written_; }
    std::uint64_t tell() override { return written_; }

private:
    std::uint64_t written_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const unsigned choice = data[0] % 11;
    const std::uint64_t count = data[1] | (data[2] << 8);
    BytesInput input(data + 3, size - 3);
    NullOutput output;
    try {
        if (choice == 0) {
            auto inflate = std::make_unique<algorithm::zip::DeflateDecompressor>();
            inflate->process(input, output);
        } else if (choice <= 4) {
            algorithm::zip::ReduceDecompressor(static_cast<int>(choice)).process(input, output, count);
        } else if (choice <= 8) {
            const bool literalTree = (choice - 5) & 1, largeDictionary = (choice - 5) & 2;
            algorithm::zip::ImplodeDecompressor(literalTree, largeDictionary).process(input, output, count);
        } else if (choice == 9) {
            // Unshrink's count is the compressed size it consumes.
            algorithm::zip::ShrinkDecompressor().process(input, output, size - 3);
        } else {
            auto inflate64 = std::make_unique<algorithm::zip::DeflateDecompressor>(
                algorithm::zip::DeflateDecompressor::Variant::kDeflate64);
            inflate64->process(input, output);
        }
    } catch (const algorithm::Exception&) {
    }
    return 0;
}
