// The text of an entry's name.  A Zip name is bytes (APPNOTE 4.4.17 and
// appendix D); which characters they stand for depends on who wrote them:
//
// - General purpose bit 11 set: UTF-8 (what Python, 7-Zip, Java and bsdtar
//   write for names beyond ASCII).
// - An Info-ZIP Unicode Path field that belongs to the name: its UTF-8 name.
// - Made on MS-DOS/FAT, OS/2 HPFS, Windows NTFS or VFAT (version made by,
//   high byte 0, 6, 10, 14): the DOS code page those hosts wrote in; on
//   Windows the system's OEM code page, as Explorer and the other Windows
//   extractors read it, elsewhere code page 437.
// - Made on any other host (Unix 3, OS X 19, ...): the bytes as they stand
//   when they are UTF-8 (what those systems use), else as for DOS hosts.
//
// UTF-8 that is not well formed falls through to the next rule; code page
// 437 maps every byte and is the last resort.  Folders are separated by
// "/" (APPNOTE 4.4.17); some Windows writers put "\\" instead, in the stored
// name or in a Unicode Path field, and a folder entry then ends in "\\":
// the text has "/" for both.
#pragma once

#include <cstdint>
#include <string>

#include "zip/central_header.h"

namespace format::zip {

// The UTF-8 text of a central header's name, "/" between its folders.
std::string entryName(const std::string& storedName, std::uint16_t flags, std::uint16_t versionMadeBy,
                      const std::string& extraField);

// Bytes of code page 437 (the IBM PC's, which the Zip format names for
// names without bit 11) as UTF-8.
std::string codePage437ToUtf8(const std::string& bytes);

}  // namespace format::zip
