// morva5::BlockOutput: an output that cuts an entry's decoded bytes into
// blocks and hands each finished block, with the progress positions
// reported while its bytes came in, to a sink.  The pipeline writes a file
// block by block and tells a block's progress once its bytes are in the
// file, whichever thread decodes, writes or tells: so the file a failure
// or a cancel leaves is the same.
//
// Format notes: a report belongs to the block that holds the byte before
// its position (a report at a block's end belongs to that block), so a
// full block is handed over only when the next byte comes, or at finish().
// Every entry gives at least one block, an empty file an empty one, so that
// its reports have a block to be told with.  An entry of independent pieces
// is decoded in other writes on one thread and on several, so its progress
// is told once a block, at its end, whatever its decoder reported.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "streams/output.h"
#include "streams/progress_listener.h"

namespace morva5 {

struct Block {
    std::vector<std::uint8_t> bytes;
    // The positions reported while its bytes came in (from the entry's
    // start), in order.
    std::vector<std::uint64_t> reports;
    std::uint64_t end = 0;  // the entry's bytes up to and with this block
};

class BlockOutput : public stream::Output, public stream::ProgressListener {
public:
    static constexpr std::uint32_t kBlockSize = 256u << 10;
    // Takes a finished block: writes it, or takes its contents (swapping
    // in an empty buffer, which then holds the next block's bytes).  What
    // the sink leaves in the block is cleared for the next one, so that one
    // buffer serves a whole entry where the sink writes at once.
    using Sink = std::function<void(Block& block)>;

    // How a block's progress reports come about.
    enum class Reports {
        decoded,   // the decoder's, as they came in
        perBlock,  // one at the block's end
    };

    // size: the entry's declared size, for the blocks' capacity.
    BlockOutput(std::uint64_t size, Sink sink, Reports reports = Reports::decoded);

    void write(const std::uint8_t* data, std::uint32_t length) override;
    void write(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t tell() override { return position_; }
    // A progress report of the decoding: kept with the block being filled.
    void notify(const stream::ProgressEvent& event) override {
        if (reports_ == Reports::decoded) block_.reports.push_back(event.position);
    }

    // Hands over the block being filled, once: after the decoding ended,
    // however it ended.
    void finish();

private:
    // Hands the block being filled over and starts the next.
    void handOver();

    const std::uint64_t size_;  // the declared size
    const Sink sink_;
    const Reports reports_;
    Block block_;               // being filled
    std::uint64_t position_ = 0;  // bytes written so far
    bool handedAny_ = false;      // a block was handed over
};

}  // namespace morva5
