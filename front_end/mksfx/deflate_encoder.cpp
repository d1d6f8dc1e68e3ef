#include "front_end/mksfx/deflate_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <new>

namespace sfx {

namespace {

// Raw Deflate: a negative window size leaves out the zlib wrapper.  The
// largest window (32 KiB) and zlib's default memory level, as everyone's.
constexpr int kRawWindowBits = -15;
constexpr int kMemoryLevel = 8;
// zlib counts input and output in 32-bit units: larger inputs go in parts.
constexpr std::size_t kLongestStep = std::size_t{1} << 30;

// Room for a piece in stored blocks: 5 bytes of header for each block of
// up to 65,535 bytes, and the empty block at the end.
std::size_t storedRoom(std::size_t length) { return length + length / 8192 + 64; }

}  // namespace

DeflateEncoder::DeflateEncoder(int level) : stream_(std::make_unique<z_stream>()), level_(level) {
    if (deflateInit2(stream_.get(), level, Z_DEFLATED, kRawWindowBits, kMemoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

DeflateEncoder::~DeflateEncoder() { deflateEnd(stream_.get()); }

// Format notes: after deflateReset the stream has seen nothing, so a
// change of level applies at once and flushes nothing.  A sync flush is
// complete when deflate leaves output room unused, a finish when deflate
// says the stream ended; output that fills the room may not be complete
// and counts as too long.
bool DeflateEncoder::run(const std::uint8_t* data, std::size_t length, int level, int flush, std::size_t limit,
                         std::vector<std::uint8_t>& out) {
    z_stream& stream = *stream_;
    deflateReset(&stream);
    deflateParams(&stream, level, Z_DEFAULT_STRATEGY);
    out.resize(limit);
    std::size_t used = 0;
    for (;;) {
        const std::size_t step = std::min(length, kLongestStep);
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(step);
        stream.next_out = out.data() + used;
        stream.avail_out = static_cast<uInt>(std::min(limit - used, kLongestStep));
        const uInt room = stream.avail_out;
        const int result = deflate(&stream, step < length ? Z_NO_FLUSH : flush);
        assert(result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR);
        used += room - stream.avail_out;
        const std::size_t consumed = step - stream.avail_in;
        data += consumed;
        length -= consumed;
        if (length == 0 && (result == Z_STREAM_END || (flush != Z_FINISH && stream.avail_out != 0))) {
            out.resize(used);
            return true;
        }
        if (used == limit) return false;
    }
}

bool DeflateEncoder::compressWhole(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out) {
    return run(data, length, level_, Z_FINISH, length, out) && out.size() < length;
}

void DeflateEncoder::compressPiece(const std::uint8_t* data, std::size_t length, bool last,
                                   std::vector<std::uint8_t>& out) {
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    if (run(data, length, level_, flush, length, out) && out.size() < length) return;
    const bool stored = run(data, length, 0, flush, storedRoom(length), out);
    assert(stored);
    (void)stored;
}

}  // namespace sfx
