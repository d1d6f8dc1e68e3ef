/*
 * Checks that reset() takes the engine's item records back to their unset state. A Property pairs
 * a value with a known flag, and the tests read both, since value() alone cannot tell a stored
 * zero from no value. For ArchiveInfo they also fix which fields survive a reset.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/archive_info.h"
#include "engine/file_info.h"
#include "engine/folder_info.h"
#include "engine/property.h"

namespace {

TEST(Property, AssignSetsKnownAndResetClearsBoth) {
    morva5::Property<std::uint32_t> size;
    EXPECT_FALSE(size.known());
    EXPECT_EQ(size.value(), 0u);
    size = 0;  // a known zero differs from an unknown one
    EXPECT_TRUE(size.known());
    size = 300;
    EXPECT_EQ(size.value(), 300u);
    size.reset();
    EXPECT_FALSE(size.known());
    EXPECT_EQ(size.value(), 0u);

    // A string property goes back to the empty string, so reset() restores the type's default and
    // not just a numeric zero.
    morva5::Property<std::string> text;
    text = std::string("x");
    text.reset();
    EXPECT_EQ(text.value(), "");
}

TEST(ArchiveInfo, ResetClearsTotalsAndKeepsIdentity) {
    morva5::ArchiveInfo archive;
    archive.name = "C:\\Data\\pack.exe";
    archive.startOffset = 4096;
    archive.kind = 5;
    archive.expandedTotal = 300;
    archive.encrypted = true;
    // Name, startOffset and kind must outlive this call; expandedTotal becomes unknown and
    // encrypted false.
    archive.reset();
    EXPECT_EQ(archive.name, "C:\\Data\\pack.exe");
    EXPECT_EQ(archive.startOffset, 4096u);
    EXPECT_EQ(archive.kind, 5u);
    EXPECT_FALSE(archive.expandedTotal.known());
    EXPECT_EQ(archive.expandedTotal.value(), 0u);
    EXPECT_FALSE(archive.encrypted);
}

TEST(FileInfo, ResetEmptiesEverything) {
    morva5::FileInfo file;
    file.name = "a/b.txt";
    file.packedSize = 10;
    file.expandedSize = 20;
    file.modified = 1234567890;
    file.reset();
    EXPECT_EQ(file.name, "");
    EXPECT_FALSE(file.packedSize.known());
    EXPECT_FALSE(file.expandedSize.known());
    EXPECT_FALSE(file.modified.known());
    EXPECT_EQ(file.modified.value(), 0u);
}

TEST(FolderInfo, ResetEmptiesTheName) {
    morva5::FolderInfo folder;
    folder.name = "docs";
    folder.reset();
    EXPECT_EQ(folder.name, "");
}

}  // namespace
