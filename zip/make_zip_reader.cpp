/*
 * Builds the Zip reader and hands it to the caller as a FormatReader.
 */
#include "engine/zip_reader_factory.h"
#include "zip/zip_reader.h"

namespace morva5 {

std::unique_ptr<FormatReader> makeZipReader(Unpacker& unpacker, std::uint32_t startOffset) {
    return std::make_unique<ZipReader>(unpacker, startOffset);
}

}  // namespace morva5
