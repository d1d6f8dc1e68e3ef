#include "streams/entry_decoder.h"

#include <cassert>
#include <optional>

#include "engine/exceptions.h"
#include "streams/buffered_output.h"
#include "streams/checksum_output.h"
#include "streams/crc32.h"
#include "streams/declared_size_output.h"
#include "streams/limited_input.h"
#include "streams/progress_output.h"

namespace format::zip {

namespace {

// What Unreduce and Explode say when their data ends.
const char* const kEndOfData = "unexpected end of compressed data";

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
    stream::DeclaredSizeOutput declared(&progress, expectedOutputSize_);
    stream::LimitedInput data(&input, inputSize_);

    std::uint64_t written;
    try {
        written = runTransform(*transform_, data, declared);
    } catch (const algorithm::Exception& e) {
        // A method whose data has no end runs until the declared size: when
        // it ran out of the entry's data (all of it read) before, the data
        // holds less than was declared.
        if (runsToTheDeclaredSize() && e.message() == kEndOfData && data.remaining() == 0) stream::DeclaredSizeOutput::mismatch();
        throw;
    }
    // A size off by whole multiples of 4 GiB is left to the caller's
    // checksum; any other shortfall is refused here.
    constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
    shortByWholeGiBs_ = declared.left() != 0 && declared.left() % kFourGiB == 0;
    if (declared.left() != 0 && !shortByWholeGiBs_) stream::DeclaredSizeOutput::mismatch();

    if (buffered) {
        buffered->flush();
    } else {
        output.flush();
    }
    runningTotal_ += written;
    crc_ = ~crc.value();
}

}  // namespace format::zip
