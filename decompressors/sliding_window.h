// algorithm::zip::SlidingWindow: the history of a dictionary decoder
// (Explode, Unreduce), which doubles as its output buffer.
//
// Bytes are stored at the window position; each time the window is full it
// is written to the output in one piece and filling restarts at its start,
// so matches reach back at most Size bytes.  Until the first window has
// gone out, the part of it not yet written stands for the bytes before the
// entry's start, which read as zeros.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "streams/output.h"

namespace algorithm::zip {

template <std::uint32_t Size>
class SlidingWindow {
    static_assert((Size & (Size - 1)) == 0, "the window size must be a power of two");

public:
    SlidingWindow() : bytes_(new std::uint8_t[Size]()) {}

    // Starts a new entry: nothing held, nothing written out.
    void restart() {
        position_ = 0;
        fresh_ = true;
    }

    void put(std::uint8_t byte, stream::Output& output) {
        bytes_[position_++] = byte;
        if (position_ == Size) writeFull(output);
    }

    // Format notes: the source runs distance bytes (1..Size) behind the
    // window position and wraps round the window.  Source and target may
    // overlap, so that a distance shorter than the length repeats the last
    // bytes; such pieces are copied a byte at a time, in order.  A source
    // in the part of a fresh window never written lies before the entry's
    // start and gives zeros.  Pieces end where either the source or the
    // target reaches the end of the window.
    void copy(std::uint32_t distance, std::uint32_t length, stream::Output& output) {
        std::uint32_t source = (position_ - distance) & (Size - 1);
        while (length != 0) {
            std::uint32_t piece = std::min(length, Size - std::max(source, position_));
            std::uint8_t* target = bytes_.get() + position_;
            const std::uint8_t* from = bytes_.get() + source;
            if (fresh_ && position_ <= source) {
                std::memset(target, 0, piece);
            } else if (source >= position_ || position_ - source >= piece) {
                std::memmove(target, from, piece);
            } else {
                for (std::uint32_t i = 0; i < piece; ++i) target[i] = from[i];
            }
            position_ += piece;
            source = (source + piece) & (Size - 1);
            length -= piece;
            if (position_ == Size) writeFull(output);
        }
    }

    // Writes what the window holds since it was last written out (also
    // when that is nothing), ending the entry's output.
    void writeRest(stream::Output& output) { output.write(bytes_.get(), position_); }

private:
    void writeFull(stream::Output& output) {
        output.write(bytes_.get(), Size);
        position_ = 0;
        fresh_ = false;
    }

    std::unique_ptr<std::uint8_t[]> bytes_;  // the last Size bytes of output
    std::uint32_t position_ = 0;             // next free byte of bytes_
    bool fresh_ = true;                      // no full window written out yet
};

}  // namespace algorithm::zip
