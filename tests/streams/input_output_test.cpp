// The default behaviour of stream::Input, stream::Output and the filters.
#include <gtest/gtest.h>

#include "engine/exceptions.h"
#include "streams/filter_input.h"
#include "streams/filter_output.h"
#include "streams/transform.h"
#include "support/memory_streams.h"

namespace {

using test::Bytes;
using test::MemoryInput;
using test::MemoryOutput;

// An input whose size cannot be told: only the one-byte read of its own.
class PlainInput : public stream::Input {
public:
    explicit PlainInput(Bytes bytes) : bytes_(std::move(bytes)) {}
    using stream::Input::read;
    // Returns -1 once position_ reaches the size and leaves position_ there, so further reads keep
    // giving -1 and tell() stays at the end. The using-declaration above is needed because this
    // override would otherwise hide the block read inherited from stream::Input.
    std::int32_t read() override { return position_ < bytes_.size() ? bytes_[position_++] : -1; }
    std::uint64_t tell() override { return position_; }

private:
    Bytes bytes_;
    std::size_t position_ = 0;
};

// An output with only the one-byte write of its own.
class PlainOutput : public stream::Output {
public:
    using stream::Output::write;
    // Each byte lands in a public vector and each flush raises a public counter, so a test can
    // tell data written from flushes made.
    void write(std::uint8_t byte) override { bytes.push_back(byte); }
    std::uint64_t tell() override { return bytes.size(); }
    void flush() override { ++flushes; }
    Bytes bytes;
    int flushes = 0;
};

TEST(InputDefaults, BlockReadStopsAtTheEnd) {
    PlainInput input({1, 2, 3});
    std::uint8_t buffer[8] = {};
    // A block read of length zero returns 0 and must take nothing from the stream, which the
    // unchanged tell() confirms.
    EXPECT_EQ(input.read(buffer, 0), 0u);
    EXPECT_EQ(input.tell(), 0u);
    // Eight bytes are asked for and three are there: the inherited block read stops at the first
    // -1 and returns the count so far.
    EXPECT_EQ(input.read(buffer, 8), 3u);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(input.read(buffer, 8), 0u);
}

TEST(InputDefaults, SkipCountsWhatItPassed) {
    PlainInput input({1, 2, 3});
    EXPECT_EQ(input.skip(0), 0u);
    EXPECT_EQ(input.skip(2), 2u);
    // After two of three bytes are passed, a skip of 5 finds one left, so the result is the
    // distance moved and not the distance asked for.
    EXPECT_EQ(input.skip(5), 1u);
}

TEST(InputDefaults, CopyOfEverythingRunsToTheEndOfAnUntoldSize) {
    PlainInput input({1, 2, 3, 4});
    // PlainInput overrides no size(), so the default answers kEverything. The copy below therefore
    // gets no bound from the size and has to run until the read gives -1.
    EXPECT_EQ(input.size(), stream::kEverything);
    PlainOutput output;
    EXPECT_EQ(input.copy(output, stream::kEverything), 4u);
    EXPECT_EQ(output.bytes, (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(output.flushes, 1);
}

TEST(InputDefaults, CopyOfNothingStillFlushes) {
    PlainInput input({1});
    PlainOutput output;
    // The flush does not depend on any byte having moved: a count of zero still flushes the output
    // once.
    EXPECT_EQ(input.copy(output, 0), 0u);
    EXPECT_EQ(output.flushes, 1);
}

TEST(OutputDefaults, WriteFillAndCopy) {
    PlainOutput output;
    const std::uint8_t data[] = {7, 8};
    output.write(data, 2);
    // A null pointer with a length writes nothing; the expected bytes below hold no trace of these
    // five.
    output.write(nullptr, 5);
    output.fill(0, 1);
    // The count comes first and the value second: fill(2, 9) appends 9, 9, while fill(0, 1) above
    // appends nothing.
    output.fill(2, 9);
    EXPECT_EQ(output.bytes, (Bytes{7, 8, 9, 9}));
    MemoryInput source({1, 2, 3});
    EXPECT_EQ(output.copy(source, stream::kEverything), 3u);
    // Four bytes from the writes and fills plus three copied make 7.
    EXPECT_EQ(output.size(), 7u);
    // The single flush belongs to copy(); the writes and fills before it must not flush.
    EXPECT_EQ(output.flushes, 1);
}

TEST(OutputDefaults, ResizeGrowsWithZerosAndRefusesToShrink) {
    PlainOutput output;
    output.fill(2, 5);
    // Resizing to the present size changes nothing. The later resize(4) appends 4 - 2 = 2 zeros.
    output.resize(2);
    EXPECT_EQ(output.bytes, (Bytes{5, 5}));
    output.resize(4);
    EXPECT_EQ(output.bytes, (Bytes{5, 5, 0, 0}));
    try {
        output.resize(1);
        FAIL() << "shrinking must throw";
    } catch (const stream::Exception& e) {
        EXPECT_EQ(e.message(), "default stream::Output::resize() does not truncate its stream");
        EXPECT_EQ(e.module(), "stream");
    }
    // The refusal comes before any change, so all four bytes are still there.
    EXPECT_EQ(output.bytes.size(), 4u);
}

TEST(Filters, PassEverythingToTheInnerStream) {
    MemoryInput inner({1, 2, 3, 4});
    stream::FilterInput input(&inner);
    std::uint8_t buffer[2];
    EXPECT_EQ(input.read(), 1);
    // The one-byte read above took the 1, so the buffer now holds 2 and 3 and the position is 3.
    // The same buffer feeds the output half of the test.
    EXPECT_EQ(input.read(buffer, 2), 2u);
    EXPECT_EQ(input.tell(), 3u);
    EXPECT_EQ(input.size(), 4u);
    EXPECT_EQ(input.inner(), &inner);

    MemoryOutput sink;
    stream::FilterOutput output(&sink);
    output.write(buffer, 2);
    output.flush();
    EXPECT_EQ(output.tell(), 2u);
    // The two bytes must arrive as one block write; a filter that split them into single bytes
    // would give the same data but fail here.
    EXPECT_EQ(sink.blockWrites, 1);
    EXPECT_EQ(sink.flushes, 1);
}

TEST(Transform, UnimplementedFormsThrowTheirMessages) {
    stream::Transform transform;
    MemoryInput input({1});
    MemoryOutput output;
    struct Case {
        const char* name;
        bool partial;
        const char* message;
    } cases[] = {
        {"partial", true, "stream transform does not implement partial stream processing"},
        {"full", false, "stream transform does not implement full stream processing"},
    };
    for (const Case& c : cases) {
        try {
            if (c.partial) {
                transform.process(input, output, 1);
            } else {
                transform.process(input, output);
            }
            // This failure is not fatal, so the loop still tries the other form when one of them
            // does not throw.
            ADD_FAILURE() << c.name << ": no exception";
        } catch (const stream::Exception& e) {
            EXPECT_EQ(e.message(), c.message) << c.name;
        }
    }
    // Neither refused call may take a byte from the input before it throws.
    EXPECT_EQ(input.tell(), 0u);
}

TEST(Exceptions, CopiesKeepBothTexts) {
    vellox5::exception::BadData original("CRC mismatch in zip reader; data is invalid");
    // Copying into the base type drops the derived part, so both texts must survive without help
    // from BadData.
    un::exception copy = original;
    EXPECT_EQ(copy.message(), "CRC mismatch in zip reader; data is invalid");
    EXPECT_EQ(copy.module(), "Bad data");
    EXPECT_EQ(io::InputException("x").module(), "I/O");
    EXPECT_EQ(vellox5::exception::BadArgument("y").module(), "Bad argument");
}

}  // namespace
