/*
 * Pairs a Deflate or Deflate64 transform, built once per decoder, with a run step that forwards
 * the streams to it.
 */
#include "decompressors/deflated_decoder.h"

namespace format::zip {

// The variant cannot change later, as only the transform's constructor takes one.
DeflatedDecoder::DeflatedDecoder(morva5::Unpacker& unpacker, algorithm::zip::DeflateDecompressor::Variant variant)
    : EntryDecoder(unpacker, std::make_unique<algorithm::zip::DeflateDecompressor>(variant)) {}

std::uint64_t DeflatedDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                            stream::Output& output) {
    return transform.process(input, output);
}

}  // namespace format::zip
