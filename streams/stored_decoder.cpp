/*
 * Runs a stored entry as an unbuffered block copy bounded by inputSize(), because the records that
 * follow the entry's data in the input must stay unread.
 */
#include "streams/stored_decoder.h"

#include "streams/store_decompressor.h"

namespace format::zip {

StoredDecoder::StoredDecoder(morva5::Unpacker& unpacker)
    : EntryDecoder(unpacker, std::make_unique<algorithm::StoreDecompressor>(),
                   Buffering::unbuffered) {}

std::uint64_t StoredDecoder::runTransform(stream::Transform& transform, stream::Input& input,
                                          stream::Output& output) {
    return transform.process(input, output, inputSize());
}

}  // namespace format::zip
