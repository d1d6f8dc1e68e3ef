// format::zip::ReducedDecoder: the entry decoder of Zip methods 2 to 5
// (reduced with compression factors 1 to 4).  The transform runs for the
// entry's uncompressed size, through the 64 KiB buffered chain.
#pragma once

#include "streams/entry_decoder.h"

namespace format::zip {

class ReducedDecoder : public EntryDecoder {
public:
    // factor: the compression factor, 1 to 4 (the method minus 1).
    ReducedDecoder(morva5::Unpacker& unpacker, int factor);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
    bool runsToTheDeclaredSize() const override { return true; }
};

}  // namespace format::zip
