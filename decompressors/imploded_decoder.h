// format::zip::ImplodedDecoder: the entry decoder of Zip method 6
// (imploded).  Two bits of the entry's general purpose flags choose the
// variant of the data (the reader reads them); the transform runs for the
// entry's uncompressed size, through the 64 KiB buffered chain.
#pragma once

#include <cstdint>

#include "streams/entry_decoder.h"

namespace format::zip {

class ImplodedDecoder : public EntryDecoder {
public:
    // literalTree: the data has a literal tree (three trees, not two);
    // largeDictionary: an 8 KiB sliding dictionary (else 4 KiB).
    ImplodedDecoder(morva5::Unpacker& unpacker, bool literalTree, bool largeDictionary);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
    bool runsToTheDeclaredSize() const override { return true; }
};

}  // namespace format::zip
