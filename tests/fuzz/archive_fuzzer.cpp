// Feeds arbitrary bytes to the whole extraction: the unpacker opens them
// as an archive and decodes it below a scratch folder, with a password for
// encrypted entries.  Every outcome must be success or an exception of the
// system's family; the sanitizers catch everything else.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "engine/wiped_string.h"

namespace {

namespace fs = std::filesystem;

// The fuzzer's own folder in the temporary folder, removed when the fuzzer
// exits (libFuzzer ends its runs through exit, which destroys statics).
class Scratch {
public:
    Scratch() : path_(fs::temp_directory_path() / ("sfx-fuzz-" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

const fs::path& scratch() {
    static const Scratch folder;
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path archive = scratch() / "input.zip";
    const fs::path output = scratch() / "out";
    if (std::FILE* file = std::fopen(archive.c_str(), "wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    std::error_code ignored;
    fs::remove_all(output, ignored);
    fs::create_directories(output);
    try {
        morva5::Unpacker unpacker;
        unpacker.setDestination(output.string());
        unpacker.setPassword(morva5::WipedString("secret"));
        unpacker.open(archive.string());
        unpacker.decode();
        unpacker.close();
    } catch (const un::exception&) {
        // Refusing a damaged archive is the expected outcome.
    }
    fs::remove_all(output, ignored);
    return 0;
}
