// Inflate speed, in bytes of output per second, ours against libdeflate's
// and zlib's on the same data, in process and on one thread.
//
// The data is made when the program starts: files of this machine (headers
// for text, shared libraries for binary data) and the shared corpus's
// files, cut to 16 MiB each, deflated (raw, RFC 1951) by zlib at levels 1,
// 6 and 9.  zlib and libdeflate are linked into this program only, as
// yardsticks.  Our decoder writes through its window to an output that
// only counts; the peers decode into one buffer of the whole size, their
// fastest mode.  The report ends with our ratio to each peer (medians when
// run with --benchmark_repetitions).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "benchmarks/decompressors/memory_streams.h"
#include "benchmarks/decompressors/sample_files.h"
#include "benchmarks/peer_ratios.h"
#include "decompressors/deflate_decompressor.h"
#include "decompressors/deflated_decoder.h"
#include "engine/unpacker.h"

namespace {

using bench::Bytes;
using bench::CountingOutput;
using bench::MemoryInput;

// Raw Deflate data of zlib at the given level.
Bytes deflate(const Bytes& data, int level) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    Bytes result(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = result.data();
    stream.avail_out = static_cast<uInt>(result.size());
    const bool done = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    result.resize(stream.total_out);
    deflateEnd(&stream);
    return done ? result : Bytes{};
}

struct Sample {
    Bytes plain;
    Bytes deflated;
};

const Sample& sample(const std::string& kind, int level) {
    static std::map<std::pair<std::string, int>, Sample> samples;
    auto found = samples.find({kind, level});
    if (found != samples.end()) return found->second;
    Sample& made = samples[{kind, level}];
    made.plain = bench::sampleOf(kind);
    if (!made.plain.empty()) made.deflated = deflate(made.plain, level);
    return made;
}

void ours(benchmark::State& state, const Sample& data) {
    auto decompressor = std::make_unique<algorithm::zip::DeflateDecompressor>();
    std::uint64_t produced = 0;
    for (auto _ : state) {
        MemoryInput input(data.deflated);
        CountingOutput output;
        produced = decompressor->process(input, output);
    }
    if (produced != data.plain.size()) state.SkipWithError("wrong size");
    state.SetBytesProcessed(static_cast<std::int64_t>(produced * state.iterations()));
}

void libdeflate(benchmark::State& state, const Sample& data) {
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    Bytes out(data.plain.size());
    for (auto _ : state) {
        std::size_t produced = 0;
        if (libdeflate_deflate_decompress(decompressor, data.deflated.data(), data.deflated.size(), out.data(),
                                          out.size(), &produced) != LIBDEFLATE_SUCCESS ||
            produced != out.size()) {
            state.SkipWithError("libdeflate failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    libdeflate_free_decompressor(decompressor);
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size() * state.iterations()));
}

void zlib(benchmark::State& state, const Sample& data) {
    Bytes out(data.plain.size());
    z_stream stream{};
    inflateInit2(&stream, -15);
    for (auto _ : state) {
        inflateReset(&stream);
        stream.next_in = const_cast<Bytef*>(data.deflated.data());
        stream.avail_in = static_cast<uInt>(data.deflated.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        if (inflate(&stream, Z_FINISH) != Z_STREAM_END || stream.total_out != out.size()) {
            state.SkipWithError("zlib failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    inflateEnd(&stream);
    state.SetBytesProcessed(static_cast<std::int64_t>(out.size() * state.iterations()));
}

// The whole entry chain of ours: progress every 16 KiB, the 64 KiB buffer
// and the CRC-32 in front of the destination.
void entry(benchmark::State& state, const Sample& data) {
    morva5::Unpacker unpacker;
    std::uint64_t produced = 0;
    for (auto _ : state) {
        format::zip::DeflatedDecoder decoder(unpacker);
        decoder.setInputSize(data.deflated.size());
        decoder.setExpectedOutputSize(data.plain.size());
        MemoryInput input(data.deflated);
        CountingOutput output;
        decoder.decode(input, output);
        produced = decoder.runningTotal();
    }
    if (produced != data.plain.size()) state.SkipWithError("wrong size");
    state.SetBytesProcessed(static_cast<std::int64_t>(produced * state.iterations()));
}

void registerAll() {
    const std::pair<const char*, void (*)(benchmark::State&, const Sample&)> implementations[] = {
        {"ours", ours}, {"libdeflate", libdeflate}, {"zlib", zlib}, {"ours-entry", entry}};
    for (const char* kind : {"text", "binary", "corpus"}) {
        for (int level : {1, 6, 9}) {
            for (const auto& [name, run] : implementations) {
                const std::string title = std::string("inflate/") + name + "/" + kind + "-" + std::to_string(level);
                auto* benchmark = benchmark::RegisterBenchmark(title.c_str(), [=, run = run](benchmark::State& state) {
                    // Made on first use, so that a filtered run makes only its own data.
                    const Sample& data = sample(kind, level);
                    if (data.deflated.empty()) {
                        state.SkipWithError("no sample data");
                        return;
                    }
                    run(state, data);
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
