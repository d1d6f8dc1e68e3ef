// morva5::PipelinedOutput: an output that hands what is written to it, in
// large blocks, to a thread of its own, which writes them to the inner
// output, so that an entry too large for the worker pool is decoded on the
// committing thread while its bytes go to the file on another.
//
// Rules of the pipeline:
//
// - The committing thread alone calls the output's functions.  It copies
//   what it writes into the block it fills and hands the block over when
//   it is full; at most kBlocks blocks are handed over and not yet
//   written, so it waits only when the writer is that far behind.
// - The writer thread alone writes to the inner output, in the order the
//   blocks were handed over; the committing thread only flushes it, once
//   the writer has written everything and waits.
// - A failure of the inner output stops the writer: it keeps the exception
//   and writes nothing more; the committing thread rethrows it at its next
//   handover or at flush().  (So a failing write is seen up to kBlocks
//   blocks of output later than without the pipeline; what reaches the
//   inner output is the same.)
// - flush() and the destructor hand over what was written and wait until
//   the writer has written it all: after a failure or a cancel in front of
//   the pipeline the file holds every byte accepted, as it would without
//   it.  The destructor then stops and joins the writer, swallowing its
//   failure.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "file_system/threads.h"
#include "streams/output.h"

namespace morva5 {

class PipelinedOutput : public stream::Output {
public:
    static constexpr std::size_t kBlocks = 4;
    static constexpr std::uint32_t kBlockSize = 256u << 10;

    // inner: written by the writer thread only, until the pipeline is
    // destroyed; not owned.
    explicit PipelinedOutput(stream::Output* inner);
    ~PipelinedOutput() override;
    PipelinedOutput(const PipelinedOutput&) = delete;
    PipelinedOutput& operator=(const PipelinedOutput&) = delete;

    void write(const std::uint8_t* data, std::uint32_t length) override;
    void write(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t tell() override { return position_; }
    // Waits until everything written is written to the inner output, then
    // flushes that; throws the inner output's failure.
    void flush() override;

private:
    // Hands the block being filled over (when it holds anything) and waits
    // until a block is free for the next; throws the writer's failure.
    void handOver();
    // Waits until the writer has written every block handed over; throws
    // its failure.
    void drain();
    // The writer thread's loop.
    void serve();

    stream::Output* const inner_;  // the writer's output, not owned
    std::array<std::unique_ptr<std::uint8_t[]>, kBlocks> blocks_;
    std::uint64_t position_;       // the inner output's position at start, plus the bytes accepted since
    // The committing thread's own: the block it fills and the bytes in it.
    std::size_t filling_ = 0;      // always handedOver_ % kBlocks
    std::uint32_t filled_ = 0;

    io::Mutex mutex_;              // guards everything below
    io::Condition work_;           // for the writer: a block was handed over, or the pipeline stops
    io::Condition done_;           // for the committing thread: a block was written, or the writer failed
    std::array<std::uint32_t, kBlocks> lengths_{};  // the bytes of each block handed over
    std::uint64_t handedOver_ = 0;  // blocks handed over since the start
    std::uint64_t written_ = 0;     // of those, the blocks the writer has written
    std::exception_ptr failure_;    // the inner output's failure; the writer stopped at it
    bool stopping_ = false;

    std::unique_ptr<io::Thread> writer_;  // last: it starts when all else is ready
};

}  // namespace morva5
