/*
 * Moves decoded blocks from several decoder threads to one committing thread through a Flight slot
 * per file entry, all under one mutex. Decoders claim entries by advancing nextDecode_, decode
 * unlocked and queue blocks through handOver(), which blocks when the byte budget is full. The
 * committing thread calls openFailureOf(), then next() until it returns false, then finish(),
 * which must come once per entry because it gives the entry's budget back. A skipped entry goes
 * straight to finish().
 */
#include "pipeline/lookahead.h"

#include <algorithm>
#include <limits>

#include "pipeline/pieced_decoding.h"

namespace morva5 {

Lookahead::Lookahead(const std::vector<PlannedEntry>& entries, std::vector<std::size_t> files, EntrySource& source,
                     unsigned decoders)
    : entries_(entries),
      files_(std::move(files)),
      source_(source),
      decoders_(decoders),
      flights_(files_.size()),
      bytes_(kByteBudget, std::numeric_limits<std::size_t>::max()) {
    for (unsigned i = 0; i < decoders; ++i) threads_.push_back(std::make_unique<io::Thread>([this] { decode(); }));
}

Lookahead::~Lookahead() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    // Decoders may sleep here for an entry or for block room, so all are woken; the lock is
    // already released, since they need it to see stopping_ and leave.
    room_.notifyAll();
    threads_.clear();  // joins them
}

// ------------------------------------------------------ the committing thread

std::size_t Lookahead::commitOrder(std::size_t entry) {
    // The binary search relies on files_ being ascending: with files_ {1, 3, 4}, entry 3 gives
    // order 1.
    committing_ = static_cast<std::size_t>(std::lower_bound(files_.begin(), files_.end(), entry) - files_.begin());
    return committing_;
}

std::exception_ptr Lookahead::openFailureOf(std::size_t entry) {
    io::Lock lock(mutex_);
    const std::size_t order = commitOrder(entry);
    // A first block proves that the data was opened; an entry that failed to open, or yields no
    // blocks, is recognised by decodeEnded instead.
    while (!flights_[order] || (flights_[order]->handed == 0 && !flights_[order]->decodeEnded)) {
        if (flights_[order]) wakeDecoderOf(*flights_[order]);
        committerWaits_ = true;
        decoded_.wait(lock);
        committerWaits_ = false;
    }
    return flights_[order]->openFailure;
}

bool Lookahead::next(std::size_t entry, Block& block) {
    io::Lock lock(mutex_);
    Flight& flight = *flights_[commitOrder(entry)];
    while (flight.decoded.empty() && !flight.decodeEnded) {
        wakeDecoderOf(flight);
        committerWaits_ = true;
        decoded_.wait(lock);
        committerWaits_ = false;
    }
    // Queued blocks are delivered before the end is reported, even when decoding has already
    // failed.
    if (flight.decoded.empty()) return false;
    block = std::move(flight.decoded.front());
    flight.decoded.pop_front();
    bytes_.release(block.bytes.size());
    released();
    return true;
}

void Lookahead::spare(std::vector<std::uint8_t>&& bytes) {
    // Only buffers of exactly one block's capacity are kept, so a reused one fits a whole block
    // without growing.
    if (bytes.capacity() != BlockOutput::kBlockSize) return;
    bytes.clear();
    io::Lock lock(mutex_);
    if (spares_.size() < kSpareBlocks) spares_.push_back(std::move(bytes));
}

std::exception_ptr Lookahead::finish(std::size_t entry) {
    io::Lock lock(mutex_);
    const std::size_t order = commitOrder(entry);
    Flight& flight = *flights_[order];
    // Copied before the flight can be freed below; null if the decoder is still running.
    const std::exception_ptr failure = flight.decodeFailure;
    for (const Block& left : flight.decoded) bytes_.release(left.bytes.size());
    flight.decoded.clear();
    // A decoder still at work (the entry was skipped, or failed while it
    // decoded on) frees the flight when it ends.
    if (flight.decodeEnded) {
        flights_[order].reset();
    } else {
        flight.finished = true;
    }
    --entriesInFlight_;
    released();
    return failure;
}

// Format notes: the decoders are woken once at most half of each budget is
// in flight, so that a decoder that found no room sleeps until there is
// room for many entries and blocks, not just the one given back.
void Lookahead::released() {
    // With 256 entries allowed, sleepers are woken at 128 or fewer, and only if the bytes are at
    // most half used too.
    if (waiters_ != 0 && bytes_.halfFree() && entriesInFlight_ <= kEntryBudget / 2) room_.notifyAll();
}

void Lookahead::wakeDecoderOf(const Flight& flight) {
    if (flight.decoderWaits) room_.notifyAll();
}

// ------------------------------------------------------------- decoders

void Lookahead::decode() {
    io::Lock lock(mutex_);
    for (;;) {
        while (!stopping_ && nextDecode_ < files_.size() && entriesInFlight_ >= kEntryBudget) {
            ++waiters_;
            room_.wait(lock);
            --waiters_;
        }
        if (stopping_ || nextDecode_ == files_.size()) return;
        const std::size_t order = nextDecode_++;
        ++entriesInFlight_;
        flights_[order] = std::make_unique<Flight>();
        // The reference stays valid while unlocked: flights_ is never resized, and finish() leaves
        // an unended flight for this thread to free.
        Flight& flight = *flights_[order];
        const std::size_t entry = files_[order];
        // Opening and decoding run unlocked so that others can proceed, and because handOver()
        // takes the mutex itself.
        mutex_.unlock();
        std::exception_ptr openFailure, decodeFailure;
        std::unique_ptr<EntryData> data;
        try {
            data = source_.open(entry, true);
        } catch (...) {
            openFailure = std::current_exception();
        }
        if (data) {
            const bool pieced = !data->pieces().empty();
            BlockOutput output(entries_[entry].size, [&](Block& block) { handOver(order, flight, block); },
                               pieced ? BlockOutput::Reports::perBlock : BlockOutput::Reports::decoded);
            bool stopped = false;
            try {
                if (pieced) {
                    PiecedDecoding(*data, decoders_ - 1).run(output);
                } else {
                    data->decode(output, output);
                }
            } catch (const Stopped&) {
                stopped = true;
            } catch (...) {
                decodeFailure = std::current_exception();
            }
            try {
                // Runs after a decoding failure as well, so the bytes decoded before it still
                // reach the file; this last hand-over can itself be stopped.
                if (!stopped) output.finish();
            } catch (const Stopped&) {
            }
        }
        mutex_.lock();
        // Nobody will read the outcome now, and finish() has already lowered entriesInFlight_, so
        // only the flight is freed.
        if (flight.finished) {
            flights_[order].reset();
            continue;
        }
        flight.openFailure = openFailure;
        flight.decodeFailure = decodeFailure;
        flight.decodeEnded = true;
        if (committerWaits_ && committing_ == order) decoded_.notifyOne();
    }
}

void Lookahead::handOver(std::size_t order, Flight& flight, Block& block) {
    io::Lock lock(mutex_);
    const std::uint64_t size = block.bytes.size();
    for (;;) {
        if (stopping_ || flight.finished) throw Stopped{};
        // Worked out anew after every wait, as the committing thread may have reached this entry
        // meanwhile.
        const bool head = order == committing_;
        // If later entries hold all 8 MiB, the head entry with three blocks queued may still add a
        // fourth, taking the total over the budget.
        if (bytes_.fits(size) || (head && flight.decoded.size() < kHeadBlocks)) break;
        flight.decoderWaits = true;
        ++waiters_;
        room_.wait(lock);
        --waiters_;
        flight.decoderWaits = false;
    }
    bytes_.take(size);
    flight.decoded.push_back(Block{std::move(block.bytes), std::move(block.reports), block.end});
    block.bytes.clear();
    if (size == BlockOutput::kBlockSize && !spares_.empty()) {
        block.bytes = std::move(spares_.back());
        spares_.pop_back();
    }
    // Never lowered when blocks are taken, unlike the queue's size.
    ++flight.handed;
    if (committerWaits_ && committing_ == order) decoded_.notifyOne();
}

}  // namespace morva5
