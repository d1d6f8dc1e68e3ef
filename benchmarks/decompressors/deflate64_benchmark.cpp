// Deflate64 speed against our Deflate on the same data, in bytes of output
// per second, in process and on one thread: the target is a ratio of at
// least 0.9 (within 10% of Deflate).
//
// The data is made when the program starts: files of this machine (headers
// for text, shared libraries for binary data), cut to 16 MiB each, and
// compressed by 7-Zip at levels 1, 5 and 9, once as Deflate and once as
// Deflate64 (-mm=Deflate64); the raw streams are taken out of the Zip
// archives it writes.  "ours" is our Deflate64 decoder, "deflate" our
// Deflate decoder; both write through their window to an output that only
// counts.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "benchmarks/decompressors/memory_streams.h"
#include "benchmarks/decompressors/sample_files.h"
#include "benchmarks/peer_ratios.h"
#include "decompressors/deflate_decompressor.h"
#include "zip/little_endian.h"
#include "zip/local_header.h"

namespace {

using algorithm::zip::DeflateDecompressor;
using bench::Bytes;
using bench::CountingOutput;
using bench::MemoryInput;

Bytes readAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The one entry's data of a Zip archive 7-Zip wrote: after its local
// header's name and extra field, its compressed size long.
Bytes entryData(const Bytes& archive) {
    namespace zip = format::zip;
    if (archive.size() < zip::kLocalFixedLength) return {};
    const std::string_view bytes(reinterpret_cast<const char*>(archive.data()), archive.size());
    const std::size_t start = zip::kLocalFixedLength + format::u16At(bytes, zip::local::kNameLength) +
                              format::u16At(bytes, zip::local::kExtraLength);
    const std::size_t size = format::u32At(bytes, zip::local::kCompressedSize);
    if (start + size > archive.size()) return {};
    return Bytes(archive.begin() + static_cast<std::ptrdiff_t>(start),
                 archive.begin() + static_cast<std::ptrdiff_t>(start + size));
}

// data compressed by 7-Zip with the method ("Deflate", "Deflate64") at the
// level; empty when 7-Zip is not there.
Bytes sevenZip(const Bytes& data, const char* method, int level) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "sfx-deflate64-benchmark";
    std::filesystem::create_directories(folder);
    const std::filesystem::path plain = folder / "sample.bin", archive = folder / "sample.zip";
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
    std::filesystem::remove(archive);
    const std::string command = "7z a -tzip -mm=" + std::string(method) + " -mx=" + std::to_string(level) + " '" +
                                archive.string() + "' '" + plain.string() + "' >/dev/null 2>&1";
    Bytes result = std::system(command.c_str()) == 0 ? entryData(readAll(archive)) : Bytes{};
    std::filesystem::remove_all(folder);
    return result;
}

struct Sample {
    Bytes plain;
    Bytes deflated;
    Bytes deflated64;
};

const Sample& sample(const std::string& kind, int level) {
    static std::map<std::pair<std::string, int>, Sample> samples;
    auto found = samples.find({kind, level});
    if (found != samples.end()) return found->second;
    Sample& made = samples[{kind, level}];
    made.plain = bench::sampleOf(kind);
    made.deflated = sevenZip(made.plain, "Deflate", level);
    made.deflated64 = sevenZip(made.plain, "Deflate64", level);
    return made;
}

void run(benchmark::State& state, const Sample& data, DeflateDecompressor::Variant variant) {
    const Bytes& stream = variant == DeflateDecompressor::Variant::kDeflate64 ? data.deflated64 : data.deflated;
    auto decompressor = std::make_unique<DeflateDecompressor>(variant);
    std::uint64_t produced = 0;
    for (auto _ : state) {
        MemoryInput input(stream);
        CountingOutput output;
        produced = decompressor->process(input, output);
    }
    if (produced != data.plain.size()) state.SkipWithError("wrong size");
    state.SetBytesProcessed(static_cast<std::int64_t>(produced * state.iterations()));
}

void registerAll() {
    const std::pair<const char*, DeflateDecompressor::Variant> variants[] = {
        {"ours", DeflateDecompressor::Variant::kDeflate64}, {"deflate", DeflateDecompressor::Variant::kDeflate}};
    for (const char* kind : {"text", "binary"}) {
        for (int level : {1, 5, 9}) {
            for (const auto& [name, variant] : variants) {
                const std::string title = std::string("inflate64/") + name + "/" + kind + "-" + std::to_string(level);
                auto* benchmark =
                    benchmark::RegisterBenchmark(title.c_str(), [=, variant = variant](benchmark::State& state) {
                        // Made on first use, so that a filtered run makes only its own data.
                        const Sample& data = sample(kind, level);
                        if (data.deflated.empty() || data.deflated64.empty()) {
                            state.SkipWithError("no sample data (7z missing?)");
                            return;
                        }
                        run(state, data, variant);
                    });
                benchmark->Unit(benchmark::kMillisecond);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerAll();
    return bench::runWithPeerRatios(argc, argv);
}
