#include "pipeline/pieced_decoding.h"

#include <algorithm>

#include "engine/exceptions.h"
#include "streams/crc32.h"
#include "streams/output.h"
#include "streams/progress_listener.h"
#include "streams/vector_output.h"

namespace morva5 {

namespace {

// The most one piece may hold for the pieces to be decoded at once: each is
// held in memory whole until its turn.
constexpr std::uint64_t kLargestPiece = 64u << 20;

// The first count bytes written to it go nowhere, the rest to the output:
// one stream's decoding goes on where the pieces written stopped.
class SkippingOutput : public stream::Output {
public:
    SkippingOutput(stream::Output& output, std::uint64_t count) : output_(output), skip_(count) {}

    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (data == nullptr) return;
        const auto skipped = static_cast<std::uint32_t>(std::min<std::uint64_t>(skip_, length));
        skip_ -= skipped;
        position_ += length;
        if (skipped < length) output_.write(data + skipped, length - skipped);
    }
    void write(std::uint8_t byte) override { write(&byte, 1); }
    std::uint64_t tell() override { return position_; }

private:
    stream::Output& output_;
    std::uint64_t skip_;          // bytes still to leave out
    std::uint64_t position_ = 0;  // bytes written to this output
};

// One stream's progress, which the pieced entry's blocks do not tell.
class NoReports : public stream::ProgressListener {
public:
    void notify(const stream::ProgressEvent&) override {}
};

}  // namespace

PiecedDecoding::PiecedDecoding(EntryData& data, unsigned helpers)
    : data_(data), lengths_(data.pieces()), pieces_(lengths_.size()), bytes_(kByteBudget, lengths_.size()) {
    for (unsigned i = 0; i < helpers; ++i) helpers_.push_back(std::make_unique<io::Thread>([this] { help(); }));
}

PiecedDecoding::~PiecedDecoding() { stop(); }

void PiecedDecoding::stop() {
    {
        io::Lock lock(mutex_);
        stopping_ = true;
    }
    room_.notifyAll();
    helpers_.clear();  // joins them
}

// Format notes: pieces of any length beyond kLargestPiece are not held in
// memory: such data is decoded as one stream from the start.
void PiecedDecoding::run(stream::Output& output) {
    std::uint64_t written = 0;
    bool whole = std::all_of(lengths_.begin(), lengths_.end(), [](std::uint64_t length) { return length <= kLargestPiece; });
    try {
        std::uint32_t crc = algorithm::Crc32::kZipInitial;
        for (std::size_t i = 0; whole && i < pieces_.size(); ++i) {
            if (!await(i)) {
                whole = false;
                break;
            }
            std::vector<std::uint8_t> bytes = std::move(pieces_[i].bytes);
            {
                io::Lock lock(mutex_);
                bytes_.release(lengths_[i]);
                ++written_;
                if (bytes_.halfFree()) room_.notifyAll();
            }
            output.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            crc = algorithm::Crc32::update(crc, bytes.data(), bytes.size());
            written += bytes.size();
        }
        stop();
        if (whole) {
            try {
                data_.checkPieces(~crc);
                return;
            } catch (const un::exception&) {
            }
        }
    } catch (...) {
        // The output's failure: the entry is done with.
        stop();
        throw;
    }
    SkippingOutput rest(output, written);
    NoReports reports;
    data_.decode(rest, reports);
}

void PiecedDecoding::help() {
    io::Lock lock(mutex_);
    for (;;) {
        while (!stopping_ && next_ < pieces_.size() && !bytes_.fits(lengths_[next_])) room_.wait(lock);
        if (stopping_ || next_ == pieces_.size()) return;
        const std::size_t index = decodeNext();
        if (ownerWaits_ && index == written_) done_.notifyOne();
    }
}

bool PiecedDecoding::await(std::size_t index) {
    Piece& piece = pieces_[index];
    io::Lock lock(mutex_);
    while (!piece.done) {
        // Pieces are taken in order, so one nobody took is next_.  While a
        // helper decodes this one, the owner decodes the next rather than
        // wait: with one helper, two threads decode, not one.
        if (!piece.taken || (next_ < pieces_.size() && bytes_.fits(lengths_[next_]))) {
            decodeNext();
            continue;
        }
        ownerWaits_ = true;
        done_.wait(lock);
        ownerWaits_ = false;
    }
    return !piece.failure;
}

std::size_t PiecedDecoding::decodeNext() {
    const std::size_t index = next_++;
    Piece& piece = pieces_[index];
    piece.taken = true;
    bytes_.take(lengths_[index]);
    mutex_.unlock();
    decode(index, piece);
    mutex_.lock();
    piece.done = true;
    return index;
}

bool PiecedDecoding::decode(std::size_t index, Piece& piece) {
    try {
        piece.bytes.reserve(static_cast<std::size_t>(lengths_[index]));
        stream::VectorOutput output(&piece.bytes);
        data_.decodePiece(index, output);
        if (piece.bytes.size() != lengths_[index])
            throw vellox5::exception::BadData("a piece ends elsewhere than its index says");
    } catch (...) {
        piece.failure = std::current_exception();
        std::vector<std::uint8_t>().swap(piece.bytes);
    }
    return !piece.failure;
}

}  // namespace morva5
