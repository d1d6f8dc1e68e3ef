// morva5::FileInfo: the unpacker's record of the current file entry.
#pragma once

#include <cstdint>
#include <string>

#include "engine/property.h"

namespace morva5 {

// What an extracted file did to a file of its name that existed before
// (the overwrite policy's doing).
enum class ExistingFile {
    none,      // there was none: the file was made
    replaced,  // it was replaced
    kept,      // it was newer or as new: it stays, the entry was not written
};

struct FileInfo {
    void reset() {
        name.clear();
        packedSize.reset();
        expandedSize.reset();
        modified.reset();
        method.reset();
        methodName.clear();
        encryption.clear();
        entryName.clear();
        existing = ExistingFile::none;
    }

    // While scanning: the entry's name as stored ("/" separates folders).
    // While extracting: the full output path of the entry.
    std::string name;
    // The entry's compressed size as stored.
    Property<std::uint64_t> packedSize;
    // The entry's uncompressed size.
    Property<std::uint64_t> expandedSize;
    // The entry's time in seconds since 1970-01-01 00:00 UTC (low 32 bits);
    // 0 when the archive names no moment.
    Property<std::uint32_t> modified;
    // The entry's name in the archive (UTF-8, "/" between folders) and its
    // compression method with the method's name ("deflated", "bzip2"), so
    // that a refusal can say what it refused.
    std::string entryName;
    Property<std::uint32_t> method;
    std::string methodName;
    // At fileFinished: what became of a file of the output path that
    // existed before.
    ExistingFile existing = ExistingFile::none;
    // How the entry's data is encrypted ("traditional PKWARE", "AES-256,
    // AE-2"); empty when it is not.
    std::string encryption;

    // The line a front end adds to a failure's message to say where it
    // came, "entry docs/a.txt, method 12 (bzip2)"; empty when the reader was
    // at no file entry.
    std::string description() const {
        if (entryName.empty() || !method.known()) return {};
        return "entry " + entryName + ", method " + std::to_string(method.value()) + " (" + methodName + ")";
    }
};

}  // namespace morva5
