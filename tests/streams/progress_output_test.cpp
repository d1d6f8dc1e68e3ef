/*
 * Drives stream::ProgressOutput over an in-memory sink and checks when its listeners hear of a new
 * position. A write reports at most once, after its bytes have gone out, when the bytes since the
 * last report reach the granule given to the constructor. The destructor then sends one more
 * report. Tests that check this final report keep the output in an inner block and compare after
 * its closing brace, with the sink and the listeners declared outside so that they outlive it.
 */
#include "streams/progress_output.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/exceptions.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;

struct Recorder : stream::ProgressListener {
    void notify(const stream::ProgressEvent& event) override {
        positions.push_back(event.position);
        totals.push_back(event.total);
        // The position is stored before the throw, so a notification that throws still shows up in
        // positions. A throwAt of zero means no throwing.
        if (throwAt != 0 && event.position >= throwAt) throw vellox5::exception::Evacuation("");
    }
    std::vector<std::uint64_t> positions;
    std::vector<std::uint64_t> totals;
    std::uint64_t throwAt = 0;
};

struct WriteCase {
    const char* name;
    std::vector<std::uint32_t> writes;  // block writes; 0 stands for one one-byte write
    // The destructor's report is left out here; the test adds it itself.
    std::vector<std::uint64_t> during;  // notifications while writing
};

class ProgressOutputWrites : public testing::TestWithParam<WriteCase> {};

TEST_P(ProgressOutputWrites, NotifiesOncePerGranuleCrossingWrite) {
    const WriteCase& c = GetParam();
    test::MemoryOutput inner;
    Recorder recorder;
    std::uint64_t total = 0;
    {
        stream::ProgressOutput output(&inner, 16384, 0);
        output.addListener(&recorder);
        const Bytes block(100000, 0x5A);
        for (std::uint32_t length : c.writes) {
            if (length == 0) {
                output.write(std::uint8_t{1});
                total += 1;
            } else {
                output.write(block.data(), length);
                total += length;
            }
        }
        // Compared while the output is still alive, so the destructor's report cannot be among the
        // positions yet.
        EXPECT_EQ(recorder.positions, c.during);
        EXPECT_EQ(output.tell(), total);
    }
    // The last report comes from the destructor, with the final position.
    std::vector<std::uint64_t> all = c.during;
    // The final report is sent even when it says nothing new: "nothing" ends with {0}, and
    // "exactGranule" with {16384, 16384}.
    all.push_back(total);
    EXPECT_EQ(recorder.positions, all);
    // The output is told no expected total, so each event carries kEverything instead.
    for (std::uint64_t t : recorder.totals) EXPECT_EQ(t, stream::kEverything);
    EXPECT_EQ(inner.bytes.size(), total);
}

// The count restarts from zero after a report and does not aim at multiples of the granule. In the
// last case 20000 reports at once; 16000 more pass 32768 in silence because 16000 is below 16384;
// 384 more make exactly 16384 and report 36384. A write of 100000 covers several granules but
// still gives one notification.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressOutputWrites,
    testing::Values(WriteCase{"nothing", {}, {}},
                    WriteCase{"justBelowGranule", {16383}, {}},
                    WriteCase{"thenOneByte", {16383, 0}, {16384}},
                    WriteCase{"thenOneByteBlock", {16383, 1}, {16384}},
                    WriteCase{"exactGranule", {16384}, {16384}},
                    WriteCase{"oneBigWrite", {100000}, {100000}},
                    WriteCase{"countRestartsAfterReport", {20000, 16000, 384}, {20000, 36384}}),
    [](const testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

TEST(ProgressOutput, StartPositionAndOrderOfListeners) {
    test::MemoryOutput inner;
    std::vector<int> order;
    struct Tagged : stream::ProgressListener {
        Tagged(std::vector<int>* order, int tag) : order(order), tag(tag) {}
        void notify(const stream::ProgressEvent&) override { order->push_back(tag); }
        std::vector<int>* order;
        int tag;
    } first(&order, 1), second(&order, 2);
    Recorder recorder;
    {
        // The third argument is where positions begin: ten bytes written from 1000 give 1010, in
        // tell() and in the events alike. Those ten bytes also fill the granule of 10.
        stream::ProgressOutput output(&inner, 10, 1000);
        output.addListener(&first);
        output.addListener(&second);
        output.addListener(&recorder);
        const Bytes block(10, 1);
        output.write(block.data(), 10);
        EXPECT_EQ(output.tell(), 1010u);
    }
    // Listeners are called in the order they were added, one round for the write and one for the
    // destructor.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(recorder.positions, (std::vector<std::uint64_t>{1010, 1010}));
}

TEST(ProgressOutput, ListenerExceptionLeavesTheWriteAndIsSwallowedAtTheEnd) {
    test::MemoryOutput inner;
    Recorder recorder;
    recorder.throwAt = 1;
    {
        stream::ProgressOutput output(&inner, 4, 0);
        output.addListener(&recorder);
        const Bytes block(5, 1);
        EXPECT_THROW(output.write(block.data(), 5), vellox5::exception::Evacuation);
        // The bytes went out before the listener was asked.
        EXPECT_EQ(inner.bytes.size(), 5u);
    }  // the final report throws too, and must not escape
    // The write that threw was still counted, so the final report repeats position 5 rather than
    // giving 0.
    EXPECT_EQ(recorder.positions, (std::vector<std::uint64_t>{5, 5}));
}

TEST(ProgressOutput, OtherOperationsPassThrough) {
    test::MemoryOutput inner;
    stream::ProgressOutput output(&inner, 16384, 0);
    output.flush();
    EXPECT_EQ(inner.flushes, 1);
}

}  // namespace

namespace {

TEST(ProgressOutput, FillAndCopyAreCounted) {
    test::MemoryOutput inner;
    Recorder recorder;
    {
        stream::ProgressOutput output(&inner, 4, 0);
        output.addListener(&recorder);
        output.fill(4, 0);
        test::MemoryInput source({1, 2, 3, 4});
        output.copy(source, stream::kEverything);
        EXPECT_EQ(output.tell(), 8u);
    }
    // The fill reaches the granule at 4, the copied bytes reach it again at 8, and the destructor
    // repeats 8.
    EXPECT_EQ(recorder.positions, (std::vector<std::uint64_t>{4, 8, 8}));
    EXPECT_EQ(inner.bytes.size(), 8u);
}

}  // namespace
