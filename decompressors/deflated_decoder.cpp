#include "decompressors/deflated_decoder.h"

#include "decompressors/deflate_decompressor.h"

namespace format::zip {

DeflatedDecoder::DeflatedDecoder(morva5::Unpacker& unpacker)
    : EntryDecoder(unpacker, std::make_unique<algorithm::zip::DeflateDecompressor>()) {}

std::uint64_t DeflatedDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                            stream::Output& output) {
    return transform.process(input, output);
}

}  // namespace format::zip
