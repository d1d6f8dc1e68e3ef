// Throughput of Unshrink, Unreduce (each factor) and Explode, in bytes out
// per second, on the largest corpus entry of each method.  The transforms
// read from memory and write to an output that only counts, so the expand
// figures are those of the decoding loops; the decode figures add the
// entry decoder's chain (progress, 64 KiB buffer, CRC-32).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "decompressors/implode_decompressor.h"
#include "decompressors/reduce_decompressor.h"
#include "decompressors/shrink_decompressor.h"
#include "engine/unpacker.h"
#include "zip/local_header.h"
#include "zip/method_dispatcher.h"
#include "streams/input.h"
#include "streams/output.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class MemoryInput : public stream::Input {
public:
    explicit MemoryInput(const Bytes& bytes) : bytes_(bytes) {}
    using stream::Input::read;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) override {
        std::size_t n = std::min<std::size_t>(length, bytes_.size() - position_);
        std::memcpy(buffer, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }
    std::int32_t read() override { return position_ < bytes_.size() ? bytes_[position_++] : -1; }
    std::uint64_t tell() override { return position_; }

private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
};

class CountingOutput : public stream::Output {
public:
    using stream::Output::write;
    void write(const std::uint8_t* data, std::uint32_t length) override {
        benchmark::DoNotOptimize(data);
        count_ += length;
    }
    void write(std::uint8_t) override { ++count_; }
    std::uint64_t tell() override { return count_; }

private:
    std::uint64_t count_ = 0;
};

struct Entry {
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    Bytes data;
};

std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The named entry of a corpus archive, found through the central directory.
Entry readEntry(const std::string& archiveName, const std::string& entryName) {
    std::ifstream file(std::string(SFX_CORPUS_DIR) + "/" + archiveName, std::ios::binary);
    if (!file) throw std::runtime_error("corpus archive missing: " + archiveName);
    Bytes archive{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::size_t end = archive.size() - 22;
    while (le32(archive, end) != 0x06054b50) --end;
    std::size_t at = le32(archive, end + 16);
    for (std::uint32_t i = le16(archive, end + 10); i > 0; --i) {
        std::uint32_t nameLength = le16(archive, at + 28);
        std::string name(archive.begin() + at + 46, archive.begin() + at + 46 + nameLength);
        if (name == entryName) {
            Entry entry;
            entry.method = static_cast<std::uint16_t>(le16(archive, at + 10));
            entry.compressedSize = le32(archive, at + 20);
            entry.size = le32(archive, at + 24);
            std::size_t local = le32(archive, at + 42);
            entry.flags = static_cast<std::uint16_t>(le16(archive, local + 6));
            std::size_t data = local + 30 + le16(archive, local + 26) + le16(archive, local + 28);
            entry.data.assign(archive.begin() + data,
                              archive.begin() + data + entry.compressedSize);
            return entry;
        }
        at += 46 + nameLength + le16(archive, at + 30) + le16(archive, at + 32);
    }
    throw std::runtime_error("no entry " + entryName + " in " + archiveName);
}

void expand(benchmark::State& state, const char* archive, const char* name) {
    Entry entry;
    try {
        entry = readEntry(archive, name);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<stream::Transform> transform;
        std::uint64_t count = entry.size;
        if (entry.method == 1) {
            transform = std::make_unique<algorithm::zip::ShrinkDecompressor>();
            count = entry.compressedSize;
        } else if (entry.method <= 5) {
            transform = std::make_unique<algorithm::zip::ReduceDecompressor>(entry.method - 1);
        } else {
            transform = std::make_unique<algorithm::zip::ImplodeDecompressor>(
                (entry.flags & 4) != 0, (entry.flags & 2) != 0);
        }
        MemoryInput input(entry.data);
        CountingOutput output;
        std::uint64_t written = transform->process(input, output, count);
        if (written != entry.size) state.SkipWithError("wrong output size");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
    state.counters["ratio"] = static_cast<double>(entry.compressedSize) / entry.size;
}

void decode(benchmark::State& state, const char* archive, const char* name) {
    Entry entry;
    try {
        entry = readEntry(archive, name);
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    format::zip::LocalHeader header;
    header.method = entry.method;
    header.flags = entry.flags;
    header.compressedSize = entry.compressedSize;
    header.uncompressedSize = entry.size;
    morva5::Unpacker unpacker;
    for (auto _ : state) {
        std::unique_ptr<format::zip::EntryDecoder> decoder =
            format::zip::makeEntryDecoder(unpacker, header);
        MemoryInput input(entry.data);
        CountingOutput output;
        decoder->decode(input, output);
        if (output.tell() != entry.size) state.SkipWithError("wrong output size");
        benchmark::DoNotOptimize(decoder->crc());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
}

// TEST.EXE (2426368 bytes) is the largest entry of each of these methods.
BENCHMARK_CAPTURE(expand, Unshrink, "PKZ110ES.ZIP", "TEST.EXE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expand, UnreduceFactor1, "PKZ80B1.ZIP", "TEST.EXE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expand, UnreduceFactor2, "PKZ80B2.ZIP", "TEST.EXE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expand, UnreduceFactor3, "PKZ80B3.ZIP", "TEST.EXE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expand, UnreduceFactor4, "PKZ80B4.ZIP", "TEST.EXE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(expand, Explode, "PKZ110.ZIP", "TEST.EXE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Unshrink, "PKZ110ES.ZIP", "TEST.EXE")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, UnreduceFactor4, "PKZ80B4.ZIP", "TEST.EXE")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(decode, Explode, "PKZ110.ZIP", "TEST.EXE")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
