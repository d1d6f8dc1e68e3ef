// Feeds arbitrary bytes to the whole extraction as archive_fuzzer does, but
// with the output in memory (the output calls of an in-memory file system)
// and the decoders working ahead, so that a run costs no files and the
// threads' paths are fuzzed too.  Every outcome must be success or an
// exception of the system's family; the sanitizers catch everything else.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/exceptions.h"
#include "engine/unpacker.h"
#include "engine/wiped_string.h"
#include "support/memory_output_calls.h"

namespace {

namespace fs = std::filesystem;

// The archive's own file (the decoders read it by position), removed when
// the fuzzer exits; the output goes nowhere on disk.
class Scratch {
public:
    Scratch() : path_(fs::temp_directory_path() / ("sfx-fuzz-memory-" + std::to_string(::getpid()) + ".zip")) {}
    ~Scratch() {
        std::error_code ignored;
        fs::remove(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// What one run may write, like a small disk.
constexpr std::uint64_t kCapacity = 64u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Scratch archive;
    static test::MemoryOutputCalls output(kCapacity);
    if (std::FILE* file = std::fopen(archive.path().c_str(), "wb")) {
        if (size != 0) std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    output.clear();
    io::platform::setOutputCalls(&output);
    try {
        morva5::Unpacker unpacker;
        unpacker.setJobs(4);
        unpacker.setDestination("/sfx-memory/out");
        unpacker.setPassword(morva5::WipedString("secret"));
        unpacker.open(archive.path().string());
        unpacker.decode();
        unpacker.close();
    } catch (const un::exception&) {
        // Refusing a damaged archive is the expected outcome.
    }
    io::platform::setOutputCalls(nullptr);
    return 0;
}
