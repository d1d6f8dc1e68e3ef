// morva5::EntryPool: worker threads that decode an archive's entries ahead
// of the thread that extracts them, in directory order, into memory.
//
// Rules of the pool (its workers, the FileWriter of zip/file_writer.h and
// the writer of a large entry's PipelinedOutput, zip/pipelined_output.h,
// are the only threads of an extraction besides the committing thread):
//
// - The committing thread is the thread that runs the reader's decode.  It
//   alone raises events, reads and writes the unpacker's records, resolves
//   names and creates files; it writes, stamps and closes them too, but for
//   those it hands to the FileWriter.  It takes the entries' results in
//   directory order with take().
// - A worker runs the work function on one entry at a time: the function
//   may read the archive file (by position, through its own input), the
//   password and the entries' descriptions, and decode into the result it
//   is handed; nothing else.  It raises no event and lets nothing escape:
//   every failure is kept in the result, for the committing thread to
//   raise when it reaches that entry, after the entries before it.
// - Workers take entries in directory order, skipping those the pool does
//   not handle (sized kCommitted: folders and entries too large for
//   memory, which the committing thread decodes itself).  An entry is taken
//   only while the declared sizes of the entries taken and not yet handed
//   over stay within the byte budget (one entry is always allowed) and
//   fewer than the entry budget are in flight, so memory stays bounded.
// - A failure or a cancel on the committing thread ends the pool by its
//   destruction: workers finish the entry in hand, take no other, and are
//   joined; their results are dropped.
// - Waking is targeted and rare, for entries of a few bytes cost little to
//   decode and every wake is a system call on the committing thread's
//   path: a handover wakes one waiting worker only once at most half of
//   each budget is in flight (so a worker that found no room sleeps until
//   there is room for many entries, not just the one handed over), a
//   worker that takes an entry wakes another when the next entry fits too,
//   and a worker wakes the committing thread only when it finished the
//   entry that thread waits for.  No wake is lost: a worker tests for room
//   under the lock before it waits, and when the committing thread waits
//   for an entry no worker has taken, every entry before it was handed
//   over, the last handover leaving nothing in flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "file_system/threads.h"
#include "zip/flight_budget.h"

namespace morva5 {

// What a worker made of one file entry.
struct DecodedEntry {
    // A failure before the entry's output was begun (its local header not
    // found or not valid); nothing else is set then.
    std::exception_ptr beforeOutput;
    // The decoded bytes: all of them, or those written before a failure.
    std::vector<std::uint8_t> bytes;
    // The positions the entry's progress output reported, in order, the
    // final report (made however the decoding ended) last.
    std::vector<std::uint64_t> progress;
    // The decoding's failure (data, size, CRC-32, password), after bytes.
    std::exception_ptr failure;
};

class EntryPool {
public:
    // Size of an entry the pool leaves to the committing thread.
    static constexpr std::uint64_t kCommitted = ~std::uint64_t{0};

    using Work = std::function<void(std::size_t index, DecodedEntry& result)>;

    // sizes: each entry's declared size in memory, or kCommitted.  The
    // workers start at once.
    EntryPool(unsigned workers, std::uint64_t byteBudget, std::size_t entryBudget, std::vector<std::uint64_t> sizes,
              Work work);
    // Stops the workers and joins them.
    ~EntryPool();
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;

    bool handles(std::size_t index) const { return sizes_[index] != kCommitted; }
    // Waits until the entry is decoded and hands its result over; entries
    // are taken in directory order.
    DecodedEntry take(std::size_t index);

private:
    // A worker's loop: the next entry the budgets allow, until none is left
    // or the pool stops.
    void serve();

    const std::vector<std::uint64_t> sizes_;
    const Work work_;

    io::Mutex mutex_;           // guards everything below
    io::Condition workable_;    // for workers: an entry was handed over, or the pool stops
    io::Condition finished_;    // for the committing thread: an entry was finished
    std::size_t awaited_ = 0;   // the entry the committing thread waits for, when it waits
    std::size_t next_ = 0;     // the first entry no worker has taken
    FlightBudget budget_;       // declared sizes of entries taken and not handed over
    std::vector<std::unique_ptr<DecodedEntry>> results_;  // by index, finished and not yet handed over
    bool stopping_ = false;

    std::vector<std::unique_ptr<io::Thread>> workers_;  // last: they start when all else is ready
};

}  // namespace morva5
