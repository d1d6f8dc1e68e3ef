#include "streams/entry_decoder.h"

#include <cassert>
#include <optional>

#include "streams/buffered_output.h"
#include "streams/checksum_output.h"
#include "streams/crc32.h"
#include "streams/progress_output.h"

namespace format::zip {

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
    progress.addListener(listener_.get());

    const std::uint64_t written = runTransform(*transform_, input, progress);

    if (buffered) {
        buffered->flush();
    } else {
        output.flush();
    }
    runningTotal_ += written;
    crc_ = ~crc.value();
}

}  // namespace format::zip
