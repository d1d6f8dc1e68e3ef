// format::zip::DeflatedDecoder: the entry decoder of Zip methods 8
// (deflated) and 9 (Deflate64).  Deflate data carries its own end (the
// block marked final), so the transform runs by full processing, through
// the 64 KiB buffered chain; the entry's recorded sizes are not needed to
// decode it.
#pragma once

#include "decompressors/deflate_decompressor.h"
#include "streams/entry_decoder.h"

namespace format::zip {

class DeflatedDecoder : public EntryDecoder {
public:
    explicit DeflatedDecoder(morva5::Unpacker& unpacker, algorithm::zip::DeflateDecompressor::Variant variant =
                                                             algorithm::zip::DeflateDecompressor::Variant::kDeflate);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
};

}  // namespace format::zip
