// CompressionPool: reads and compresses the data of an archive's files on
// worker threads, and hands the results to the writing thread in the order
// of the archive.
//
// The work comes as units, planned before the pool starts: a file of up to
// the piece threshold is one unit, a larger one a unit for each piece.
//
// Threads and their rules:
// - Workers take units in their order, each the next one not taken.  A
//   worker opens the unit's file, reads the unit's bytes once, computes
//   their CRC-32 and compresses them with its own DeflateEncoder; in an
//   encrypted archive it also encrypts a unit that is a whole file (the
//   pieces of a file are encrypted in order by the writer).  Workers
//   touch nothing shared but the pool's state under its lock, and the
//   entries and the password, which nobody changes.
// - The writing thread (the one that calls next()) takes the results in
//   the units' order and writes them; it alone touches the output.
// - Memory: a unit holds its input and its output while it is compressed,
//   its output until it is taken.  A worker takes a unit only when what all
//   units taken and not yet handed over may hold (twice their input, with
//   some room) stays within the budget, or when nothing is held at all (a
//   unit larger than the budget then runs alone).  Units are taken in order
//   and the writing thread waits for the first of them, which is always
//   taken: the budget never blocks it.
// - Failure: a unit that cannot be read, or changed while it was read,
//   comes to the writing thread as its result's failure (the message to
//   show); no worker takes a unit after it, so the writing thread meets
//   the first failure in the archive's order, and the same one however
//   many workers there are.  An interrupt (io::platform::catchInterrupts)
//   fails the next unit taken in the same way.
// - Destruction stops the workers after their current unit and joins them,
//   also when the writing thread gives up early.
#pragma once

#include "engine/wiped_string.h"
#include "file_system/threads.h"
#include "front_end/mksfx/source_tree.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sfx {

struct DataUnit {
    std::size_t entry = 0;      // the index of its entry
    std::uint64_t offset = 0;   // where its bytes start in the entry's file
    std::uint64_t length = 0;   // how many
    bool whole = true;          // the entry's data whole; else one piece of it
    bool last = true;           // the entry's last unit
};

struct UnitResult {
    std::vector<std::uint8_t> data;  // as the archive holds it (a piece before its encryption)
    std::uint32_t crc32 = 0;         // of the unit's input
    bool stored = false;             // the input as it is: method stored, or level 0
    std::string failure;             // why the unit's input could not be had, when it could not
};

class CompressionPool {
public:
    // level 0 keeps every unit's input as it is; with a password every
    // whole unit is encrypted.  The units must outlive the pool; so must
    // the entries and the password.
    CompressionPool(const std::vector<SourceEntry>& entries, const std::vector<DataUnit>& units, int level,
                    unsigned workers, std::uint64_t budget, const morva5::WipedString* password = nullptr);
    ~CompressionPool();
    CompressionPool(const CompressionPool&) = delete;
    CompressionPool& operator=(const CompressionPool&) = delete;

    // The next unit's result, in the units' order; waits until it is done.
    UnitResult next();

private:
    void work();
    UnitResult compress(const DataUnit& unit, class DeflateEncoder* encoder) const;
    static std::uint64_t cost(const DataUnit& unit) { return 2 * unit.length + 4096; }

    const std::vector<SourceEntry>& entries_;
    const std::vector<DataUnit>& units_;
    const int level_;
    const std::uint64_t budget_;
    const morva5::WipedString* const password_;  // nullptr: no encryption

    io::Mutex mutex_;
    io::Condition room_;     // for workers waiting on the budget: it grew, a unit failed, or the pool stops
    io::Condition ready_;    // for the writing thread: the unit it waits for is done
    unsigned roomWaiters_ = 0;      // workers waiting on room_
    std::size_t nextUnit_ = 0;      // the next unit to take
    std::size_t nextResult_ = 0;    // the next unit to hand over
    std::size_t firstFailure_;      // the first unit that failed (units_.size(): none)
    std::uint64_t held_ = 0;        // what the units taken and not handed over may hold
    std::map<std::size_t, UnitResult> done_;  // results waiting to be handed over
    bool stopping_ = false;
    std::vector<std::unique_ptr<io::Thread>> workers_;
};

}  // namespace sfx
