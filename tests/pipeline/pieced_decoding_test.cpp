// PiecedDecoding: an entry of independent pieces decoded on several
// threads gives exactly what decoding it as one stream gives, whatever the
// pieces claim.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "pipeline/pieced_decoding.h"
#include "streams/crc32.h"
#include "streams/output.h"
#include "streams/progress_listener.h"
#include "streams/vector_output.h"
#include "support/failure_text.h"

namespace {

std::uint8_t byteAt(std::uint64_t position) { return static_cast<std::uint8_t>(position * 7 + position / 251); }

// Data of pieces of the given lengths, whose one stream is the bytes
// byteAt(0...).  A piece may be made to fail (as one that does not end where
// its index says); the stream may fail at a position, or end with a CRC-32
// that is not its bytes' (then the pieces' whole fails its check too).
class TestData : public morva5::EntryData {
public:
    explicit TestData(std::vector<std::uint64_t> lengths) : lengths_(std::move(lengths)) {
        for (const std::uint64_t length : lengths_) size_ += length;
    }

    std::size_t failingPiece = ~std::size_t{0};
    std::uint64_t streamFailsAt = ~std::uint64_t{0};
    bool crcWrong = false;
    std::atomic<int> streamsDecoded{0};

    std::vector<std::uint64_t> pieces() const override { return lengths_; }

    void decode(stream::Output& output, stream::ProgressListener&) override {
        ++streamsDecoded;
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t at = 0; at < size_;) {
            if (at >= streamFailsAt) throw vellox5::exception::BadData("damaged");
            bytes.clear();
            for (std::uint64_t end = std::min(size_, at + 10007); at < end && at < streamFailsAt; ++at)
                bytes.push_back(byteAt(at));
            output.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        }
        if (crcWrong) throw vellox5::exception::BadData("CRC mismatch");
    }

    void decodePiece(std::size_t piece, stream::Output& output) override {
        if (piece == failingPiece) throw vellox5::exception::BadData("not where the index says");
        std::uint64_t start = 0;
        for (std::size_t i = 0; i < piece; ++i) start += lengths_[i];
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t p = start; p < start + lengths_[piece]; ++p)
            bytes.push_back(byteAt(p));
        output.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }

    void checkPieces(std::uint32_t crc32) override {
        std::vector<std::uint8_t> bytes;
        for (std::uint64_t p = 0; p < size_; ++p) bytes.push_back(byteAt(p));
        if (crcWrong || crc32 != ~algorithm::Crc32::update(algorithm::Crc32::kZipInitial, bytes.data(), bytes.size()))
            throw vellox5::exception::BadData("CRC mismatch");
    }

    std::string stream(std::uint64_t upTo) const {
        std::string bytes;
        for (std::uint64_t p = 0; p < std::min(upTo, size_); ++p) bytes += static_cast<char>(byteAt(p));
        return bytes;
    }

private:
    std::vector<std::uint64_t> lengths_;
    std::uint64_t size_ = 0;
};

struct Row {
    const char* name;
    std::size_t failingPiece;
    std::uint64_t streamFailsAt;
    bool crcWrong;
    const char* failure;
    int streams;  // one-stream decodings expected
};

class Pieces : public ::testing::TestWithParam<Row> {};

constexpr std::size_t kNone = ~std::size_t{0};
constexpr std::uint64_t kWhole = ~std::uint64_t{0};

TEST_P(Pieces, GiveWhatOneStreamGives) {
    const Row& row = GetParam();
    std::vector<std::uint64_t> lengths(40, 1u << 20);
    lengths.back() = 12345;
    TestData data(lengths);
    data.failingPiece = row.failingPiece;
    data.streamFailsAt = row.streamFailsAt;
    data.crcWrong = row.crcWrong;
    std::vector<std::uint8_t> bytes;
    stream::VectorOutput output(&bytes);
    const std::string failure = test::failureOf([&] { morva5::PiecedDecoding(data, 3).run(output); });
    EXPECT_EQ(failure, row.failure);
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == data.stream(row.streamFailsAt));
    EXPECT_EQ(data.streamsDecoded, row.streams);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pieces,
    ::testing::Values(Row{"allHold", kNone, kWhole, false, "no exception", 0},
                      Row{"oneFails", 17, kWhole, false, "no exception", 1},
                      Row{"theFirstFails", 0, kWhole, false, "no exception", 1},
                      // Damaged data fails as the one stream fails there.
                      Row{"damaged", 30, (30u << 20) + 5000, false, "Bad data: damaged", 1},
                      // Every piece holds, but not the whole: the one stream's failure.
                      Row{"crcWrong", kNone, kWhole, true, "Bad data: CRC mismatch", 1}),
    [](const ::testing::TestParamInfo<Row>& info) { return info.param.name; });

// A failing output (the committing thread done with the entry) stops the
// decoding: the failure comes out, the helpers are joined.
TEST(Pieces, AFailingOutputStopsThem) {
    class Failing : public stream::Output {
    public:
        void write(const std::uint8_t*, std::uint32_t) override {
            if (++writes_ == 3) throw vellox5::exception::Evacuation("");
        }
        void write(std::uint8_t) override {}
        std::uint64_t tell() override { return 0; }

    private:
        int writes_ = 0;
    } output;
    TestData data(std::vector<std::uint64_t>(20, 1u << 20));
    EXPECT_EQ(test::failureOf([&] { morva5::PiecedDecoding(data, 3).run(output); }), "Evacuation: ");
}

}  // namespace
