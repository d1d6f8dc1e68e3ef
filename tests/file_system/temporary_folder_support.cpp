/*
 * Sets up and clears away the folder each test works in, and translates names between the tests'
 * notation and the system's. The folder is made through the platform interface under test, while
 * contents and removal go through the standard library. Setup and the file helpers report failure
 * by exceptions, which end the test, whereas cleaning up ignores errors.
 */
#include "file_system/temporary_folder.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "file_system/platform.h"

namespace io::test {

std::filesystem::path fileSystemPath(const std::string& name) {
    // Each byte is copied into a char8_t string, the type by which std::filesystem knows the text
    // to be UTF-8.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string native(std::string text) {
    for (char& c : text) {
        if (c == '|') c = io::platform::kSeparator;
    }
    return text;
}

TemporaryFolder::TemporaryFolder() {
    std::string base;
    if (!io::platform::temporaryFolder(base)) throw std::runtime_error("no temporary folder");
    // Shared by all folders of this process, so two made within the same tick still get different
    // names. The tick count sets apart runs of different processes.
    static std::uint32_t counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::string candidate = base + "fs-test-" + std::to_string(io::platform::tickCount()) + "-" +
                                std::to_string(++counter);
        // Success means that this call made the folder, so a name left over from an earlier run
        // leads to another attempt.
        if (io::platform::createFolder(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder below " + base);
}

TemporaryFolder::~TemporaryFolder() {
    // Read-only files cannot be deleted on Windows: make everything
    // writable first.
    std::error_code error;
    const std::filesystem::path root = fileSystemPath(path_);
    for (auto it = std::filesystem::recursive_directory_iterator(root, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, error);
    }
    std::filesystem::permissions(root, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, error);
    // The overload with an error code is used because an exception leaving a destructor would end
    // the program.
    std::filesystem::remove_all(root, error);
}

std::string TemporaryFolder::operator/(const std::string& relative) const {
    return path_ + io::platform::kSeparator + native(relative);
}

void TemporaryFolder::writeFile(const std::string& name, const std::string& contents) const {
    std::ofstream out(fileSystemPath(name), std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("cannot write " + name);
}

std::string TemporaryFolder::readFile(const std::string& name) const {
    std::ifstream in(fileSystemPath(name), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace io::test
