// format::Header: the base of every on-disk record of the archive formats.
//
// A record reads itself from an input, writes itself to an output, tells its
// length on disk and whether what it holds is what its format requires.
// Reading never decides validity on its own (except where the caller asks
// for the signature to be checked): callers that probe for a record read it
// and then ask isValid().
#pragma once

#include <cstdint>

namespace stream {
class Input;
class Output;
}  // namespace stream

namespace format {

class Header {
public:
    virtual ~Header() = default;

    // Whether the record holds what its format requires.
    virtual bool isValid() const = 0;
    // Replaces the record's contents by the record at the input's position
    // and leaves the input just behind it.  With checkSignature a record
    // that does not start with its signature is refused.
    virtual void read(stream::Input& input, bool checkSignature) = 0;
    // Writes the record at the output's position.
    virtual void write(stream::Output& output) = 0;
    // The record's length on disk: fixed part plus variable fields.
    virtual std::uint32_t size() const = 0;
};

}  // namespace format
