/*
 * Builds the implode transform from the two variant flags, hands its ownership to the base class,
 * and runs a transform through one reset, process, finish cycle per call.
 */
#include "decompressors/imploded_decoder.h"

#include "decompressors/implode_decompressor.h"

namespace format::zip {

ImplodedDecoder::ImplodedDecoder(morva5::Unpacker& unpacker, bool literalTree,
                                 bool largeDictionary)
    : EntryDecoder(unpacker, std::make_unique<algorithm::zip::ImplodeDecompressor>(literalTree,
                                                                                  largeDictionary)) {}

std::uint64_t ImplodedDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                            stream::Output& output) {
    transform.reset();
    // The size must be passed in because the data cannot signal its own end.
    std::uint64_t written = transform.process(input, output, expectedOutputSize());
    transform.finish();
    return written;
}

}  // namespace format::zip
