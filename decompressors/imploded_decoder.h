// format::zip::ImplodedDecoder: the entry decoder of Zip method 6
// (imploded).  Two bits of the entry's general purpose flags choose the
// variant of the data; the transform runs for the entry's uncompressed
// size, through the 64 KiB buffered chain.
#pragma once

#include <cstdint>

#include "streams/entry_decoder.h"

namespace format::zip {

class ImplodedDecoder : public EntryDecoder {
public:
    // General purpose flag bits of an imploded entry (APPNOTE 4.4.4).
    // Bit 1: an 8 KiB sliding dictionary (else 4 KiB).
    static constexpr std::uint16_t kFlagLargeDictionary = 1u << 1;
    // Bit 2: three Shannon-Fano trees, the first for literals (else two).
    static constexpr std::uint16_t kFlagLiteralTree = 1u << 2;

    // flags: the local header's general purpose bit flag.
    ImplodedDecoder(morva5::Unpacker& unpacker, std::uint16_t flags);

protected:
    std::uint64_t runTransform(stream::Transform& transform, stream::Input& input,
                               stream::Output& output) override;
};

}  // namespace format::zip
