// CRC-32 throughput, ours against zlib's crc32 and libdeflate's
// libdeflate_crc32 on the same bytes (in cache at the smaller sizes), in
// process and on one thread; the report ends with our ratio to each peer.
// zlib and libdeflate are linked into this program only, as yardsticks.
// Also: the table method, which ours falls back to on processors without
// carry-less multiplication; one table lookup per byte, the form of the
// base class; and the checksum output as the entry chain uses it.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks/peer_ratios.h"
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

template <typename Update>
void crcOf(benchmark::State& state, Update update) {
    const auto bytes = data(static_cast<std::size_t>(state.range(0)));
    std::uint32_t value = 0;
    for (auto _ : state) {
        value = update(value, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// Every function takes and gives the stored form (the register's
// complement), as zlib and libdeflate do.
void ours(benchmark::State& state) {
    crcOf(state, [](std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        return ~algorithm::Crc32::update(~crc, p, n);
    });
}
void oursTable(benchmark::State& state) {
    crcOf(state, [](std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        return ~algorithm::Crc32::tableUpdate(~crc, p, n);
    });
}
void zlib(benchmark::State& state) {
    crcOf(state, [](std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        return static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
    });
}
void libdeflate(benchmark::State& state) {
    crcOf(state, [](std::uint32_t crc, const std::uint8_t* p, std::size_t n) { return libdeflate_crc32(crc, p, n); });
}
BENCHMARK(ours)->Name("crc32/ours/bytes")->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(oursTable)->Name("crc32/ours-table/bytes")->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(zlib)->Name("crc32/zlib/bytes")->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(64 << 20);
BENCHMARK(libdeflate)->Name("crc32/libdeflate/bytes")->Arg(64)->Arg(4096)->Arg(65536)->Arg(1 << 20)->Arg(64 << 20);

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

int main(int argc, char** argv) { return bench::runWithPeerRatios(argc, argv); }
