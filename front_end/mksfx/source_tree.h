// The files and folders that mksfx's INPUTs name, as the entries of the
// archive to be made, sorted by the names they are stored under.
//
// Names: a file INPUT is stored under its own name, a folder INPUT with its
// name and everything below it, empty folders included; "DIR/." (and ".")
// stores what DIR holds at the top instead, as cp and rsync read it.  The
// name of an INPUT is the last component of its full path, so "../x" and
// "/home/me/x" are both stored as "x".  Folders of the same name from two
// INPUTs merge; a file whose name another node takes too is refused.
//
// Symbolic links are followed and stored as the file or folder they lead
// to, as zip -r does by default, each with a note naming it (the
// self-extractor never makes links); a link to nothing, a link to a folder
// above it, and FIFOs, sockets and devices are refused.  An INPUT that is
// a link is followed without a note: it was named.
//
// Every refusal is un::exception (module "mksfx") with a message that
// names the node by its path as given.
#pragma once

#include "front_end/mksfx/exclude_pattern.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace sfx {

struct SourceEntry {
    std::string name;   // as stored: UTF-8, "/" between components; a folder's ends in "/"
    std::string path;   // where it is read: the INPUT's full path and the components below it
    std::string shown;  // how messages name it: the INPUT as given and the components below it
    bool folder = false;
    std::uint64_t size = 0;       // a file's length when scanned
    std::int64_t modified = 0;    // seconds since 1970-01-01 UTC
    std::uint32_t mode = 0;       // read, write and execute bits
};

// Scans every INPUT; note receives one line for each link followed.
std::vector<SourceEntry> scanInputs(const std::vector<std::string>& inputs, const std::vector<ExcludePattern>& excludes,
                                    const std::function<void(const std::string&)>& note);

// Refuses an output that would be made inside one of the INPUT folders,
// which would then be read while it is written.
void refuseOutputInside(const std::vector<std::string>& inputs, const std::string& output);

}  // namespace sfx
