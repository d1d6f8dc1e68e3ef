// test::MemoryOutputCalls: an in-memory file system behind the output
// calls, for runs that make many extractions (the archive fuzzer): folders
// and files live in maps, handles are numbers of its own, far above any the
// system gives; every other handle (the archive's) goes to the system.
// Output beyond a total of bytes fails as a full disk would.  Safe to call
// from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "file_system/platform.h"

namespace test {

// Two maps carry the state: nodes_ holds what exists, by path, and open_ holds which path each
// handle stands for. A handle leads to a path and not to a node, so calls that take a folder
// handle build the full path first: a handle on "out" and the name "a" give "out/a". The calls
// that touch the maps take mutex_ themselves and must not call one another while holding it.
class MemoryOutputCalls : public io::platform::OutputCalls {
public:
    using Handle = io::platform::Handle;
    using Creation = io::platform::Creation;

    explicit MemoryOutputCalls(std::uint64_t capacity) : capacity_(capacity) {}

    // Forgets every folder, file and handle.
    void clear() {
        // next_ is not reset, so a handle given out before clear() cannot come to stand for
        // something opened later.
        std::lock_guard<std::mutex> lock(mutex_);
        nodes_.clear();
        open_.clear();
        used_ = 0;
    }

    Handle openFolder(const std::string& path) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // emplace leaves an existing node alone, so opening a folder again keeps it, and opening
        // an unknown path creates it.
        nodes_.emplace(path, Node{true, {}});
        return hold(path);
    }
    Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set first, so that each return without success leaves the caller with kNoHandle.
        folder = io::platform::kNoHandle;
        const auto inside = open_.find(parent);
        if (inside == open_.end()) return fail();
        const std::string path = inside->second + "/" + name;
        // Looking for the name and taking it are one step under the lock, so of two threads making
        // the same folder one gets made and the other exists. A file of that name counts as taken
        // too.
        if (!nodes_.emplace(path, Node{true, {}}).second) return Creation::exists;
        folder = hold(path);
        return Creation::made;
    }
    Handle openFolderIn(Handle parent, const std::string& name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto inside = open_.find(parent);
        if (inside == open_.end()) return io::platform::kNoHandle;
        const std::string path = inside->second + "/" + name;
        const auto node = nodes_.find(path);
        // A missing name and a file both give kNoHandle; no handle is used up for them.
        return node != nodes_.end() && node->second.folder ? hold(path) : io::platform::kNoHandle;
    }
    bool closeFolder(Handle folder) override { return release(folder); }
    Creation createFileIn(Handle folder, const std::string& name, std::uint32_t, Handle& file) override {
        std::lock_guard<std::mutex> lock(mutex_);
        file = io::platform::kNoHandle;
        const auto inside = open_.find(folder);
        if (inside == open_.end()) return fail();
        const std::string path = inside->second + "/" + name;
        if (!nodes_.emplace(path, Node{false, {}}).second) return Creation::exists;
        file = hold(path);
        return Creation::made;
    }
    bool deleteFileIn(Handle folder, const std::string& name) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto inside = open_.find(folder);
        if (inside == open_.end()) return false;
        const auto node = nodes_.find(inside->second + "/" + name);
        if (node == nodes_.end() || node->second.folder) return false;
        // Gives the file's bytes back to the capacity. This has to come before the erase, which
        // destroys the node the size is read from.
        used_ -= node->second.bytes.size();
        nodes_.erase(node);
        return true;
    }
    io::platform::NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto inside = open_.find(folder);
        // An unknown folder handle answers other, not missing, so a caller does not take the name
        // for free. The time parameter is left as the caller had it.
        if (inside == open_.end()) return io::platform::NodeKind::other;
        const auto node = nodes_.find(inside->second + "/" + name);
        if (node == nodes_.end()) return io::platform::NodeKind::missing;
        return node->second.folder ? io::platform::NodeKind::folder : io::platform::NodeKind::file;
    }
    Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                          bool replace) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto source = open_.find(fromFolder), target = open_.find(toFolder);
        if (source == open_.end() || target == open_.end()) return fail();
        const auto node = nodes_.find(source->second + "/" + from);
        if (node == nodes_.end() || node->second.folder) return fail();
        const std::string path = target->second + "/" + to;
        const auto taken = nodes_.find(path);
        // Even with replace set, a folder in the target's place is not overwritten; only a file
        // gives way.
        if (taken != nodes_.end() && (!replace || taken->second.folder)) return Creation::exists;
        // The contents leave the node before the erase, which would destroy them and invalidate
        // the iterator. Storing them afterwards also makes a rename onto the same path work.
        Node moved = std::move(node->second);
        nodes_.erase(node);
        nodes_[path] = std::move(moved);
        return Creation::made;
    }
    bool writeFile(Handle file, const void* data, std::uint32_t count) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto open = open_.find(file);
        // A handle that is not in open_ is taken for one of the system's, and the write is passed
        // on without counting against the capacity.
        if (open == open_.end()) return io::platform::systemOutputCalls().writeFile(file, data, count);
        // A write is taken whole or not at all. With a capacity of 10 and 8 used, 2 more bytes fit
        // exactly, while 3 fail and leave the file as it was.
        if (used_ + count > capacity_) {
            io::platform::setSystemError(io::platform::SystemError::noSpace);
            return false;
        }
        std::string& bytes = nodes_[open->second].bytes;
        bytes.append(static_cast<const char*>(data), count);
        used_ += count;
        return true;
    }
    bool closeFile(Handle file) override {
        // The number alone tells whose handle this is, so no lock is needed here; release() takes
        // it for the handles of this class.
        if (file < kFirstHandle) return io::platform::systemOutputCalls().closeFile(file);
        return release(file);
    }
    // Times and permissions are accepted but not kept, so nothing can be read back from them.
    bool setOpenFileTime(Handle, io::platform::TimeKind, std::uint64_t) override { return true; }
    bool setOpenFilePermissions(Handle, std::uint32_t) override { return true; }

private:
    // 2 to the power 40, so Handle must be a type wider than 40 bits.
    static constexpr Handle kFirstHandle = Handle{1} << 40;

    struct Node {
        bool folder;
        std::string bytes;  // a file's
    };

    // Sets the system's error along with the result, so a caller that looks up the reason finds
    // access denied and not a leftover from an earlier call.
    Creation fail() {
        io::platform::setSystemError(io::platform::SystemError::accessDenied);
        return Creation::failed;
    }
    // The caller must hold mutex_, since next_ and open_ change here. Each call gives a new
    // number, so one folder may have several handles, and closing one leaves the others valid.
    Handle hold(const std::string& path) {
        const Handle handle = next_++;
        open_[handle] = path;
        return handle;
    }
    bool release(Handle handle) {
        // Takes the lock itself, so it must not be called with mutex_ held: std::mutex is not
        // recursive. A second close of the same handle erases nothing and returns false.
        std::lock_guard<std::mutex> lock(mutex_);
        return open_.erase(handle) == 1;
    }

    const std::uint64_t capacity_;
    std::mutex mutex_;                     // guards everything below
    std::map<std::string, Node> nodes_;    // by path, "/" between names
    std::map<Handle, std::string> open_;   // handle -> the path it holds
    Handle next_ = kFirstHandle;
    std::uint64_t used_ = 0;               // bytes in all files
};

}  // namespace test
