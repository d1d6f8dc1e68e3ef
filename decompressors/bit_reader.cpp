#include "decompressors/bit_reader.h"

#include <algorithm>

#include "streams/input.h"

namespace algorithm::zip {

BitReader::BitReader(stream::Input* input, EndPolicy policy)
    : input_(input), policy_(policy), next_(readAhead_), end_(readAhead_) {}

bool BitReader::fetch() {
    if (inputEnded_) return false;
    std::uint32_t got = input_->read(readAhead_, kReadAhead);
    next_ = readAhead_;
    end_ = readAhead_ + got;
    if (got == 0) inputEnded_ = true;
    return got != 0;
}

bool BitReader::fill(unsigned n) {
    // Common case: eight bytes at hand.  Take as many whole bytes as fit
    // below bit 64; the load's bits above the new count belong to bytes not
    // taken yet and are cleared to keep the buffer's top zero.
    if (end_ - next_ >= 8) {
        buffer_ |= load(next_) << count_;
        unsigned taken = (63 - count_) >> 3;
        next_ += taken;
        count_ += taken * 8;
        buffer_ &= ~std::uint64_t{0} >> (64 - count_);
        return true;
    }
    while (count_ < n) {
        if (next_ == end_ && !fetch()) {
            if (policy_ == EndPolicy::kStop) return false;
            while (count_ < n) {
                count_ += 8;
                supplied_ += 8;
            }
            return false;
        }
        buffer_ |= std::uint64_t{*next_++} << count_;
        count_ += 8;
    }
    return true;
}

unsigned BitReader::fillReal(unsigned n) {
    // Supplied zeros mean the input has ended: no real byte can follow.
    while (supplied_ == 0 && count_ < n && (next_ != end_ || fetch())) {
        buffer_ |= std::uint64_t{*next_++} << count_;
        count_ += 8;
    }
    return count_ - supplied_;
}

std::uint32_t BitReader::readBytes(std::uint8_t* buffer, std::uint32_t length) {
    assert(count_ % 8 == 0);
    std::uint32_t moved = 0;
    while (moved < length && count_ > supplied_) {
        buffer[moved++] = static_cast<std::uint8_t>(buffer_);
        remove(8);
    }
    while (moved < length) {
        if (next_ == end_ && !fetch()) {
            pastEnd_ = true;
            break;
        }
        std::uint32_t piece = std::min<std::uint32_t>(length - moved, static_cast<std::uint32_t>(end_ - next_));
        std::memcpy(buffer + moved, next_, piece);
        next_ += piece;
        moved += piece;
    }
    return moved;
}

}  // namespace algorithm::zip
