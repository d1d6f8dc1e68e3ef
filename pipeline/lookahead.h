// morva5::Lookahead: the threads that decode and write a run's file entries
// ahead of the committing thread, so that the run takes what one thread
// takes less the time of decoding and of writing files.
//
// Rules of the lookahead (its decoders and its writer are the only threads
// of an extraction besides the committing thread, the one that runs the
// ExtractionPipeline):
//
// - The committing thread alone raises events, reads and writes the
//   unpacker's records, makes folders, moves finished files to their
//   place and deletes what a failure leaves, in the order of the entries.
//   What it does rests only on results that are the same whatever the
//   threads and their timing: an entry's blocks, in order, each written or
//   failed, and how its decoding ended.  So a run leaves the files, folders,
//   events and failure that one thread leaves (the pipeline's design,
//   extraction_pipeline.h).
// - A decoder takes the next file entry in directory order, opens its data
//   (reading the archive by position, through an input of its own) and
//   decodes it into blocks (BlockOutput), which it hands to the writer.  It
//   raises no event and touches no file; every failure is kept with the
//   entry.
// - The writer takes the file entries in directory order, one at a time:
//   makes the entry's staged file (Staging), writes its blocks in order as
//   they come, stamps it (time, permissions) and closes it, and then hands
//   the file to the committing thread; it tells each block it has written.
//   It touches nothing but staged files.  It stops at its first failure (a
//   create, write or close): it touches no later entry, so that no later
//   entry's bytes take the space that one thread would have given an
//   earlier one on a full disk.
// - Budgets: the decoded bytes not yet written stay within kByteBudget and
//   the entries taken and not yet committed within kEntryBudget, except that
//   the entry the writer is on may always have up to kHeadBlocks blocks
//   waiting (else the writer could wait for a block that waits for room
//   taken by later entries); the writer stays within kStagedAhead entries
//   of the committing thread.
// - The committing thread stops the lookahead (a cancel, a failure, going
//   on alone): each thread finishes the block in hand, takes nothing more,
//   and is joined.  What they made (staged files of the entries from the
//   stopping one on) is the committing thread's to undo.
// - Wakes are few, each being a system call: a thread is woken only when it
//   waits for what another has just done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "file_system/file.h"
#include "file_system/threads.h"
#include "pipeline/block_output.h"
#include "pipeline/entry_plan.h"
#include "pipeline/flight_budget.h"

namespace morva5 {

class Staging;

// A block the writer has written, as the committing thread learns of it.
struct WrittenBlock {
    std::vector<std::uint64_t> reports;  // its progress positions, to be told
    std::uint64_t end = 0;               // the entry's bytes up to and with it
};

// How the writer's work on a file entry ended, for the committing thread.
struct StagedOutcome {
    std::exception_ptr openFailure;    // its data could not be found: nothing was made
    std::exception_ptr writeFailure;   // its staged file could not be made, written or closed
    std::exception_ptr decodeFailure;  // its decoding failed after its last block
    std::unique_ptr<io::File> file;    // the staged file, closed, when one was made
};

class Lookahead {
public:
    static constexpr std::uint64_t kByteBudget = 8u << 20;
    static constexpr std::size_t kEntryBudget = 256;
    static constexpr std::size_t kHeadBlocks = 4;
    static constexpr std::size_t kStagedAhead = 64;

    // files: the indexes of the file entries, in order; permissions already
    // less the creation mask.  The threads start at once.
    Lookahead(const std::vector<PlannedEntry>& entries, std::vector<std::size_t> files, EntrySource& source,
              Staging& staging, unsigned decoders);
    // Stops the threads and joins them.
    ~Lookahead();
    Lookahead(const Lookahead&) = delete;
    Lookahead& operator=(const Lookahead&) = delete;

    // Waits until the decoder that took the entry has opened its data; its
    // failure, if it could not.
    std::exception_ptr openFailureOf(std::size_t entry);
    // Waits for the entry's next block in the file: true with it, false when
    // the writer is done with the entry (then finish() tells how).
    bool nextWritten(std::size_t entry, WrittenBlock& block);
    // How the writer's work on the entry ended; the committing thread then
    // is done with the entry (its budget goes back).
    StagedOutcome finish(std::size_t entry);

    // Stops and joins the threads; what they made stays.
    void stop();
    // After stop(): the staged files made for entries from the entry on
    // (the committing thread's to delete), in order.
    std::vector<std::unique_ptr<io::File>> stagedFrom(std::size_t entry);

private:
    // One file entry between the threads.
    struct Flight {
        std::deque<Block> decoded;         // decoded, not yet taken by the writer
        std::size_t handed = 0;            // blocks the decoder has handed over
        bool decodeEnded = false;          // the decoder has handed over every block
        std::exception_ptr openFailure;    // set before decodeEnded
        std::exception_ptr decodeFailure;  // set with decodeEnded
        std::deque<WrittenBlock> written;  // in the file, not yet taken by the committing thread
        bool writeEnded = false;           // the writer is done with it: the file is the committing thread's
        bool finished = false;             // the committing thread is done with it; its decoder frees it
        std::exception_ptr writeFailure;
        std::unique_ptr<io::File> file = std::make_unique<io::File>();  // the staged file
    };
    // Thrown from a decoder's block sink when the lookahead stops.
    struct Stopped {};

    void decode();  // a decoder's loop
    void write();   // the writer's loop
    // A decoder's block sink: waits for room, hands the block over.
    void handOver(std::size_t order, Flight& flight, Block&& block);
    // The writer's part for one entry; false when it failed or the
    // lookahead stops (the writer then stops).
    bool writeEntry(std::size_t order, Flight& flight, io::Lock& lock);
    // The writer waits until the decoder has handed over a block it has not
    // taken, or ended.
    void awaitDecoded(Flight& flight, io::Lock& lock);
    // The order of a file entry among files_; the committing thread is on
    // it from now on.
    std::size_t commitOrder(std::size_t entry);

    const std::vector<PlannedEntry>& entries_;
    const std::vector<std::size_t> files_;   // the file entries' indexes, in order
    EntrySource& source_;
    Staging& staging_;                        // the writer's alone

    io::Mutex mutex_;                         // guards everything below
    io::Condition decodable_;                 // for decoders: room, or stop
    io::Condition writable_;                  // for the writer: a block, an entry, room ahead, or stop
    io::Condition committable_;               // for the committing thread: what it waits for
    std::vector<std::unique_ptr<Flight>> flights_;  // by order among files_: taken and not finished
    std::size_t nextDecode_ = 0;              // the first order no decoder has taken
    std::size_t writing_ = 0;                 // the order the writer is on
    std::size_t committing_ = 0;              // the order the committing thread is on
    FlightBudget bytes_;                      // decoded bytes not yet written
    std::size_t entriesInFlight_ = 0;         // taken by decoders, not yet finished
    bool writerWaits_ = false;                // the writer waits on writable_
    bool committerWaits_ = false;             // the committing thread waits on committable_
    std::size_t decodersWaiting_ = 0;         // decoders waiting on decodable_
    bool headWaits_ = false;                  // the decoder of the writer's entry waits for room
    bool stopping_ = false;

    std::vector<std::unique_ptr<io::Thread>> threads_;  // last: they start when all else is ready
};

}  // namespace morva5
