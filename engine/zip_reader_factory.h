// The one tie from the unpacker to the Zip reader: the unpacker creates the
// reader through this function, which the Zip layer implements, so that the
// engine needs no Zip header.
#pragma once

#include <cstdint>
#include <memory>

namespace morva5 {

class FormatReader;
class Unpacker;

// Makes the Zip reader for the unpacker's open archive, whose start lies at
// startOffset inside its file.  The reader's base constructor records the
// start offset (and start offset + 1 as the next archive's offset) in the
// unpacker.
std::unique_ptr<FormatReader> makeZipReader(Unpacker& unpacker, std::uint32_t startOffset);

}  // namespace morva5
