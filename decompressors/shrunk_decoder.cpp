/*
 * Plugs a ShrinkDecompressor into the shared entry decoding.
 */
#include "decompressors/shrunk_decoder.h"

#include "decompressors/shrink_decompressor.h"

namespace format::zip {

ShrunkDecoder::ShrunkDecoder(morva5::Unpacker& unpacker)
    : EntryDecoder(unpacker, std::make_unique<algorithm::zip::ShrinkDecompressor>()) {}

std::uint64_t ShrunkDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                          stream::Output& output) {
    // ShrinkDecompressor::process takes its count as compressed bytes to read, so an expanded size
    // would not fit here.
    return transform.process(input, output, inputSize());
}

}  // namespace format::zip
