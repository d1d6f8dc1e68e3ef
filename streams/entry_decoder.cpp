#include "streams/entry_decoder.h"

#include <cassert>
#include <optional>

#include "engine/exceptions.h"
#include "streams/buffered_output.h"
#include "streams/checksum_output.h"
#include "streams/crc32.h"
#include "streams/filter_output.h"
#include "streams/limited_input.h"
#include "streams/progress_output.h"

namespace format::zip {

namespace {

// What Unreduce and Explode say when their data ends.
const char* const kEndOfData = "unexpected end of compressed data";

[[noreturn]] void sizeMismatch() {
    throw vellox5::exception::BadData("size mismatch in zip reader; data is invalid");
}

// Lets through at most the entry's declared size and fails at the first
// write that would pass it.  Filling, copying and growing go through this
// filter's own writes.
class DeclaredSizeOutput : public stream::FilterOutput {
public:
    DeclaredSizeOutput(stream::Output* inner, std::uint64_t declared) : FilterOutput(inner), left_(declared) {}

    void write(const std::uint8_t* data, std::uint32_t length) override {
        if (data == nullptr || length == 0) return;
        if (length > left_) sizeMismatch();
        left_ -= length;
        FilterOutput::write(data, length);
    }
    void write(std::uint8_t byte) override {
        if (left_ == 0) sizeMismatch();
        --left_;
        FilterOutput::write(byte);
    }
    void fill(std::uint64_t count, std::uint8_t value) override { Output::fill(count, value); }
    std::uint64_t copy(stream::Input& source, std::uint64_t count) override { return Output::copy(source, count); }
    void resize(std::uint64_t newSize) override { Output::resize(newSize); }

    std::uint64_t left() const { return left_; }

private:
    std::uint64_t left_;  // bytes the entry may still produce
};

}  // namespace

EntryDecoder::EntryDecoder(morva5::Unpacker& unpacker,
                           std::unique_ptr<stream::Transform> transform, Buffering buffering)
    : unpacker_(&unpacker),
      listener_(std::make_unique<DecoderListener>(unpacker)),
      transform_(std::move(transform)),
      buffering_(buffering) {
    assert(transform_ != nullptr);
}

EntryDecoder::~EntryDecoder() = default;

// The chain lives in this frame: when anything throws, it is torn down
// outermost first, so the progress output still makes its last report and
// the buffer still hands what it holds to the destination (both swallowing
// errors), while the running total and the CRC stay untouched.
void EntryDecoder::decode(stream::Input& input, stream::Output& output) {
    listener_->setBase(runningTotal_);
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    stream::ChecksumOutput checksummed(&output, &crc);
    std::optional<stream::BufferedOutput> buffered;
    stream::Output* below = &checksummed;
    if (buffering_ == Buffering::buffered) {
        buffered.emplace(&checksummed, kBufferSize);
        below = &*buffered;
    }
    stream::ProgressOutput progress(below, kProgressGranule, 0);
    progress.addListener(reports_ != nullptr ? reports_ : listener_.get());
    DeclaredSizeOutput declared(&progress, expectedOutputSize_);
    stream::LimitedInput data(&input, inputSize_);

    std::uint64_t written;
    try {
        written = runTransform(*transform_, data, declared);
    } catch (const algorithm::Exception& e) {
        // A method whose data has no end runs until the declared size: when
        // it ran out of the entry's data (all of it read) before, the data
        // holds less than was declared.
        if (runsToTheDeclaredSize() && e.message() == kEndOfData && data.remaining() == 0) sizeMismatch();
        throw;
    }
    // A size off by whole multiples of 4 GiB is left to the caller's
    // checksum; any other shortfall is refused here.
    constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
    shortByWholeGiBs_ = declared.left() != 0 && declared.left() % kFourGiB == 0;
    if (declared.left() != 0 && !shortByWholeGiBs_) sizeMismatch();

    if (buffered) {
        buffered->flush();
    } else {
        output.flush();
    }
    runningTotal_ += written;
    crc_ = ~crc.value();
}

}  // namespace format::zip
