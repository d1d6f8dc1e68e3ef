// SelfExtractorWriter: lays out a self-extractor file.
//
//   the stub, unchanged
//   zero bytes up to the next multiple of 512
//   the 32-byte marker
//   the Zip file, unchanged (its offsets count from the byte after the
//   marker, which is where an ordinary Zip file's offsets start)
#pragma once

#include "file_system/file.h"

#include <cstdint>
#include <istream>
#include <vector>

namespace sfx {

class SelfExtractorWriter {
public:
    // The padding and marker that follow a stub of stubSize bytes.
    static std::vector<std::uint8_t> separator(std::size_t stubSize);

    // Writes the stub and what follows it up to the archive's first byte.
    static void writeStub(const std::vector<std::uint8_t>& stub, io::File& output);

    // Writes the whole layout to the open file output; the archive is
    // copied from where archive stands to its end.  Throws un::exception
    // (module "mksfx") when reading the archive fails or an interrupt
    // came (io::platform::catchInterrupts), the io family's exception when
    // writing fails.
    static void write(const std::vector<std::uint8_t>& stub, std::istream& archive, io::File& output);
};

}  // namespace sfx
