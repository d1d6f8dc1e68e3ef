/*
 * Collects what goes into an archive from the given paths and refuses what it could not hold. Each
 * input is resolved and checked, and a folder is walked depth first with its links followed; the
 * entries gather in one Scan in the order the system lists them. Only after the last input are
 * they sorted and checked for clashes, since two inputs can yield the same name. A separate check
 * compares the output's location with the inputs.
 */
#include "front_end/mksfx/source_tree.h"

#include "file_system/platform.h"
#include "file_system/utf8.h"
#include "front_end/mksfx/builder_failure.h"
#include "front_end/mksfx/builder_platform.h"
#include "zip/local_header.h"

#include <algorithm>
#include <cstdio>

namespace sfx {

namespace {

bool isSeparator(char c) { return c == io::platform::kSeparator || c == io::platform::kAlternateSeparator; }

std::string joined(const std::string& folder, const std::string& name) {
    // A root such as "/" already ends in a separator: "/" and "a" give "/a", not "//a".
    return folder.empty() || isSeparator(folder.back()) ? folder + name : folder + io::platform::kSeparator + name;
}

// Keeps the first character, so "/" stays a root instead of becoming empty.
std::string withoutTrailingSeparators(std::string path) {
    while (path.size() > 1 && isSeparator(path.back())) path.pop_back();
    return path;
}

// The last component of a full path; empty for a root ("/", "C:\"),
// which has no name of its own.
std::string lastComponent(const std::string& full) {
    const std::string path = withoutTrailingSeparators(full);
    std::size_t start = path.size();
    while (start > 0 && !isSeparator(path[start - 1])) --start;
    const std::string component = path.substr(start);
    return component.empty() || component.back() == ':' ? std::string() : component;
}

// "." itself, or a path whose last component is ".": the folder's
// contents, not the folder.
bool namesContents(const std::string& input) {
    return input == "." || (input.size() >= 2 && input.back() == '.' && isSeparator(input[input.size() - 2]));
}

// Text for a message: bytes that are not UTF-8 as \xNN.
std::string printable(const std::string& text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The lead byte proposes a length and isValid() decides. A stray byte such as 0x80 counts
        // as length 1, fails, and is shown as \x80; advancing by just that byte lets the text
        // after it be read normally.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (io::utf8::isValid(text.substr(i, length))) {
            shown += text.substr(i, length);
            i += length;
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            shown += escaped;
            ++i;
        }
    }
    return shown;
}

// Format notes: Zip stores names as bytes, here UTF-8, with "/" between
// folders; readers take "\" for one too, so a POSIX name holding one
// would come out as folders.
void checkComponent(const std::string& component, bool storable, const std::string& shown) {
    // Names from a listing bring their own storable flag; input() passes true and relies on
    // isValid() alone.
    if (!storable || !io::utf8::isValid(component))
        fail(printable(shown) + ": the name is not Unicode text, which an archive stores");
    if (io::platform::kSeparator == '/' && component.find('\\') != std::string::npos)
        fail(shown + ": the name holds a \\, which Zip readers take for a folder separator");
}

class Scan {
public:
    Scan(const std::vector<ExcludePattern>& excludes, const std::function<void(const std::string&)>& note)
        : excludes_(excludes), note_(note) {}

    void input(const std::string& input);
    std::vector<SourceEntry> sortedEntries();

private:
    bool excluded(const std::string& name, bool folder) const {
        return std::any_of(excludes_.begin(), excludes_.end(),
                           [&](const ExcludePattern& pattern) { return pattern.matches(name, folder); });
    }
    void add(const std::string& name, const std::string& path, const std::string& shown,
             const platform::NodeStatus& status);
    void walk(const std::string& path, const std::string& shown, const std::string& prefix);
    // The status of what the link at path leads to, or a refusal.
    platform::NodeStatus followed(const std::string& path, const std::string& shown, const std::string& name);

    // Borrowed from the caller, as is note_; both must outlive the Scan.
    const std::vector<ExcludePattern>& excludes_;
    const std::function<void(const std::string&)>& note_;
    std::vector<SourceEntry> entries_;
    std::vector<std::string> ancestors_;  // the folders being walked, outermost first
};

void Scan::add(const std::string& name, const std::string& path, const std::string& shown,
               const platform::NodeStatus& status) {
    const bool folder = status.kind == platform::NodeKind::folder;
    SourceEntry entry{folder ? name + "/" : name, path, shown, folder, status.size, status.modified, status.mode};
    // Tested on entry.name, so the "/" added to a folder counts too.
    if (entry.name.size() > format::zip::kLongestVariableField)
        fail(shown + ": the name is longer than the 65535 bytes an archive stores");
    entries_.push_back(std::move(entry));
}

platform::NodeStatus Scan::followed(const std::string& path, const std::string& shown, const std::string& name) {
    platform::NodeStatus status;
    if (!platform::nodeStatus(path, status)) {
        // The default status is not a folder, so walk() puts the same question to excluded() and
        // skips the dead link.
        if (excluded(name, false)) return {};
        fail(shown + ": a symbolic link to nothing (" + io::platform::failureReason() + ")");
    }
    // Without this, a link to a folder above it would be walked over and over. sameNode() compares
    // the nodes, not the spelling of the paths; a link to a folder beside it passes and is stored
    // as a copy.
    if (status.kind == platform::NodeKind::folder &&
        std::any_of(ancestors_.begin(), ancestors_.end(), [&](const std::string& a) { return platform::sameNode(path, a); }))
        fail(shown + ": a symbolic link to a folder that holds it");
    return status;
}

void Scan::walk(const std::string& path, const std::string& shown, const std::string& prefix) {
    std::vector<platform::ListedNode> nodes;
    if (!platform::listFolder(path, nodes))
        fail("cannot read the folder " + shown + ": " + io::platform::failureReason());
    ancestors_.push_back(path);
    for (const platform::ListedNode& node : nodes) {
        const std::string childPath = joined(path, node.name), childShown = joined(shown, node.name);
        const std::string name = prefix + node.name;
        platform::NodeStatus status = node.status;
        const bool link = status.kind == platform::NodeKind::link;
        if (link) status = followed(childPath, childShown, name);
        const bool folder = status.kind == platform::NodeKind::folder;
        // Exclusion comes before the checks below: an excluded socket, or an excluded name that is
        // not UTF-8, then stops nothing. An excluded folder is not entered, so its contents need
        // no pattern of their own.
        if (excluded(name, folder)) continue;
        checkComponent(node.name, node.storable, childShown);
        if (status.kind == platform::NodeKind::other)
            fail(childShown + ": " + status.what + ", neither a file nor a folder (--exclude leaves it out)");
        if (link) note_(childShown + ": a symbolic link, stored as the " + (folder ? "folder" : "file") + " it leads to");
        add(name, childPath, childShown, status);
        if (folder) walk(childPath, childShown, name + "/");
    }
    ancestors_.pop_back();
}

void Scan::input(const std::string& input) {
    std::string full;
    platform::NodeStatus status;
    if (!io::platform::fullPathName(input, full) || !platform::nodeStatus(full, status))
        fail("cannot find " + input + ": " + io::platform::failureReason());
    full = withoutTrailingSeparators(full);
    // Drops the last two characters: "docs/." is 6 long and becomes "docs", while "/." keeps 1
    // character and stays "/". For "." the subtraction wraps to a huge length, and substr()
    // returns all of it.
    const std::string shown = namesContents(input) ? input.substr(0, std::max<std::size_t>(input.size() - 2, 1)) : input;
    const std::string name = namesContents(input) ? std::string() : lastComponent(full);
    if (status.kind == platform::NodeKind::other)
        fail(input + ": " + status.what + ", neither a file nor a folder");
    if (status.kind == platform::NodeKind::file) {
        if (name.empty()) fail(input + ": a file has no contents to store at the top; name the file itself");
        checkComponent(name, true, input);
        if (!excluded(name, false)) add(name, full, input, status);
        return;
    }
    // With no name, for "docs/." or a root, the folder gets no entry and its contents land at the
    // top of the archive. Otherwise "docs" gives the entry "docs/" and the prefix "docs/" for what
    // it holds.
    if (!name.empty()) {
        checkComponent(name, true, input);
        if (excluded(name, true)) return;
        add(name, full, input, status);
    }
    walk(full, shown, name.empty() ? name : name + "/");
}

// Format notes: byte order of the stored names puts every folder ("a/")
// before what it holds ("a/x"), and the same INPUTs always in the same
// order.
std::vector<SourceEntry> Scan::sortedEntries() {
    std::sort(entries_.begin(), entries_.end(),
              [](const SourceEntry& a, const SourceEntry& b) { return a.name < b.name; });
    std::vector<SourceEntry> entries;
    for (SourceEntry& entry : entries_) {
        // Equal names are neighbours after the sort. Folders merge: "a/." and "b/." each holding a
        // folder "x" yield one "x/", with the status of one of them. Two files "x" are refused.
        if (!entries.empty() && entries.back().name == entry.name) {
            if (entry.folder) continue;
            fail(entries.back().shown + " and " + entry.shown + " are both stored as " + entry.name);
        }
        entries.push_back(std::move(entry));
    }
    // A file "x" and a folder "x/" clash too, yet need not be neighbours: "x-1" sorts between
    // them, as "-" comes before "/". Hence a binary search for each file.
    for (const SourceEntry& entry : entries) {
        if (entry.folder) continue;
        const std::string folder = entry.name + "/";
        const auto at = std::lower_bound(entries.begin(), entries.end(), folder,
                                         [](const SourceEntry& e, const std::string& name) { return e.name < name; });
        if (at != entries.end() && at->name == folder)
            fail(entry.shown + " and " + at->shown + " are both stored as " + entry.name);
    }
    return entries;
}

}  // namespace

std::vector<SourceEntry> scanInputs(const std::vector<std::string>& inputs, const std::vector<ExcludePattern>& excludes,
                                    const std::function<void(const std::string&)>& note) {
    Scan scan(excludes, note);
    for (const std::string& input : inputs) scan.input(input);
    return scan.sortedEntries();
}

// Compares nodes rather than path texts, so another spelling of the same place is caught as well.
// An input that cannot be found is skipped here; scanInputs() is where it fails.
void refuseOutputInside(const std::vector<std::string>& inputs, const std::string& output) {
    std::string outputFull;
    if (!io::platform::fullPathName(output, outputFull)) fail("cannot find the folder of " + output);
    for (const std::string& input : inputs) {
        std::string full;
        platform::NodeStatus status;
        if (!io::platform::fullPathName(input, full) || !platform::nodeStatus(full, status)) continue;
        if (status.kind != platform::NodeKind::folder) {
            if (platform::sameNode(full, outputFull)) fail("OUTPUT " + output + " is the INPUT " + input);
            continue;
        }
        // Climbs from the output's folder towards the root, comparing each step with the input.
        // For "/w/out/a.exe" and the input "/w" it tests "/w/out", then "/w", and refuses. It ends
        // at the root, which has no last component.
        for (std::string folder = withoutTrailingSeparators(outputFull);;) {
            const std::string name = lastComponent(folder);
            if (name.empty()) break;
            folder = withoutTrailingSeparators(folder.substr(0, folder.size() - name.size()));
            if (platform::sameNode(folder, full))
                fail("OUTPUT " + output + " is inside the INPUT folder " + input + "; write it elsewhere");
        }
    }
}

}  // namespace sfx
