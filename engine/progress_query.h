// The one tie from the stream layer's entry decoders to the unpacker: the
// question whether extraction may go on, put to the unpacker's progress
// event, without the stream layer seeing the unpacker's class.
#pragma once

#include <cstdint>

namespace morva5 {

class Unpacker;

// Raises the unpacker's progress query with the expanded bytes produced so
// far in this decode, in the archive's progress unit; false means cancel.
bool askProgress(Unpacker& unpacker, std::uint64_t expandedSoFar);

}  // namespace morva5
