/*
 * Moves bytes from the caller to the inner output through a ring of kBlocks blocks. write() fills
 * one block and handOver() publishes it under the mutex, while serve(), on the writer thread,
 * takes the blocks in turn. Two counts that only grow, handedOver_ and written_, pick each side's
 * block modulo kBlocks, and their difference is the number still pending.
 */
#include "zip/pipelined_output.h"

#include <algorithm>
#include <cstring>

namespace morva5 {

PipelinedOutput::PipelinedOutput(stream::Output* inner) : inner_(inner), position_(inner->tell()) {
    for (auto& block : blocks_) block.reset(new std::uint8_t[kBlockSize]);
    writer_ = std::make_unique<io::Thread>([this] { serve(); });
}

PipelinedOutput::~PipelinedOutput() {
    try {
        // If the writer has failed, this throws and skips drain(); the join below still ends,
        // because serve() has returned by then.
        handOver();
        drain();
    } catch (...) {
        // The failure was the inner output's; whoever cared called flush().
    }
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    work_.notifyOne();
    writer_.reset();  // joins it
}

void PipelinedOutput::write(const std::uint8_t* data, std::uint32_t length) {
    if (data == nullptr) return;
    while (length != 0) {
        if (filled_ == kBlockSize) handOver();
        const std::uint32_t part = std::min(length, kBlockSize - filled_);
        std::memcpy(blocks_[filling_].get() + filled_, data, part);
        filled_ += part;
        position_ += part;
        data += part;
        length -= part;
    }
}

void PipelinedOutput::flush() {
    handOver();
    drain();
    inner_->flush();
}

void PipelinedOutput::handOver() {
    io::Lock lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
    if (filled_ == 0) return;
    lengths_[filling_] = filled_;
    ++handedOver_;
    // After the fifth handover 5 % 4 gives block 1, last used for the second handover, so the wait
    // below lasts until written_ reaches 2.
    filling_ = handedOver_ % kBlocks;
    filled_ = 0;
    work_.notifyOne();
    // The next block to fill is the oldest one handed over: free once written.
    while (handedOver_ - written_ == kBlocks && !failure_) done_.wait(lock);
    if (failure_) std::rethrow_exception(failure_);
}

void PipelinedOutput::drain() {
    io::Lock lock(mutex_);
    while (written_ != handedOver_ && !failure_) done_.wait(lock);
    if (failure_) std::rethrow_exception(failure_);
}

void PipelinedOutput::serve() {
    io::Lock lock(mutex_);
    for (;;) {
        while (written_ == handedOver_ && !stopping_) work_.wait(lock);
        if (written_ == handedOver_) return;  // stopping, and everything is written
        const std::size_t block = written_ % kBlocks;
        const std::uint32_t length = lengths_[block];
        // Unlocked, the write does not hold up handovers; the block is not refilled meanwhile,
        // because written_ rises only afterwards.
        mutex_.unlock();
        try {
            inner_->write(blocks_[block].get(), length);
        } catch (...) {
            mutex_.lock();
            failure_ = std::current_exception();
            done_.notifyOne();
            return;
        }
        mutex_.lock();
        ++written_;
        done_.notifyOne();
    }
}

}  // namespace morva5
