// The entry decoder of each Zip compression method.
#pragma once

#include <cstdint>
#include <memory>

#include "streams/entry_decoder.h"

namespace morva5 {
class Unpacker;
}

namespace format::zip {

class LocalHeader;

// Makes the decoder for the local header's method and sets the size its
// transform goes by; null when the method has no decoder.
std::unique_ptr<EntryDecoder> makeEntryDecoder(morva5::Unpacker& unpacker,
                                               const LocalHeader& localHeader);

}  // namespace format::zip
