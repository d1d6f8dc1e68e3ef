#include "engine/format_reader.h"

#include "engine/exceptions.h"
#include "engine/unpacker.h"

namespace morva5 {

// No outside library is loaded for the reader: loading one by bare name
// from the default search order would run whatever library of that name
// lies beside the executable, and nothing here would use it.
FormatReader::FormatReader(Unpacker& unpacker, std::uint32_t startOffset)
    : unpacker_(&unpacker) {
    unpacker.archive().startOffset = startOffset;
    unpacker.setNextArchiveOffset(startOffset + 1);
}

FormatReader::~FormatReader() = default;

void FormatReader::scan(stream::RandomInput&, io::random::File&) {
    throw vellox5::exception::UnsupportedFormat(
        "attempt to call generic morva5::FormatReader::scan()");
}

void FormatReader::decode(stream::RandomInput&, io::random::File&) {
    throw vellox5::exception::UnsupportedFormat(
        "attempt to call generic morva5::FormatReader::decode()");
}

}  // namespace morva5
