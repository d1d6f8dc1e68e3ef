#include "zip/method_dispatcher.h"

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
