// A fresh folder below the system's temporary folder for one test, removed
// with everything in it when the test ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace io::test {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // The folder's absolute name, without a final separator.
    const std::string& path() const { return path_; }
    // path() + separator + relative, where "|" in relative stands for the
    // platform's separator.
    std::string operator/(const std::string& relative) const;

    // Helpers that work by name, for setting up and checking.
    void writeFile(const std::string& name, const std::string& contents) const;
    std::string readFile(const std::string& name) const;

private:
    std::string path_;
};

// text with every "|" replaced by the platform's separator.
std::string native(std::string text);

// A UTF-8 name as a std::filesystem path (a narrow one would be taken in
// the ANSI code page on Windows).
std::filesystem::path fileSystemPath(const std::string& name);

}  // namespace io::test
