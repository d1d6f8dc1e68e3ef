// morva5::Lookahead: decoders that decode a run's file entries ahead of the
// committing thread, in directory order, into blocks in memory, so that
// the run takes what one thread takes less the time of decoding.
//
// Rules of the lookahead (its decoders are the only threads of an
// extraction besides the committing thread, the one that runs the
// ExtractionPipeline):
//
// - The committing thread alone raises events, reads and writes the
//   unpacker's records, makes folders and files, writes, stamps, closes
//   and deletes them, in the order of the entries.  From the lookahead it
//   takes only results that are the same whatever the threads and their
//   timing: whether an entry's data was found, its blocks in order, and
//   how its decoding ended.  So a run leaves the files, folders, events and
//   failure that one thread leaves (extraction_pipeline.h).
// - A decoder takes the next file entry in directory order, opens its data
//   (reading the archive by position, through an input of its own) and
//   decodes it into blocks (BlockOutput), which it hands over one by one;
//   an entry of independent pieces with helpers of its own
//   (PiecedDecoding), as many as there are decoders.
//   It raises no event and touches no file; every failure is kept with the
//   entry, for the committing thread to raise when it gets there.
// - Budgets: the decoded bytes not yet taken stay within kByteBudget and
//   the entries taken and not yet finished within kEntryBudget, except that
//   the entry the committing thread is on may always have up to kHeadBlocks
//   blocks waiting (else it could wait for a block that waits for room
//   taken by later entries).  So memory stays bounded however large the
//   entries.
// - The committing thread stops the lookahead by destroying it (a cancel,
//   a failure, the end): each decoder finishes the block in hand, takes
//   nothing more, and is joined; what was decoded is dropped.
// - Wakes are few, each being a system call: a thread is woken only when it
//   waits for what another has just done, and decoders waiting for room only
//   once there is room for many blocks or entries, not just one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

#include "file_system/threads.h"
#include "pipeline/block_output.h"
#include "pipeline/entry_plan.h"
#include "pipeline/flight_budget.h"

namespace morva5 {

class Lookahead {
public:
    static constexpr std::uint64_t kByteBudget = 8u << 20;
    static constexpr std::size_t kEntryBudget = 256;
    static constexpr std::size_t kHeadBlocks = 4;
    static constexpr std::size_t kSpareBlocks = 16;

    // files: the indexes of the file entries, in order.  The decoders start
    // at once.
    Lookahead(const std::vector<PlannedEntry>& entries, std::vector<std::size_t> files, EntrySource& source,
              unsigned decoders);
    // Stops the decoders and joins them.
    ~Lookahead();
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // Waits until the decoder that took the entry has opened its data; its
    // failure, if it could not.
    std::exception_ptr openFailureOf(std::size_t entry);
    // Waits for the entry's next block: true with it (its buffer is the
    // committing thread's, to give back with spare()), false when there is
    // none left.
    bool next(std::size_t entry, Block& block);
    // Takes a written block's buffer back for the decoders.
    void spare(std::vector<std::uint8_t>&& bytes);
    // The committing thread is done with the entry (whatever of it was not
    // taken is dropped): how its decoding ended.
    std::exception_ptr finish(std::size_t entry);

private:
    // One file entry between a decoder and the committing thread.
    struct Flight {
        std::deque<Block> decoded;         // decoded, not yet taken
        std::size_t handed = 0;            // blocks handed over so far
        bool decodeEnded = false;          // every block handed over
        std::exception_ptr openFailure;    // set with decodeEnded: its data was not found
        std::exception_ptr decodeFailure;  // set with decodeEnded: its decoding failed after its last block
        bool finished = false;             // the committing thread is done with it; its decoder frees it
        bool decoderWaits = false;         // its decoder waits for room
    };
    // Thrown from a decoder's block sink when its entry or the lookahead is
    // done with.
    struct Stopped {};

    void decode();  // a decoder's loop
    // A decoder's block sink: waits for room, takes the block's contents
    // (leaving a spare buffer in their place) and hands them over.
    void handOver(std::size_t order, Flight& flight, Block& block);
    // The order of a file entry among files_; the committing thread is on
    // it from now on.
    std::size_t commitOrder(std::size_t entry);
    // Gives room back: bytes of a block taken, or an entry finished.
    void released();
    // Before the committing thread waits for the flight: its decoder, should
    // it wait for room, has it now, the flight being the committing thread's.
    void wakeDecoderOf(const Flight& flight);

    const std::vector<PlannedEntry>& entries_;
    const std::vector<std::size_t> files_;   // the file entries' indexes, in order
    EntrySource& source_;
    const unsigned decoders_;                 // and as many threads decode an entry of pieces

    io::Mutex mutex_;                         // guards everything below
    io::Condition room_;                      // for decoders: room for an entry or a block, or stop
    io::Condition decoded_;                   // for the committing thread: a block, an end
    std::vector<std::unique_ptr<Flight>> flights_;  // by order among files_: taken and not finished
    std::size_t nextDecode_ = 0;              // the first order no decoder has taken
    std::size_t committing_ = 0;              // the order the committing thread is on
    FlightBudget bytes_;                      // decoded bytes not yet taken
    std::size_t entriesInFlight_ = 0;         // taken by decoders, not yet finished
    // Buffers of whole blocks, written and given back, for the decoders to
    // fill again: a large entry would otherwise map and fault in fresh
    // memory for every block.
    std::vector<std::vector<std::uint8_t>> spares_;
    bool committerWaits_ = false;             // the committing thread waits on decoded_
    std::size_t waiters_ = 0;                 // decoders waiting on room_
    bool stopping_ = false;

    std::vector<std::unique_ptr<io::Thread>> threads_;  // last: they start when all else is ready
};

}  // namespace morva5
