// ExcludePattern: one --exclude PATTERN, matched against the names the
// archive stores (UTF-8, "/" between folders, a folder's without its
// trailing "/").
//
//   *       any run of characters within one component (never "/")
//   ?       any one character but "/"
//   [...]   one character of the set: a-z ranges, [!...] or [^...] for
//           one that is not in it, a "]" right after the "[" stands for
//           itself; a "[" that is never closed is an ordinary character
//   other   itself, case and all
//
// A pattern without "/" is matched against the last component of every
// name, at any depth ("*.o", ".git", "build"); one with "/" against the
// whole name from the top ("app/build", "*/cache"; a leading "/" only
// says so).  A trailing "/" matches folders alone ("logs/").  The scan
// leaves out an excluded folder with everything below it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfx {

class ExcludePattern {
public:
    // Throws un::exception (module "mksfx") for a pattern that names
    // nothing: empty, or "/" alone.
    explicit ExcludePattern(const std::string& pattern);

    bool matches(const std::string& name, bool folder) const;

private:
    std::vector<std::u32string> components_;  // the pattern's, from the top; one when it has no "/"
    bool anchored_ = false;                   // matched against the whole name
    bool foldersOnly_ = false;                // the pattern ended in "/"
};

}  // namespace sfx
