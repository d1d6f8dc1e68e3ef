// morva5::Events: the 23 events of the unpacker, in their fixed order.
//
// Readers and output creation raise them; listeners receive the unpacker
// as user data and read its records (archive, file, folder) from it.  An
// entry is named to listeners by the offset of its local header counted
// from the archive start (0xFFFFFFFF for one beyond 4 GiB); amounts are
// 32-bit counts in the archive's progress unit: bytes shifted right by
// ArchiveInfo::progressShift, so that the total fits.  The positions
// that no code raises are kept so that every event stays at its place.
#pragma once

#include <cstdint>

#include "engine/hook.h"

namespace morva5 {

struct Events {
    // 0, query: the reader's decode is about to touch the first entry.
    // False abandons the decode.
    Hook<> decodeStarting;
    // 1, notification: the reader's decode is done, after entriesFinished.
    Hook<> decodeFinished;
    Hook<> unused2;
    Hook<> unused3;
    Hook<> unused4;
    // 5, notification: a file or folder had to get another output name than
    // the one asked for; the argument is the path actually used.
    Hook<const char*> outputNameChanged;
    // 6, query, entry position: a file entry is about to be written.  The
    // current FileInfo holds its output path, which a listener may change.
    // False skips the entry.
    Hook<std::uint32_t> fileStarting;
    // 7, notification: a file entry has been written whole, and stamped
    // and closed or handed to the thread that does that (a close that fails
    // then fails the run when every entry is extracted); under an overwrite
    // policy put in the place of the file it replaced, or not written, the
    // file there being as new (FileInfo::existing says which).
    Hook<> fileFinished;
    // 8, query: writing a file failed and the file has been closed; true
    // deletes the partial file.
    Hook<> removePartialOutput;
    // 9, query, entry position: the scan has read a file entry into FileInfo.
    // False abandons the scan.
    Hook<std::uint32_t> fileListed;
    Hook<> unused10;
    Hook<> unused11;
    Hook<> unused12;
    // 13, query, entry position: the scan has read a folder entry into
    // FolderInfo.  False abandons the scan.
    Hook<std::uint32_t> folderListed;
    Hook<> unused14;
    Hook<> unused15;
    Hook<> unused16;
    // 17, notification: the scan has found the central directory.
    Hook<> scanStarting;
    // 18, notification: the scan has read the last central directory entry.
    Hook<> scanFinished;
    // 19, query: the scan is about to read the next central directory entry.
    // False abandons the scan.
    Hook<> entryListing;
    // 20, notification: the archive's total expanded size (in the progress
    // unit), right after decodeStarting.
    Hook<std::uint32_t> expansionTotal;
    // 21, notification: the decode has handled its last entry.
    Hook<> entriesFinished;
    // 22, query: expanded bytes produced so far in this decode (in the
    // progress unit, never beyond the total).  False abandons the decode.
    Hook<std::uint32_t> progress;
};

}  // namespace morva5
