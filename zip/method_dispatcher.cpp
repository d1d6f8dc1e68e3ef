#include "zip/method_dispatcher.h"

#include "decompressors/imploded_decoder.h"
#include "decompressors/reduced_decoder.h"
#include "decompressors/shrunk_decoder.h"
#include "decompressors/deflated_decoder.h"
#include "streams/stored_decoder.h"
#include "zip/local_header.h"

namespace format::zip {

// Format notes: stored data is copied for exactly its compressed size and
// Unshrink runs until its input ends; Unreduce and Explode go by the
// uncompressed size, and Inflate (of Deflate and Deflate64) stops at its
// final block.  Method 7 (tokenizing) is never supported.
std::unique_ptr<EntryDecoder> makeEntryDecoder(morva5::Unpacker& unpacker, std::uint16_t method,
                                               std::uint16_t flags) {
    switch (method) {
    case kMethodStored:
        return std::make_unique<StoredDecoder>(unpacker);
    case kMethodDeflated:
        return std::make_unique<DeflatedDecoder>(unpacker);
    case kMethodDeflate64:
        return std::make_unique<DeflatedDecoder>(unpacker, algorithm::zip::DeflateDecompressor::Variant::kDeflate64);
    case kMethodShrunk:
        return std::make_unique<ShrunkDecoder>(unpacker);
    case kMethodReducedFirst:
    case kMethodReducedFirst + 1:
    case kMethodReducedFirst + 2:
    case kMethodReducedLast:
        return std::make_unique<ReducedDecoder>(unpacker, method - kMethodReducedFirst + 1);
    case kMethodImploded:
        return std::make_unique<ImplodedDecoder>(unpacker, (flags & kFlagImplodeLiteralTree) != 0,
                                                 (flags & kFlagImplodeLargeDictionary) != 0);
    default:
        return nullptr;
    }
}

}  // namespace format::zip
