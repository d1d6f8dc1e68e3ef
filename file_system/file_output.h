// stream::FileOutput: the output stream over an io::File.
//
// Every write goes to the file at once (one system write per call), so busy
// writers wrap this stream in a buffered output.  The stream does not own
// its file: whoever created the file closes it, and the stream is not used
// after that.
#pragma once

#include <string>

#include "file_system/file.h"
#include "streams/output.h"

namespace stream {

class FileOutput : public Output {
public:
    explicit FileOutput(io::File* file) : file_(file) {}

    void reset() override {}
    void reserved1() override {}
    void write(const std::uint8_t* data, std::uint32_t length) override { file_->write(data, length); }
    void write(std::uint8_t byte) override { file_->write(&byte, 1); }
    std::uint64_t tell() override { return file_->tell(); }
    // The file's own resize: io::File pads with 0xBC and never shrinks,
    // io::random::File sets the end.
    void resize(std::uint64_t newSize) override { file_->resize(newSize); }
    void flush() override {}
    // The stream's close: the file stays open.
    void close() override {}
    // Writes the characters of text (nothing for an empty text).
    virtual void write(const std::string& text);

private:
    io::File* file_;  // the file written, not owned
};

}  // namespace stream
