// The sample data of the decompressor benchmarks: files of this machine
// (headers for text, shared libraries for binary data) or of the shared
// corpus, concatenated.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/decompressors/memory_streams.h"

namespace bench {

inline constexpr std::size_t kSampleSize = 16u << 20;

// Regular files below folder whose name holds suffix, in name order,
// concatenated up to kSampleSize.
inline Bytes collect(const std::string& folder, const char* suffix) {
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

// The sample of a kind, collected once: "text" this machine's C headers,
// "binary" its shared libraries, "corpus" the shared corpus's files.
inline const Bytes& sampleOf(const std::string& kind) {
    static std::map<std::string, Bytes> samples;
    auto found = samples.find(kind);
    if (found == samples.end()) {
        found = samples.emplace(kind, kind == "text"     ? collect("/usr/include", ".h")
                                      : kind == "binary" ? collect("/usr/lib/x86_64-linux-gnu", ".so")
                                                         : collect(SFX_CORPUS_DIR, "")).first;
    }
    return found->second;
}

}  // namespace bench
