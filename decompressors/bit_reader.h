// algorithm::zip::BitReader: the bit source of the Zip decompressors.
//
// Bits are taken least significant bit first (RFC 1951 section 3.1.1, and
// the same order for imploded, reduced and shrunk data): each new byte is
// placed above the bits already held, and bits are taken from the low end.
//
// Every operation is inline and non-virtual: a decoder asks for bits
// several times per output byte.  Input bytes are fetched in blocks into a
// small read-ahead buffer, so the input sees one block read per few
// kilobytes instead of one call per byte.  The reader may therefore take
// more bytes from its input than the bits it hands out; every user here
// reads its input up to a limit or to the end of an entry whose next record
// is found by seeking.
//
// At the end of the input the reader follows one of two policies, fixed
// when it is made:
//  - kSupplyZeros (Inflate, the Explode data stream): a zero byte is
//    supplied for every missing byte and `need` reports failure, but the
//    requested bits are present (as zeros);
//  - kStop (Unreduce, Unshrink): `need` reports failure at once and the
//    buffer keeps only the bits it had.
// The reader raises no error itself.  `pastEnd` tells a decoder that it has
// taken bits that were not in the input, so that it can stop instead of
// decoding supplied zeros for ever.
#pragma once

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>

namespace stream {
class Input;
}

namespace algorithm::zip {

class BitReader {
public:
    enum class EndPolicy { kSupplyZeros, kStop };

    BitReader(stream::Input* input, EndPolicy policy);
    BitReader(const BitReader&) = delete;
    BitReader& operator=(const BitReader&) = delete;

    // The low n bits, removed; -1 (nothing removed) when `need` of n fails.
    std::int32_t getBits(unsigned n) {
        if (!need(n)) {
            pastEnd_ = true;
            return -1;
        }
        std::int32_t value = static_cast<std::int32_t>(low(n));
        remove(n);
        return value;
    }

    // Makes at least n bits held; true when every byte this took was real.
    bool need(unsigned n) {
        assert(n <= kMaxRequest);
        if (count_ >= n) return true;
        return fill(n);
    }

    // Makes at least n bits held from real input when the input still has
    // them, supplying no zeros; returns the number of real bits held (below
    // n only at the input's end).  A peek of no more bits then takes no
    // supplied zeros in.
    unsigned holdReal(unsigned n) {
        assert(n <= kMaxRequest);
        if (count_ - supplied_ >= n) return count_ - supplied_;
        return fillReal(n);
    }

    // The low n bits, not removed (zeros where the input has ended).
    std::uint32_t peekBits(unsigned n) {
        need(n);
        return low(n);
    }

    // Removes n bits when `need` of n succeeds; returns the result of `need`.
    bool dropBits(unsigned n) {
        if (!need(n)) return false;
        remove(n);
        return true;
    }

    // The complement of the low n bits, not removed; -1 when `need` fails.
    // Imploded data stores its Shannon-Fano codes inverted.
    std::int32_t peekInverted(unsigned n) {
        if (!need(n)) return -1;
        return static_cast<std::int32_t>(~low(n) & mask(n));
    }

    // Number of bits held; a decoder aligns to a byte boundary by dropping
    // bitCount() % 8 of them (bytes always enter the buffer whole).
    std::uint32_t bitCount() const { return count_; }

    // True once a caller has been handed a failure value or any of the
    // zero bits supplied at the end of the input.
    bool pastEnd() const { return pastEnd_; }
    // Whether every bit of the input has been taken, none supplied: nothing
    // held, and the input has no more bytes.
    bool exhausted() { return !pastEnd_ && count_ == 0 && next_ == end_ && !fetch(); }

    // The reader's state copied into locals, for a decoder's innermost
    // loop: byte stores into the decoder's own buffers cannot alias locals,
    // so the bits stay in registers.  While `canRefill` holds, `refill`
    // makes at least 56 bits valid from real input bytes, without any
    // end-of-input handling; peeks and drops never check.  `canRefill(n)`
    // holds when n refills in a row can be made (each takes at most 7
    // bytes, and loads 8).  `commit` hands
    // the state back; the reader must not be used in between.
    class Local {
    public:
        explicit Local(BitReader& reader)
            : reader_(reader), buffer_(reader.buffer_), count_(reader.count_), next_(reader.next_), end_(reader.end_) {}

        bool canRefill(unsigned refills = 1) const { return end_ - next_ >= 7 * refills + 1; }
        void refill() {
            buffer_ |= load(next_) << count_;
            next_ += (63 - count_) >> 3;
            // Bits above the count are those of the bytes not taken yet.
            count_ |= 56;
        }
        std::uint32_t peek(unsigned n) const { return static_cast<std::uint32_t>(buffer_ & mask(n)); }
        void drop(unsigned n) {
            buffer_ >>= n;
            count_ -= n;
        }
        void commit() {
            reader_.buffer_ = buffer_ & (count_ == 0 ? 0 : ~std::uint64_t{0} >> (64 - count_));
            reader_.count_ = count_;
            reader_.next_ = next_;
        }

    private:
        BitReader& reader_;
        std::uint64_t buffer_;
        unsigned count_;
        const std::uint8_t* next_;
        const std::uint8_t* end_;
    };

    // Byte-aligned block read for stored data: with no bits held beyond a
    // byte boundary, moves up to length whole bytes (held bytes first) into
    // buffer and returns how many were real.
    std::uint32_t readBytes(std::uint8_t* buffer, std::uint32_t length);

private:
    // Requests never exceed 16 bits; a refill tops the buffer up to 56 or
    // more when the read-ahead holds enough bytes.
    static constexpr unsigned kMaxRequest = 16;
    static constexpr std::uint32_t kReadAhead = 8192;

    static std::uint64_t mask(unsigned n) { return (std::uint64_t{1} << n) - 1; }
    // Eight bytes as one number, the first byte lowest.
    static std::uint64_t load(const std::uint8_t* bytes) {
        std::uint64_t value;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&value, bytes, sizeof value);
        } else {
            value = 0;
            for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
        }
        return value;
    }
    std::uint32_t low(unsigned n) const { return static_cast<std::uint32_t>(buffer_ & mask(n)); }

    void remove(unsigned n) {
        buffer_ >>= n;
        count_ -= n;
        // Supplied zeros sit above the real bits; removing below them means
        // the caller has taken bits that were never in the input.
        if (count_ < supplied_) {
            pastEnd_ = true;
            supplied_ = count_;
        }
    }

    // Refills the buffer to at least n bits from the read-ahead, and the
    // read-ahead from the input; applies the end-of-input policy.
    bool fill(unsigned n);
    // holdReal's filling, byte by byte.
    unsigned fillReal(unsigned n);
    // Refills the read-ahead from the input; false at the end of the input.
    bool fetch();

    // Where bytes come from (not owned).
    stream::Input* input_;
    // What happens when the input ends.
    EndPolicy policy_;
    // Bits not yet taken, lowest first; bits above count_ are zero.
    std::uint64_t buffer_ = 0;
    // Number of valid bits in buffer_.
    unsigned count_ = 0;
    // How many of the top valid bits are zeros supplied past the input's end.
    unsigned supplied_ = 0;
    // Whether a caller has been handed bits or values the input did not hold.
    bool pastEnd_ = false;
    // Whether the input has reported its end (it is not asked again).
    bool inputEnded_ = false;
    // Next unread byte of the read-ahead, and the end of what it holds.
    const std::uint8_t* next_;
    const std::uint8_t* end_;
    // Bytes fetched from the input but not yet placed in buffer_.
    std::uint8_t readAhead_[kReadAhead];
};

}  // namespace algorithm::zip
