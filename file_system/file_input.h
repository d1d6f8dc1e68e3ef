// stream::FileInput: the input stream over an io::random::File.
//
// Every read goes to the file at once: block reads are one system read
// each, one-byte reads one system read per byte, so busy readers wrap this
// stream in a buffered input.  The stream keeps its own position and reads
// at it, so several streams, on several threads, may read one file.  It
// does not own its file: whoever opened the file closes it, and the stream
// is not used after that.
#pragma once

#include "file_system/random_file.h"
#include "streams/random_input.h"

namespace stream {

class FileInput : public RandomInput {
public:
    explicit FileInput(io::random::File* file) : file_(file) {}

    void reset() override {}
    void reserved1() override {}
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override;
    std::int32_t read() override;
    std::uint64_t tell() override { return position_; }
    std::uint64_t size() override { return file_->size(); }
    void seek(std::uint64_t position) override { position_ = position; }
    // The stream's close: the file stays open.
    void close() override {}

private:
    io::random::File* file_;      // the file read, not owned
    std::uint64_t position_ = 0;  // where the next read starts
};

}  // namespace stream
