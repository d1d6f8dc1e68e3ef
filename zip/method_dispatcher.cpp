#include "zip/method_dispatcher.h"

#include "decompressors/imploded_decoder.h"
#include "decompressors/reduced_decoder.h"
#include "decompressors/shrunk_decoder.h"
#include "decompressors/deflated_decoder.h"
#include "streams/stored_decoder.h"
#include "zip/local_header.h"

namespace format::zip {

// Format notes: stored data is copied for exactly its compressed size; the
// decompressors go by the uncompressed size (Inflate itself stops at the
// final block).  Methods 1 and 0 take the input size, methods 2 to 8 the
// expected output size.  Method 7 (tokenizing) is never supported.
std::unique_ptr<EntryDecoder> makeEntryDecoder(morva5::Unpacker& unpacker,
                                               const LocalHeader& localHeader) {
    std::unique_ptr<EntryDecoder> decoder;
    switch (localHeader.method) {
    case kMethodStored:
        decoder = std::make_unique<StoredDecoder>(unpacker);
        break;
    case kMethodDeflated:
        decoder = std::make_unique<DeflatedDecoder>(unpacker);
        break;
    case kMethodShrunk:
        decoder = std::make_unique<ShrunkDecoder>(unpacker);
        break;
    case kMethodReducedFirst:
    case kMethodReducedFirst + 1:
    case kMethodReducedFirst + 2:
    case kMethodReducedLast:
        decoder = std::make_unique<ReducedDecoder>(
            unpacker, localHeader.method - kMethodReducedFirst + 1);
        break;
    case kMethodImploded:
        decoder = std::make_unique<ImplodedDecoder>(
            unpacker, (localHeader.flags & kFlagImplodeLiteralTree) != 0,
            (localHeader.flags & kFlagImplodeLargeDictionary) != 0);
        break;
    default:
        return nullptr;
    }
    if (localHeader.method <= kMethodShrunk) {
        decoder->setInputSize(localHeader.compressedSize);
    } else {
        decoder->setExpectedOutputSize(localHeader.uncompressedSize);
    }
    return decoder;
}

}  // namespace format::zip
