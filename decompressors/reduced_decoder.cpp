/*
 * Plugs a ReduceDecompressor, built for the given factor, into the shared entry decoding.
 */
#include "decompressors/reduced_decoder.h"

#include "decompressors/reduce_decompressor.h"

namespace format::zip {

ReducedDecoder::ReducedDecoder(morva5::Unpacker& unpacker, int factor)
    : EntryDecoder(unpacker, std::make_unique<algorithm::zip::ReduceDecompressor>(factor)) {}

std::uint64_t ReducedDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                           stream::Output& output) {
    // The count is in output bytes, unlike ShrunkDecoder, which passes a compressed size.
    return transform.process(input, output, expectedOutputSize());
}

}  // namespace format::zip
