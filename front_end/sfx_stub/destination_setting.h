// DestinationSetting: the default destination folder, from the stub's
// built-in destination records (destination_record.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

// The records as a stub carries them; an empty span for one it lacks.
struct DestinationRecords {
    std::span<const std::uint8_t> utf8;  // UTF8DESTINATION, or the Linux settings record's field
    std::span<const std::uint8_t> ansi;  // DESTINATION (Windows only)
};

class DestinationSetting {
public:
    // The folder the running stub's own records name.
    static std::string folder(const std::string& selfExtractor);
    // The folder records name for the self-extractor at the path
    // selfExtractor: the UTF-8 record when it is in force, else DESTINATION
    // with its path taken from the ANSI code page, else (no record, or a
    // path the code page cannot read) the current folder.  Codes 1 to 3
    // name the system's folders, 4 its path (empty: the folder that holds
    // the self-extractor), every other code the current folder.  A
    // trailing separator goes where that still names the same folder.
    static std::string folder(const DestinationRecords& records, const std::string& selfExtractor);

    // folder without its trailing separator, where what remains still
    // names the same folder (C:\TEMP\ becomes C:\TEMP, and
    // \\server\share\ becomes \\server\share), while a root stays (\, /, C:\, since C: is
    // the current folder of drive C), and so does a name in the long or
    // device form (\\?\C:\), which the system takes as written.
    static std::string withoutTrailingSeparator(const std::string& folder);
};

namespace sfx {

// The platform's side: the running stub's records (the resources
// UTF8DESTINATION and DESTINATION on Windows, the settings record's field
// on Linux).
DestinationRecords builtInDestinationRecords();

}  // namespace sfx
