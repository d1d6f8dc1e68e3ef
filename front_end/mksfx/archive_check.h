// The builder's check that the stub will be able to extract an archive.
#pragma once

#include <string>

namespace sfx {

// Reads the archive with the engine's Zip reader and lets every entry pass
// the checks that the reader's decode makes before it extracts anything
// (single disk, compression method, version needed).  Throws the engine's
// own exception when one fails, refusedEntry then naming the entry and its
// method when the failure came at one.
void checkArchive(const std::string& path, std::string& refusedEntry);

}  // namespace sfx
