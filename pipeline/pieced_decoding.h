// morva5::PiecedDecoding: one entry whose data is independent pieces,
// decoded on several threads at once and written in order, so that a large
// entry is not held to one thread's speed.
//
// Rules of a pieced decoding (its helper threads are an extraction's only
// threads besides the lookahead's decoders, the finisher and the
// committing thread):
//
// - The thread that runs it (the decoder that took the entry) owns the
//   output: it alone writes to it, the pieces' bytes in their order, and
//   raises nothing.  It decodes the next piece itself when no helper has
//   taken it, and later pieces while a helper still decodes the one it
//   waits for.
// - A helper takes the next piece no thread has taken, decodes it into
//   memory and leaves it for the owner; it touches nothing else, and keeps
//   every failure with its piece.  Pieces are taken in order and only while
//   the bytes decoded and not yet written stay within kByteBudget (one
//   piece always may), so memory stays bounded.
// - A pieced decoding gives exactly what decoding the data as one stream
//   gives: a piece that decodes without failing gives the stream's bytes of
//   its part (EntryData::decodePiece checks that it is what the index
//   claims), and the whole is checked by its CRC-32.  Should any check fail, or a piece be damaged, the
//   helpers stop and the data is decoded as one stream after all, its first
//   bytes (those of the pieces already written, which are the stream's)
//   left out, so that a damaged or lying index gives one stream's result:
//   its bytes, its failure.
// - A failure of the output (the committing thread stops the entry) stops
//   the helpers and is thrown on; the helpers are joined before run returns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "file_system/threads.h"
#include "pipeline/entry_plan.h"
#include "pipeline/flight_budget.h"

namespace stream {
class Output;
}

namespace morva5 {

class PiecedDecoding {
public:
    static constexpr std::uint64_t kByteBudget = 16u << 20;

    // data.pieces() must not be empty.  helpers: how many threads help.
    PiecedDecoding(EntryData& data, unsigned helpers);
    ~PiecedDecoding();
    PiecedDecoding(const PiecedDecoding&) = delete;
    PiecedDecoding& operator=(const PiecedDecoding&) = delete;

    // Decodes the data into output, pieces at once where they hold, else as
    // one stream; throws what decoding the data as one stream throws, or the
    // output's failure.
    void run(stream::Output& output);

private:
    struct Piece {
        bool taken = false;
        bool done = false;
        std::vector<std::uint8_t> bytes;  // its output, when done
        std::exception_ptr failure;        // why it is not what was claimed
    };

    void help();  // a helper's loop
    // Decodes a piece into its record; returns false when it failed.
    bool decode(std::size_t index, Piece& piece);
    // Waits for the piece, decoding it here when nobody took it, and later
    // ones meanwhile; false when it failed.
    bool await(std::size_t index);
    // Takes the piece next_ and decodes it, mutex_ held on entry and exit
    // but not while decoding; returns its index.
    std::size_t decodeNext();
    // Stops the helpers (each finishes the piece in hand) and joins them.
    void stop();

    EntryData& data_;
    const std::vector<std::uint64_t> lengths_;

    io::Mutex mutex_;                 // guards everything below
    io::Condition room_;              // for helpers: a piece written, or stop
    io::Condition done_;              // for the owner: a piece decoded
    std::vector<Piece> pieces_;
    std::size_t next_ = 0;            // the first piece no thread has taken
    std::size_t written_ = 0;         // the pieces written to the output
    FlightBudget bytes_;              // decoded pieces' bytes not yet written
    bool ownerWaits_ = false;
    bool stopping_ = false;

    std::vector<std::unique_ptr<io::Thread>> helpers_;  // last: they start when all else is ready
};

}  // namespace morva5
