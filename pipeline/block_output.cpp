/*
 * Gathers decoded bytes into blocks of at most 256 KiB and passes each to the sink on the calling
 * thread, refilling the same Block afterwards.
 */
#include "pipeline/block_output.h"

#include <algorithm>

namespace morva5 {

BlockOutput::BlockOutput(std::uint64_t size, Sink sink, Reports reports)
    : size_(size), sink_(std::move(sink)), reports_(reports) {
    // The cap keeps a huge declared size from reserving more than one block.
    block_.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kBlockSize)));
}

void BlockOutput::write(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr) return;
    // A 300 KiB write into an empty block fills 256 KiB, hands that over on the next pass and
    // keeps 44 KiB.
    while (length != 0) {
        if (block_.bytes.size() == kBlockSize) handOver();
        const auto part = static_cast<std::uint32_t>(std::min<std::size_t>(length, kBlockSize - block_.bytes.size()));
        block_.bytes.insert(block_.bytes.end(), data, data + part);
        position_ += part;
        data += part;
        length -= part;
    }
}

void BlockOutput::finish() {
    // A repeated call finds the block cleared and returns; an entry without bytes still passes, as
    // handedAny_ is false.
    if (block_.bytes.empty() && block_.reports.empty() && handedAny_) return;
    handOver();
}

void BlockOutput::handOver() {
    block_.end = position_;
    if (reports_ == Reports::perBlock) block_.reports.assign(1, position_);
    handedAny_ = true;
    sink_(block_);
    block_.bytes.clear();
    block_.reports.clear();
    // The next block's room: what the declared size leaves (a lie beyond it
    // fails at its first byte anyway).
    const std::uint64_t left = size_ > position_ ? size_ - position_ : 0;
    // For 600 KiB declared, the successive blocks reserve 256, 256 and 88 KiB.
    block_.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(left, kBlockSize)));
}

}  // namespace morva5
