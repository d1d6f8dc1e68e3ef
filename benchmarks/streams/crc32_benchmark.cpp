// CRC-32 throughput: the block update (slicing by eight) against one table
// lookup per byte, and the checksum output as the entry chain uses it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "streams/checksum_output.h"
#include "streams/crc.h"
#include "streams/crc32.h"

namespace {

std::vector<std::uint8_t> data(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    std::uint32_t seed = 1;
    for (auto& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    return bytes;
}

void crc32Block(benchmark::State& state) {
    const auto bytes = data(static_cast<std::size_t>(state.range(0)));
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    for (auto _ : state) {
        crc.update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(crc.value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(crc32Block)->Arg(64)->Arg(65536)->Arg(1 << 20);

// The plain table-driven form of the base class, one lookup per byte.
void crcBytewise(benchmark::State& state) {
    const auto bytes = data(static_cast<std::size_t>(state.range(0)));
    algorithm::Crc crc(algorithm::Crc32::kPolynomial, algorithm::Crc32::kZipInitial);
    for (auto _ : state) {
        crc.update(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(crc.value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(crcBytewise)->Arg(65536);

// A sink that only counts.
struct NullOutput : stream::Output {
    using stream::Output::write;
    void write(const std::uint8_t*, std::uint32_t length) override { written += length; }
    void write(std::uint8_t) override { ++written; }
    std::uint64_t tell() override { return written; }
    std::uint64_t written = 0;
};

void checksumOutput64K(benchmark::State& state) {
    const auto bytes = data(65536);
    NullOutput sink;
    algorithm::Crc32 crc(algorithm::Crc32::kZipInitial);
    stream::ChecksumOutput output(&sink, &crc);
    for (auto _ : state) {
        output.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        benchmark::DoNotOptimize(crc.value());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 65536);
}
BENCHMARK(checksumOutput64K);

}  // namespace

BENCHMARK_MAIN();
