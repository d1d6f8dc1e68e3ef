// test::FaultyOutputCalls: the system's output calls, but for one call of
// one kind, the N-th, which fails as the system would (nothing done, the
// system's error set): a full disk for writes, access denied for the rest.
// Put in force with io::platform::setOutputCalls; calls are counted from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "file_system/platform.h"

namespace test {

enum class Fault { none, create, write, stamp, close, rename, folder };

inline const char* nameOf(Fault fault) {
    switch (fault) {
    case Fault::none: return "none";
    case Fault::create: return "create";
    case Fault::write: return "write";
    case Fault::stamp: return "stamp";
    case Fault::close: return "close";
    case Fault::rename: return "rename";
    case Fault::folder: return "folder";
    }
    return "?";
}

class FaultyOutputCalls : public io::platform::OutputCalls {
public:
    // Fails the number-th call (from 1) of the kind fault; Fault::none
    // fails nothing and only counts.
    FaultyOutputCalls(Fault fault, unsigned number) : fault_(fault), number_(number) {}
    FaultyOutputCalls(const FaultyOutputCalls&) = delete;
    FaultyOutputCalls& operator=(const FaultyOutputCalls&) = delete;

    // How many calls of a kind were made.
    unsigned count(Fault fault) const { return counts_[static_cast<int>(fault)]; }

    using Handle = io::platform::Handle;
    using Creation = io::platform::Creation;

    Handle openFolder(const std::string& path) override { return system().openFolder(path); }
    Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) override {
        if (fails(Fault::folder)) return Creation::failed;
        return system().makeFolderIn(parent, name, folder);
    }
    Handle openFolderIn(Handle parent, const std::string& name) override { return system().openFolderIn(parent, name); }
    bool closeFolder(Handle folder) override { return system().closeFolder(folder); }
    Creation createFileIn(Handle folder, const std::string& name, std::uint32_t mode, Handle& file) override {
        if (fails(Fault::create)) return Creation::failed;
        return system().createFileIn(folder, name, mode, file);
    }
    bool deleteFileIn(Handle folder, const std::string& name) override { return system().deleteFileIn(folder, name); }
    io::platform::NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t& modified) override {
        return system().kindIn(folder, name, modified);
    }
    Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                          bool replace) override {
        if (fails(Fault::rename)) return Creation::failed;
        return system().renameFileIn(fromFolder, from, toFolder, to, replace);
    }
    bool writeFile(Handle file, const void* data, std::uint32_t count) override {
        if (fails(Fault::write)) return false;
        return system().writeFile(file, data, count);
    }
    bool closeFile(Handle file) override {
        // A failing close still lets go of the handle, as the system's does.
        if (fails(Fault::close)) {
            system().closeFile(file);
            io::platform::setSystemError(io::platform::SystemError::ioFailure);
            return false;
        }
        return system().closeFile(file);
    }
    bool setOpenFileTime(Handle file, io::platform::TimeKind kind, std::uint64_t time) override {
        if (fails(Fault::stamp)) return false;
        return system().setOpenFileTime(file, kind, time);
    }
    bool setOpenFilePermissions(Handle file, std::uint32_t mode) override {
        return system().setOpenFilePermissions(file, mode);
    }

private:
    static io::platform::OutputCalls& system() { return io::platform::systemOutputCalls(); }

    // Counts a call of the kind; true (with the system's error set) when it
    // is the one to fail.
    bool fails(Fault kind) {
        const unsigned number = ++counts_[static_cast<int>(kind)];
        if (kind != fault_ || number != number_) return false;
        io::platform::setSystemError(kind == Fault::write ? io::platform::SystemError::noSpace
                                                          : io::platform::SystemError::accessDenied);
        return true;
    }

    const Fault fault_;
    const unsigned number_;
    std::atomic<unsigned> counts_[7] = {};
};

}  // namespace test
