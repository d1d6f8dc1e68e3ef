#include "front_end/sfx_stub/temporary_folder.h"

#include "engine/exceptions.h"
#include "file_system/platform.h"
#include "front_end/sfx_stub/run_log.h"

#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

// Removes the entry name of the folder parent (path names it for the
// log), and when it is a folder, opened without following a link,
// everything in it first.  Each folder is read through its own descriptor
// and its entries removed relative to it, so that nothing renamed or
// replaced by a link meanwhile leads elsewhere.  False when something had
// to stay; only the deepest things left are logged.
bool removeIn(int parent, const std::string& name, const std::string& path, RunLog* log) {
    const int folder = openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) {
        // A file, or a link (to a folder too): the name itself goes.
        if (unlinkat(parent, name.c_str(), 0) == 0) return true;
        if (log != nullptr) log->line("left " + path);
        return false;
    }
    bool emptied = true;
    if (DIR* listing = fdopendir(folder)) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(listing)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.push_back(entryName);
        }
        for (const std::string& entryName : names)
            emptied &= removeIn(dirfd(listing), entryName, path + "/" + entryName, log);
        closedir(listing);
    } else {
        close(folder);
        emptied = false;
    }
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0) return true;
    if (emptied && log != nullptr) log->line("left " + path);
    return false;
}

}  // namespace

// mkdtemp makes the folder with a fresh name, only where the name is free,
// readable by its owner alone.
TemporaryFolder::TemporaryFolder(RunLog* log) : log_(log) {
    std::string parent;
    if (!io::platform::temporaryFolder(parent)) parent = "/tmp/";
    std::string name = parent + "sfx-XXXXXX";
    if (mkdtemp(name.data()) == nullptr) throw io::OutputException("cannot create a temporary folder in " + parent);
    path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
    const std::size_t separator = path_.find_last_of('/');
    const std::string parentPath = path_.substr(0, separator == 0 ? 1 : separator);
    const int parent = open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        if (log_ != nullptr) log_->line("left " + path_);
        return;
    }
    removeIn(parent, path_.substr(separator + 1), path_, log_);
    close(parent);
}
