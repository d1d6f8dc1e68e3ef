// format::zip::EntryDecoder: decodes one archive entry through the output
// chain every entry shares.
//
// decode() builds, on the stack and innermost first:
//
//     destination <- ChecksumOutput (CRC-32) <- BufferedOutput (64 KiB)
//                 <- ProgressOutput (every 16 KiB) <- the declared size
//                 <- the transform <- LimitedInput (the data size) <- input
//
// so the destination gets large writes in the order the transform made
// them, the CRC covers exactly what the destination received, and progress
// is counted on the transform's side of the buffer.  Decoders whose
// transform already writes in large blocks leave the buffer out.
//
// An archive's sizes are facts to check, not hints: the transform reads
// no further than the entry's data, and its output may neither pass the
// entry's uncompressed size (it fails at the first byte beyond, so the
// disk never takes more than was declared) nor end short of it, but by
// whole multiples of 4 GiB, which the caller's CRC-32 check decides.
//
// A concrete decoder makes its method's transform at construction and says
// in runTransform() how that transform is run.  The reader sets the
// running total and both sizes, calls decode(), then reads back
// runningTotal() and crc().
#pragma once

#include <cstdint>
#include <memory>

#include "streams/decoder_listener.h"
#include "streams/transform.h"

namespace stream {
class Input;
class Output;
}  // namespace stream

namespace format::zip {

class EntryDecoder {
public:
    static constexpr std::uint32_t kBufferSize = 65536;
    static constexpr std::uint32_t kProgressGranule = 16384;

    EntryDecoder(const EntryDecoder&) = delete;
    EntryDecoder& operator=(const EntryDecoder&) = delete;
    virtual ~EntryDecoder();

    // Decodes the entry's data from input into output.  On success the
    // running total has grown by the bytes written and crc() holds their
    // CRC-32; on failure both are left as they were.  Output that would pass
    // the expected size, or ends short of it, fails with BadData "size
    // mismatch in zip reader; data is invalid".
    virtual void decode(stream::Input& input, stream::Output& output);

    std::uint64_t runningTotal() const { return runningTotal_; }
    void setRunningTotal(std::uint64_t total) { runningTotal_ = total; }
    std::uint64_t expectedOutputSize() const { return expectedOutputSize_; }
    void setExpectedOutputSize(std::uint64_t size) { expectedOutputSize_ = size; }
    std::uint64_t inputSize() const { return inputSize_; }
    void setInputSize(std::uint64_t size) { inputSize_ = size; }
    std::uint32_t crc() const { return crc_; }
    // Progress reports go to reports instead of the unpacker's progress
    // query (a worker decoding ahead records them for the committing
    // thread); positions then count from the entry's start.
    void setProgressReports(stream::ProgressListener* reports) { reports_ = reports; }
    // The output gathers small writes into large ones itself: the 64 KiB
    // buffer is left out of the chain, so that each progress report comes
    // when the output has every byte before its position.
    void leaveOutBuffer() { buffering_ = Buffering::unbuffered; }
    // After a decode: the output ended short of the expected size by a
    // whole multiple of 4 GiB, which was not refused.  (Writers that keep a
    // size in 32 bits with a 64-bit bug write such sizes; the entry's
    // CRC-32 decides.)
    bool endedShortByWholeGiBs() const { return shortByWholeGiBs_; }

protected:
    enum class Buffering { buffered, unbuffered };

    EntryDecoder(morva5::Unpacker& unpacker, std::unique_ptr<stream::Transform> transform,
                 Buffering buffering = Buffering::buffered);

    // Runs the transform from input into output (the head of the chain) the
    // way the method needs; returns the number of bytes written.
    virtual std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                                       stream::Output& output) = 0;
    // Whether the method's data has no end of its own and the transform
    // runs until the declared size (Unreduce, Explode).
    virtual bool runsToTheDeclaredSize() const { return false; }

    morva5::Unpacker& unpacker() { return *unpacker_; }

private:
    std::uint64_t runningTotal_ = 0;        // expanded bytes of the archive up to and with this entry
    std::uint64_t expectedOutputSize_ = 0;  // the entry's uncompressed size
    std::uint64_t inputSize_ = 0;           // the entry's data size, cipher header excluded
    morva5::Unpacker* unpacker_;            // whose progress event is asked; not owned
    std::uint32_t crc_ = 0;                 // CRC-32 of the bytes written, valid after decode()
    std::unique_ptr<DecoderListener> listener_;     // asks the unpacker's progress query
    stream::ProgressListener* reports_ = nullptr;   // told instead, when set; not owned
    std::unique_ptr<stream::Transform> transform_;  // the method's decompressor
    Buffering buffering_;                   // whether the 64 KiB buffer sits in the chain
    bool shortByWholeGiBs_ = false;         // the last decode ended short by a multiple of 4 GiB
};

}  // namespace format::zip
