// morva5::OutputFolders: the folders below the destination that output
// goes into, held open while entries are written below them.
//
// Each folder is made or opened relative to its parent's handle and never
// through a link, so that another program that renames a folder of the
// extraction, or puts a link in its place, cannot redirect what is written
// below it.  A folder this extraction made is found again by every later
// entry, a folder entry after its files too, and where names ignore case
// (Windows) whatever the case the entry spells it in.  A name that is taken
// by anything this extraction did not make is a conflict: the folder gets
// the first free numbered variant, and so every later entry below it; but
// where folders are merged (the replace and newer overwrite policies), an
// existing folder, never a link, is taken as the run's own.  At
// most kHeld folders are held; one let go is opened again by a walk from
// the destination, link by link refused.  Relative paths ("a/b") are
// compared as the file system compares names (io::NameOrder).
#pragma once

#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "file_system/name_order.h"
#include "file_system/platform.h"

namespace morva5 {

class OutputFolders {
public:
    static constexpr std::size_t kHeld = 256;

    // Opens the destination (the user's: followed through links).  Raises
    // vellox5::exception::Output when it cannot be opened.
    // merge: a folder that exists already (and is no link) is taken as it
    // is, as if this run had made it, instead of a numbered variant.
    OutputFolders(const std::string& destination, bool merge);
    ~OutputFolders();
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    // The held folder of a folder path below the destination, given as its
    // components, making what is missing.  Each component becomes the name
    // its folder was made under: its numbered variant (renamed then tells
    // so), or where names ignore case the spelling made first (which is no
    // change of name).  Raises vellox5::exception::Output naming the folder
    // that cannot be made or opened, with the system's reason.
    io::platform::Handle folder(std::vector<std::string>& components, bool& renamed);

private:
    // The held folder of a relative path ("a/b"), opened along the way.
    io::platform::Handle hold(const std::string& path, io::platform::Handle folder);
    // Lets go of the least recently used folders beyond kHeld, keeping the
    // ones a walk has just used.
    void trim(std::size_t keep);
    // The folder below parent named name: the one this run made under that
    // name (name then takes its spelling), else a new one, or its first free
    // numbered variant when the name is taken (name changes to the variant).
    io::platform::Handle makeOrOpen(io::platform::Handle parent, const std::string& parentPath, std::string& name);
    // Raises the failure to make or open the folder name below parentPath,
    // with the system's reason for it.
    [[noreturn]] void cannotMake(const std::string& parentPath, const std::string& name) const;

    std::string destination_;  // absolute, ending in a separator, for messages
    io::platform::Handle root_;  // the destination, held for the whole pass
    // Relative folder path ("a/b", as made) -> its handle and its place in recent_.
    struct Held {
        io::platform::Handle handle;
        std::list<std::string>::iterator use;
    };
    std::map<std::string, Held, io::NameOrder> held_;
    std::list<std::string> recent_;  // held paths, most recently used first
    // Relative path as asked -> the numbered variant made instead.
    std::map<std::string, std::string, io::NameOrder> variants_;
    std::set<std::string, io::NameOrder> made_;  // relative folder paths this run made (or merged)
    const bool merge_;                            // folders that exist are merged
};

}  // namespace morva5
