#include "pipeline/lookahead.h"

#include <algorithm>
#include <limits>

#include "file_system/platform.h"
#include "pipeline/staging.h"

namespace morva5 {

Lookahead::Lookahead(const std::vector<PlannedEntry>& entries, std::vector<std::size_t> files, EntrySource& source,
                     Staging& staging, unsigned decoders)
    : entries_(entries),
      files_(std::move(files)),
      source_(source),
      staging_(staging),
      flights_(files_.size()),
      bytes_(kByteBudget, std::numeric_limits<std::size_t>::max()) {
    threads_.push_back(std::make_unique<io::Thread>([this] { write(); }));
    for (unsigned i = 0; i < decoders; ++i) threads_.push_back(std::make_unique<io::Thread>([this] { decode(); }));
}

Lookahead::~Lookahead() { stop(); }

void Lookahead::stop() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    decodable_.notifyAll();
    writable_.notifyAll();
    threads_.clear();  // joins them
}

std::vector<std::unique_ptr<io::File>> Lookahead::stagedFrom(std::size_t entry) {
    std::vector<std::unique_ptr<io::File>> staged;
    const auto first = static_cast<std::size_t>(std::lower_bound(files_.begin(), files_.end(), entry) - files_.begin());
    for (std::size_t order = first; order < flights_.size(); ++order) {
        const Flight* flight = flights_[order].get();
        if (flight && flight->file && flight->file->madeInHeldFolder()) staged.push_back(std::move(flights_[order]->file));
    }
    return staged;
}

// ------------------------------------------------------ the committing thread

std::size_t Lookahead::commitOrder(std::size_t entry) {
    committing_ = static_cast<std::size_t>(std::lower_bound(files_.begin(), files_.end(), entry) - files_.begin());
    return committing_;
}

std::exception_ptr Lookahead::openFailureOf(std::size_t entry) {
    io::Lock lock(mutex_);
    const std::size_t order = commitOrder(entry);
    // The writer may be held back by how far behind this thread is.
    if (writerWaits_) writable_.notifyOne();
    while (!flights_[order] || (flights_[order]->handed == 0 && !flights_[order]->decodeEnded)) {
        committerWaits_ = true;
        committable_.wait(lock);
        committerWaits_ = false;
    }
    return flights_[order]->openFailure;
}

bool Lookahead::nextWritten(std::size_t entry, WrittenBlock& block) {
    io::Lock lock(mutex_);
    Flight& flight = *flights_[commitOrder(entry)];
    while (flight.written.empty() && !flight.writeEnded) {
        committerWaits_ = true;
        committable_.wait(lock);
        committerWaits_ = false;
    }
    if (flight.written.empty()) return false;
    block = std::move(flight.written.front());
    flight.written.pop_front();
    return true;
}

StagedOutcome Lookahead::finish(std::size_t entry) {
    io::Lock lock(mutex_);
    const std::size_t order = commitOrder(entry);
    Flight& flight = *flights_[order];
    StagedOutcome outcome{flight.openFailure, flight.writeFailure, flight.decodeFailure, nullptr};
    if (flight.file->madeInHeldFolder()) outcome.file = std::move(flight.file);
    // A writer that stopped at a failure may have left the entry's decoder
    // at work: that frees the flight when it ends.
    if (flight.decodeEnded) {
        flights_[order].reset();
    } else {
        flight.finished = true;
    }
    --entriesInFlight_;
    if (decodersWaiting_ != 0 && entriesInFlight_ <= kEntryBudget / 2) decodable_.notifyAll();
    return outcome;
}

// ------------------------------------------------------------- decoders

void Lookahead::decode() {
    io::Lock lock(mutex_);
    for (;;) {
        while (!stopping_ && nextDecode_ < files_.size() && entriesInFlight_ >= kEntryBudget) {
            ++decodersWaiting_;
            decodable_.wait(lock);
            --decodersWaiting_;
        }
        if (stopping_ || nextDecode_ == files_.size()) return;
        const std::size_t order = nextDecode_++;
        ++entriesInFlight_;
        flights_[order] = std::make_unique<Flight>();
        Flight& flight = *flights_[order];
        const std::size_t entry = files_[order];
        mutex_.unlock();
        std::exception_ptr openFailure, decodeFailure;
        std::unique_ptr<EntryData> data;
        try {
            data = source_.open(entry, true);
        } catch (...) {
            openFailure = std::current_exception();
        }
        if (data) {
            BlockOutput output(entries_[entry].size, [&](Block&& block) { handOver(order, flight, std::move(block)); });
            bool stopped = false;
            try {
                data->decode(output, output);
            } catch (const Stopped&) {
                stopped = true;
            } catch (...) {
                decodeFailure = std::current_exception();
            }
            try {
                if (!stopped) output.finish();
            } catch (const Stopped&) {
            }
        }
        mutex_.lock();
        if (flight.finished) {
            flights_[order].reset();
            continue;
        }
        flight.openFailure = openFailure;
        flight.decodeFailure = decodeFailure;
        flight.decodeEnded = true;
        if (writerWaits_ && writing_ == order) writable_.notifyOne();
        if (committerWaits_ && committing_ == order) committable_.notifyOne();
    }
}

void Lookahead::handOver(std::size_t order, Flight& flight, Block&& block) {
    io::Lock lock(mutex_);
    const std::uint64_t size = block.bytes.size();
    for (;;) {
        if (stopping_ || flight.finished) throw Stopped{};
        const bool head = order == writing_;
        if (bytes_.fits(size) || (head && flight.decoded.size() < kHeadBlocks)) break;
        if (head) headWaits_ = true;
        ++decodersWaiting_;
        decodable_.wait(lock);
        --decodersWaiting_;
    }
    bytes_.take(size);
    flight.decoded.push_back(std::move(block));
    ++flight.handed;
    if (writerWaits_ && writing_ == order) writable_.notifyOne();
    if (committerWaits_ && committing_ == order && flight.handed == 1) committable_.notifyOne();
}

// --------------------------------------------------------------- writer

void Lookahead::write() {
    io::Lock lock(mutex_);
    for (; writing_ < files_.size(); ++writing_) {
        const std::size_t order = writing_;
        // A decoder may wait for room that the entry the writer is now on
        // always has.
        if (decodersWaiting_ != 0) decodable_.notifyAll();
        while (!stopping_ && (!flights_[order] || order >= committing_ + kStagedAhead)) {
            writerWaits_ = true;
            writable_.wait(lock);
            writerWaits_ = false;
        }
        if (stopping_) return;
        Flight& flight = *flights_[order];
        const bool goOn = writeEntry(order, flight, lock);
        flight.writeEnded = true;
        if (committerWaits_ && committing_ == order) committable_.notifyOne();
        if (!goOn) return;
    }
}

void Lookahead::awaitDecoded(Flight& flight, io::Lock& lock) {
    while (!stopping_ && flight.decoded.empty() && !flight.decodeEnded) {
        writerWaits_ = true;
        writable_.wait(lock);
        writerWaits_ = false;
    }
}

// Format notes: an entry whose data could not be found gets no file.  A
// decoding that failed leaves its file with the bytes before the failure,
// closed but not stamped, as on one thread.  The time and the permissions
// count for nothing: a failure to set them leaves the file as it is.  A
// failure to close counts when the file was to be complete.
bool Lookahead::writeEntry(std::size_t order, Flight& flight, io::Lock& lock) {
    awaitDecoded(flight, lock);
    if (stopping_) return false;
    if (flight.decoded.empty() && flight.openFailure) return true;
    const PlannedEntry& entry = entries_[files_[order]];
    io::File& file = *flight.file;
    std::exception_ptr failure;
    mutex_.unlock();
    try {
        staging_.create(file, files_[order]);
    } catch (...) {
        failure = std::current_exception();
    }
    mutex_.lock();
    while (!failure) {
        awaitDecoded(flight, lock);
        if (stopping_ || flight.decoded.empty()) break;
        Block block = std::move(flight.decoded.front());
        flight.decoded.pop_front();
        const std::uint64_t size = block.bytes.size();
        mutex_.unlock();
        try {
            file.write(block.bytes.data(), static_cast<std::uint32_t>(size));
        } catch (...) {
            failure = std::current_exception();
        }
        // The block's bytes are let go here, outside the lock.
        std::vector<std::uint8_t>().swap(block.bytes);
        mutex_.lock();
        bytes_.release(size);
        if (decodersWaiting_ != 0 && (headWaits_ || bytes_.halfFree())) {
            headWaits_ = false;
            decodable_.notifyAll();
        }
        if (failure) break;
        flight.written.push_back(WrittenBlock{std::move(block.reports), block.end});
        if (committerWaits_ && committing_ == order) committable_.notifyOne();
    }
    const bool complete = !failure && !stopping_ && !flight.decodeFailure;
    mutex_.unlock();
    if (complete) {
        if (entry.modified) file.setModificationFileTime(*entry.modified);
        if (entry.permissions) file.setPermissions(*entry.permissions & ~io::platform::creationMask());
    }
    try {
        file.close();
    } catch (...) {
        if (complete) failure = std::current_exception();
    }
    mutex_.lock();
    flight.writeFailure = failure;
    return !failure && !stopping_;
}

}  // namespace morva5
