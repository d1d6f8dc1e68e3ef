/*
 * Worker threads take planned units by index, read and compress them outside the lock, and leave
 * the results in a map, from which next() hands them over in index order. One lock guards the
 * counters that tie the two sides together: the next unit to take, the next to hand over, the
 * first failure and the memory held. Errors travel as text in a result, so the caller meets them
 * at the failed unit's turn.
 */
#include "front_end/mksfx/compression_pool.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "file_system/random_file.h"
#include "front_end/mksfx/deflate_encoder.h"
#include "front_end/mksfx/entry_encryption.h"
#include "streams/crc32.h"

#include <new>

namespace sfx {

namespace {

std::string changed(const SourceEntry& entry) {
    return entry.shown + " changed while it was read: it no longer has the " + std::to_string(entry.size) +
           " bytes it had";
}

std::string unreadable(const SourceEntry& entry, const un::exception& failure) {
    return "cannot read " + entry.shown + (failure.reason().empty() ? "" : ": " + failure.reason());
}

// Reads length bytes at offset, all that the file holds there; false when
// it holds fewer, or (where the unit ends the file) more.
bool readUnit(io::random::File& file, const DataUnit& unit, std::uint8_t* bytes) {
    // A read may return less than asked, so it goes on until the unit is full; 0 bytes means that
    // the file ended early.
    std::uint64_t got = 0;
    while (got < unit.length) {
        const std::uint32_t step = file.readAt(unit.offset + got, bytes + got,
                                               static_cast<std::uint32_t>(std::min<std::uint64_t>(unit.length - got, 1u << 30)));
        if (step == 0) return false;
        got += step;
    }
    // Finds a file that grew: if 100 bytes were planned and the file now has 120, the byte at 100
    // can be read and the unit fails. A piece before the last has bytes after it anyway.
    std::uint8_t beyond;
    return !unit.last || file.readAt(unit.offset + unit.length, &beyond, 1) == 0;
}

}  // namespace

CompressionPool::CompressionPool(const std::vector<SourceEntry>& entries, const std::vector<DataUnit>& units,
                                 int level, unsigned workers, std::uint64_t budget,
                                 const morva5::WipedString* password)
    : entries_(entries), units_(units), level_(level), budget_(budget), password_(password),
      firstFailure_(units.size()) {
    // Threads start here, once the state they use is initialised, and no more of them than there
    // are units.
    for (unsigned i = 0; i < workers && i < units.size(); ++i)
        workers_.push_back(std::make_unique<io::Thread>([this] { work(); }));
}

CompressionPool::~CompressionPool() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
        room_.notifyAll();
    }
    // Joins the workers with the lock released: they need it to finish their current unit, so
    // holding it here would deadlock.
    workers_.clear();
}

UnitResult CompressionPool::compress(const DataUnit& unit, DeflateEncoder* encoder) const {
    const SourceEntry& entry = entries_[unit.entry];
    UnitResult result;
    if (io::platform::interrupted()) {
        result.failure = "interrupted";
        return result;
    }
    std::vector<std::uint8_t> input(unit.length);
    try {
        io::random::File file;
        file.open(entry.path);
        if (!readUnit(file, unit, input.data())) result.failure = changed(entry);
    } catch (const un::exception& failure) {
        result.failure = unreadable(entry, failure);
    }
    if (!result.failure.empty()) return result;
    result.crc32 = ~algorithm::Crc32::update(algorithm::Crc32::kZipInitial, input.data(), input.size());
    if (encoder == nullptr) {
        result.stored = true;
    } else if (unit.whole) {
        // A whole unit can fall back to its input when compressWhole() returns false. A piece
        // cannot, since its entry has one method for all pieces.
        result.stored = !encoder->compressWhole(input.data(), input.size(), result.data);
    } else {
        encoder->compressPiece(input.data(), input.size(), unit.last, result.data);
    }
    if (result.stored) {
        result.data = std::move(input);
    } else if (password_ == nullptr) {
        // Held until written: no more memory than its bytes.  (Encryption
        // copies them into a buffer of their size anyway.)
        result.data.shrink_to_fit();
    }
    if (password_ != nullptr && unit.whole) {
        try {
            result.data = EntryEncryption::encryptWhole(*password_, std::move(result.data));
        } catch (const un::exception& failure) {
            result.failure = failure.message();
        }
    }
    return result;
}

void CompressionPool::work() {
    std::unique_ptr<DeflateEncoder> encoder;
    for (;;) {
        std::size_t taken;
        {
            io::Lock lock(mutex_);
            for (;;) {
                // With unit 5 failed and unit 7 next, no more are taken, but a unit 4 still in
                // work is finished and delivered before the failure.
                if (stopping_ || nextUnit_ >= units_.size() || nextUnit_ > firstFailure_) return;
                // With a budget of 5,000,000, units of 1,000,000 bytes cost 2,004,096 each: two
                // run, and a third waits, as it would bring the sum to 6,012,288.
                if (held_ == 0 || held_ + cost(units_[nextUnit_]) <= budget_) break;
                ++roomWaiters_;
                room_.wait(lock);
                --roomWaiters_;
            }
            taken = nextUnit_++;
            held_ += cost(units_[taken]);
        }
        UnitResult result;
        try {
            // Made once for each worker at its first unit, and inside the try so that a failed
            // allocation becomes that unit's failure.
            if (level_ > 0 && !encoder) encoder = std::make_unique<DeflateEncoder>(level_);
            result = compress(units_[taken], encoder.get());
        } catch (const std::bad_alloc&) {
            result = UnitResult();
            result.failure = "out of memory";
        }
        io::Lock lock(mutex_);
        // Replaces the estimate with the memory really kept: a result of 300,000 bytes frees about
        // 1,700,000 of the 2,004,096 reserved.
        held_ += result.data.capacity();
        held_ -= cost(units_[taken]);
        if (!result.failure.empty() && taken < firstFailure_) firstFailure_ = taken;
        done_.emplace(taken, std::move(result));
        // Only the writing thread takes results, and only nextResult_.
        if (taken == nextResult_) ready_.notifyOne();
        if (roomWaiters_ > 0) room_.notifyAll();
    }
}

// To be called at most once for each unit, and not again after a result with a failure: later
// units may never be taken, and the wait would not end.
UnitResult CompressionPool::next() {
    io::Lock lock(mutex_);
    for (;;) {
        const auto found = done_.find(nextResult_);
        if (found != done_.end()) {
            UnitResult result = std::move(found->second);
            done_.erase(found);
            // The move keeps the vector's capacity, so this takes off just what work() added.
            held_ -= result.data.capacity();
            ++nextResult_;
            if (roomWaiters_ > 0) room_.notifyAll();
            return result;
        }
        ready_.wait(lock);
    }
}

}  // namespace sfx
