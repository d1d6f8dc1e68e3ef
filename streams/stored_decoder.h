// format::zip::StoredDecoder: the entry decoder of Zip method 0 (stored).
//
// It copies exactly the entry's data size (the input size; for an
// encrypted entry without its 12-byte cipher header).  The copy already
// writes in 64 KiB blocks, so its chain has no buffer.
#pragma once

#include "streams/entry_decoder.h"

namespace format::zip {

class StoredDecoder : public EntryDecoder {
public:
    explicit StoredDecoder(morva5::Unpacker& unpacker);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
};

}  // namespace format::zip
