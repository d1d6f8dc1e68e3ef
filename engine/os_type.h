// format::data::OSType: a four-character Mac OS type or creator code, such
// as "TEXT", kept as one 32-bit value with the first character in the most
// significant byte.  "????" stands for an unset code.
#pragma once

#include <cstdint>
#include <string>

#include "zip/header.h"

namespace format::data {

class OSType : public Header {
public:
    static constexpr std::uint32_t kSize = 4;
    static constexpr char kUnset[] = "????";

    OSType() : OSType(kUnset) {}
    // The first four characters of text; missing ones are blanks.
    explicit OSType(const std::string& text) : value_(valueOf(text)) {}

    bool isValid() const override { return true; }
    // Four bytes; a zero byte ends the code and it and
    // everything after it become blanks.  checkSignature is not used: the
    // code has no signature.
    void read(stream::Input& input, bool checkSignature) override;
    // The four bytes, first character first.
    void write(stream::Output& output) override;
    std::uint32_t size() const override { return kSize; }

    std::uint32_t value() const { return value_; }

    // The value of the code spelled by text, padded with blanks.
    static std::uint32_t valueOf(const std::string& text);

private:
    std::uint32_t value_;  // first character in the most significant byte
};

}  // namespace format::data
