// format::zip::ShrunkDecoder: the entry decoder of Zip method 1 (shrunk).
// Shrunk data has no end marker, so the transform consumes exactly the
// entry's data size (its compressed size, less the 12-byte cipher header
// of an encrypted entry), through the 64 KiB buffered chain.
#pragma once

#include "streams/entry_decoder.h"

namespace format::zip {

class ShrunkDecoder : public EntryDecoder {
public:
    explicit ShrunkDecoder(morva5::Unpacker& unpacker);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
};

}  // namespace format::zip
