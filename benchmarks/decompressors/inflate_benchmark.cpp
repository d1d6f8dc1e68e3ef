// Inflate speed, in bytes of output per second.
//
// The compressed data is made when the program starts: files of this
// machine (headers for text, shared libraries for binary data), cut to
// 32 MiB each, are deflated by Python's zlib at several levels.  Nothing
// of zlib is linked into this program.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/decompressors/memory_streams.h"
#include "decompressors/deflate_decompressor.h"
#include "decompressors/deflated_decoder.h"
#include "engine/unpacker.h"

namespace {

using bench::Bytes;
using bench::CountingOutput;
using bench::MemoryInput;

constexpr std::size_t kSampleSize = 32u << 20;

// Regular files below folder, in name order, concatenated up to kSampleSize.
Bytes collect(const char* folder, const char* suffix) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error) &&
            it->path().filename().string().find(suffix) != std::string::npos) {
            paths.push_back(it->path());
        }
    }
    std::sort(paths.begin(), paths.end());
    Bytes data;
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        data.insert(data.end(), std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        if (data.size() >= kSampleSize) break;
    }
    data.resize(std::min(data.size(), kSampleSize));
    return data;
}

Bytes deflate(const Bytes& data, int level) {
    char inName[] = "/tmp/inflate-benchmark-XXXXXX";
    int fd = mkstemp(inName);
    if (fd < 0) return {};
    FILE* in = fdopen(fd, "wb");
    std::fwrite(data.data(), 1, data.size(), in);
    std::fclose(in);
    std::string outName = std::string(inName) + ".deflate";
    std::string command = "python3 -c \"import sys,zlib; c=zlib.compressobj(" + std::to_string(level) +
                          ", zlib.DEFLATED, -15); open(sys.argv[2],'wb').write(c.compress(open(sys.argv[1],'rb')"
                          ".read())+c.flush())\" " + inName + " " + outName;
    Bytes result;
    if (std::system(command.c_str()) == 0) {
        std::ifstream file(outName, std::ios::binary);
        result.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    std::remove(inName);
    std::remove(outName.c_str());
    return result;
}

const Bytes& sample(const std::string& kind) {
    static std::map<std::string, Bytes> samples;
    auto found = samples.find(kind);
    if (found != samples.end()) return found->second;
    Bytes data = kind == "text" ? collect("/usr/include", ".h") : collect("/usr/lib/x86_64-linux-gnu", ".so");
    return samples[kind] = std::move(data);
}

const Bytes& compressed(const std::string& kind, int level) {
    static std::map<std::pair<std::string, int>, Bytes> cache;
    auto key = std::make_pair(kind, level);
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    return cache[key] = deflate(sample(kind), level);
}

void inflate(benchmark::State& state, const std::string& kind, int level) {
    const Bytes& data = compressed(kind, level);
    if (data.empty()) {
        state.SkipWithError("no sample data or python3 zlib");
        return;
    }
    auto decompressor = std::make_unique<algorithm::zip::DeflateDecompressor>();
    std::uint64_t produced = 0;
    for (auto _ : state) {
        MemoryInput input(data);
        CountingOutput output;
        produced = decompressor->process(input, output);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(produced * state.iterations()));
    state.counters["ratio"] = static_cast<double>(produced) / static_cast<double>(data.size());
}

// The whole entry chain: progress every 16 KiB, the 64 KiB buffer and the
// CRC-32 in front of the destination.
void entry(benchmark::State& state, const std::string& kind, int level) {
    const Bytes& data = compressed(kind, level);
    if (data.empty()) {
        state.SkipWithError("no sample data or python3 zlib");
        return;
    }
    morva5::Unpacker unpacker;
    std::uint64_t produced = 0;
    for (auto _ : state) {
        format::zip::DeflatedDecoder decoder(unpacker);
        MemoryInput input(data);
        CountingOutput output;
        decoder.decode(input, output);
        produced = decoder.runningTotal();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(produced * state.iterations()));
}

BENCHMARK_CAPTURE(inflate, text_level1, std::string("text"), 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate, text_level6, std::string("text"), 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate, text_level9, std::string("text"), 9)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate, binary_level6, std::string("binary"), 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(inflate, text_stored, std::string("text"), 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(entry, text_level6, std::string("text"), 6)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(entry, binary_level6, std::string("binary"), 6)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
