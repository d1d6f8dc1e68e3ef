// DeflateEncoder: raw Deflate (RFC 1951) by zlib, one stream of its own
// that is reset for every input, so that a worker thread allocates its
// state once.  zlib is the builder's compressor and nothing else's: the
// same library and version (1.2.13, Debian's zlib1g and libz-mingw-w64)
// in both builds, which then make the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct z_stream_s;

namespace sfx {

class DeflateEncoder {
public:
    // level 1 (fastest) to 9 (smallest).
    explicit DeflateEncoder(int level);
    ~DeflateEncoder();
    DeflateEncoder(const DeflateEncoder&) = delete;
    DeflateEncoder& operator=(const DeflateEncoder&) = delete;

    // data as one complete Deflate stream into out; false (out then
    // unspecified) when that is not shorter than data, which is then
    // better stored.
    bool compressWhole(const std::uint8_t* data, std::size_t length, std::vector<std::uint8_t>& out);

    // One piece of a pieced entry into out: it starts with an empty
    // history; a piece but the last ends byte-aligned on an empty stored
    // block (Z_SYNC_FLUSH: ... 00 00 FF FF) and has no final block, the last
    // ends on the final block (Z_FINISH).  A piece that deflating does not
    // shrink goes in stored blocks instead (zlib's level 0).
    void compressPiece(const std::uint8_t* data, std::size_t length, bool last, std::vector<std::uint8_t>& out);

private:
    // Deflates data at level from a fresh history, ending with flush, into
    // out; false when that takes more than limit bytes.
    bool run(const std::uint8_t* data, std::size_t length, int level, int flush, std::size_t limit,
             std::vector<std::uint8_t>& out);

    std::unique_ptr<z_stream_s> stream_;  // zlib's state (deflateEnd frees what it holds)
    int level_;                           // the level of every input but stored pieces
};

}  // namespace sfx
