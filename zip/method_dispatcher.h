// The entry decoder of each Zip compression method.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/entry_decoder.h"

namespace morva5 {
class Unpacker;
}

namespace format::zip {

// Makes the decoder of a compression method (the general purpose flags
// tell the imploded variants apart); null when the method has no decoder.
std::unique_ptr<EntryDecoder> makeEntryDecoder(morva5::Unpacker& unpacker, std::uint16_t method,
                                               std::uint16_t flags);

}  // namespace format::zip
