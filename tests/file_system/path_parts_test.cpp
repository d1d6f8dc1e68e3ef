/*
 * Checks how PathParts splits a name into folder, base and extension. The table is written with
 * "|" and passed through native, so the same cases run with each platform's separator.
 */
#include "file_system/path_parts.h"

#include <gtest/gtest.h>

#include "file_system/temporary_folder.h"

namespace {

using io::test::native;

struct Split {
    const char* path;  // "|" stands for the platform's separator
    const char* folder;
    const char* base;
    const char* extension;
};

TEST(PathParts, SplitsFolderBaseAndExtension) {
    // Only the last component is searched for a dot, so "dir.old|file" has no extension. The last
    // dot counts, even in first place, and just one separator is dropped: "a||b.c" leaves "a|".
    const Split cases[] = {
        {"C:|dir|file.txt", "C:|dir", "file", ".txt"},
        {"dir.old|file", "dir.old", "file", ""},
        {"archive.tar.gz", "", "archive.tar", ".gz"},
        {".profile", "", "", ".profile"},
        {"name.", "", "name", "."},
        {"|x", "", "x", ""},
        {"a||b.c", "a|", "b", ".c"},
        {"", "", "", ""},
        {"dir|", "dir", "", ""},
        // The slash is the separator of last resort on both platforms.
        {"a/b.c", "a", "b", ".c"},
    };
    for (const Split& c : cases) {
        io::PathParts parts(native(c.path));
        EXPECT_EQ(parts.folder(), native(c.folder)) << c.path;
        EXPECT_EQ(parts.base(), native(c.base)) << c.path;
        EXPECT_EQ(parts.extension(), native(c.extension)) << c.path;
    }
}

#ifdef _WIN32
TEST(PathParts, TheBackslashWinsOverTheSlash) {
    // The slash before the backslash stays part of the folder.
    io::PathParts parts("a/b\\c.d");
    EXPECT_EQ(parts.folder(), "a/b");
    EXPECT_EQ(parts.base(), "c");
    EXPECT_EQ(parts.extension(), ".d");
}
#endif

}  // namespace
