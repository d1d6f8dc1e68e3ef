// Throughput of Unshrink, Unreduce (each factor) and Explode, in bytes out
// per second, on the largest corpus entry of each method.  The transforms
// read from memory and write to an output that only counts, so the expand
// figures are those of the decoding loops; the decode figures add the
// entry decoder's chain (progress, 64 KiB buffer, CRC-32).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmarks/decompressors/memory_streams.h"
#include "decompressors/implode_decompressor.h"
#include "decompressors/reduce_decompressor.h"
#include "decompressors/shrink_decompressor.h"
#include "engine/unpacker.h"
#include "zip/central_header.h"
#include "zip/end_header.h"
#include "zip/local_header.h"
#include "zip/method_dispatcher.h"

namespace {

using bench::Bytes;
using bench::CountingOutput;
using bench::MemoryInput;

// Everything a timed loop needs from an archive, so that no file is read while the clock runs.
// data holds the still compressed bytes, compressedSize of them, and size is the length the
// decoded output is checked against.
struct Entry {
    std::uint16_t method = 0;
    std::uint16_t flags = 0;
    std::uint32_t compressedSize = 0;
    std::uint32_t size = 0;
    Bytes data;
};

// Little-endian reads: bytes 34 12 give 0x1234. at() checks the range, so a field beyond the
// archive's end throws std::out_of_range, which load turns into a skipped benchmark.
std::uint32_t le16(const Bytes& b, std::size_t at) { return b.at(at) | (b.at(at + 1) << 8); }
std::uint32_t le32(const Bytes& b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }

// The named entry of a corpus archive, found through the central directory.
Entry readEntry(const std::string& archiveName, const std::string& entryName) {
    std::ifstream file(std::string(SFX_CORPUS_DIR) + "/" + archiveName, std::ios::binary);
    if (!file) throw std::runtime_error("corpus archive missing: " + archiveName);
    Bytes archive{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    namespace zip = format::zip;
    auto hasSignature = [&](std::size_t at, const zip::Signature& signature) {
        return std::equal(signature.begin(), signature.end(), archive.begin() + at);
    };
    // The end record is followed by an optional comment of varying length, so the search starts at
    // the last offset where the fixed part fits and moves back one byte at a time.
    std::size_t end = archive.size() - zip::kEndFixedLength;
    while (!hasSignature(end, zip::kEndSignature)) --end;
    // The stored directory offset is used directly as an index into the file, which holds as long
    // as nothing is put in front of the archive.
    std::size_t at = le32(archive, end + zip::end::kDirectoryOffset);
    for (std::uint32_t i = le16(archive, end + zip::end::kTotalRecords); i > 0; --i) {
        std::uint32_t nameLength = le16(archive, at + zip::central::kNameLength);
        auto name = archive.begin() + at + zip::kCentralFixedLength;
        if (std::string(name, name + nameLength) == entryName) {
            Entry entry;
            entry.method = static_cast<std::uint16_t>(le16(archive, at + zip::central::kMethod));
            entry.compressedSize = le32(archive, at + zip::central::kCompressedSize);
            entry.size = le32(archive, at + zip::central::kUncompressedSize);
            std::size_t local = le32(archive, at + zip::central::kLocalHeaderOffset);
            // The flags come from the local header, while the method and both sizes come from the
            // central record.
            entry.flags = static_cast<std::uint16_t>(le16(archive, local + zip::local::kFlags));
            // The local header has its own name and extra lengths, and its extra field may differ
            // from the central one, so both are read again here. With a header at 100, an 8-byte
            // name and no extra field, the data starts at 100 + 30 + 8 = 138.
            std::size_t data = local + zip::kLocalFixedLength + le16(archive, local + zip::local::kNameLength) +
                               le16(archive, local + zip::local::kExtraLength);
            entry.data.assign(archive.begin() + data,
                              archive.begin() + data + entry.compressedSize);
            return entry;
        }
        // Central records vary in length: the next one starts after this one's name, extra field
        // and comment, so leaving out any of the three would misplace every later read.
        at += zip::kCentralFixedLength + nameLength + le16(archive, at + zip::central::kExtraLength) +
              le16(archive, at + zip::central::kCommentLength);
    }
    throw std::runtime_error("no entry " + entryName + " in " + archiveName);
}

// readEntry into entry; false, with the benchmark skipped, when the corpus
// lacks it.
bool load(benchmark::State& state, const char* archive, const char* name, Entry& entry) {
    try {
        entry = readEntry(archive, name);
        return true;
    } catch (const std::exception& e) {
        // The exception's text becomes the skip message; the caller must return on false, as entry
        // was not filled.
        state.SkipWithError(e.what());
        return false;
    }
}

void expand(benchmark::State& state, const char* archive, const char* name) {
    Entry entry;
    if (!load(state, archive, name, entry)) return;
    for (auto _ : state) {
        // The transform is built inside the timed loop, so its construction is part of the figure.
        std::unique_ptr<stream::Transform> transform;
        // The count given to process depends on the method: the output size for Reduce and
        // Implode, the compressed size for Shrink.
        std::uint64_t count = entry.size;
        if (entry.method == format::zip::kMethodShrunk) {
            transform = std::make_unique<algorithm::zip::ShrinkDecompressor>();
            count = entry.compressedSize;
        } else if (entry.method <= format::zip::kMethodReducedLast) {
            // The order of the tests matters, as Shrink's number is also below the last Reduce
            // method. Method 2 gives factor 1 and method 5 factor 4.
            transform = std::make_unique<algorithm::zip::ReduceDecompressor>(entry.method - 1);
        } else {
            transform = std::make_unique<algorithm::zip::ImplodeDecompressor>(
                (entry.flags & format::zip::kFlagImplodeLiteralTree) != 0,
                (entry.flags & format::zip::kFlagImplodeLargeDictionary) != 0);
        }
        MemoryInput input(entry.data);
        CountingOutput output;
        std::uint64_t written = transform->process(input, output, count);
        if (written != entry.size) state.SkipWithError("wrong output size");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * entry.size);
    // Compressed over plain size, so 0.5 means the entry was packed to half its length.
    state.counters["ratio"] = static_cast<double>(entry.compressedSize) / entry.size;
}

void decode(benchmark::State& state, const char* archive, const char* name) {
    Entry entry;
    if (!load(state, archive, name, entry)) return;
    // One unpacker serves all iterations and is built outside the timing, while the decoder is
    // made anew for each.
    morva5::Unpacker unpacker;
    for (auto _ : state) {
        std::unique_ptr<format::zip::EntryDecoder> decoder =
            format::zip::makeEntryDecoder(unpacker, entry.method, entry.flags);
        // Both sizes are set before decode, whatever the method.
        decoder->setInputSize(entry.compressedSize);
        decoder->setExpectedOutputSize(entry.size);
        MemoryInput input(entry.data);
        CountingOutput output;
        decoder->decode(input, output);
        if (output.tell() != entry.size) state.SkipWithError("wrong output size");
        // Using the checksum's value keeps the compiler from dropping it as unused.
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
