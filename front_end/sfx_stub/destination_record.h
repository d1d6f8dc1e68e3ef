// The built-in destination setting of a stub: the folder the destination
// dialog proposes and a run without the dialog uses.  Two records hold it,
// read by the stub and written by mksfx with the functions below.
//
// DESTINATION, the Windows stub's RT_RCDATA resource of that name, is the
// record of the older builders and readers; its path is in the ANSI code
// page:
//   offset 0   1 byte      folder code (DestinationCode)
//   offset 1   259 bytes   the folder path, NUL-terminated when shorter;
//                          read only for the code kStoredPath
//
// UTF8DESTINATION, the Windows stub's RT_RCDATA resource of that name and
// the destination field of the Linux stub's settings record, holds the
// path in UTF-8.  When in force it takes precedence over DESTINATION:
//   offset 0   1 byte      kUtf8RecordInForce; anything else leaves the
//                          decision to DESTINATION
//   offset 1   1 byte      folder code (DestinationCode)
//   offset 2   1038 bytes  the folder path in UTF-8, NUL-terminated when
//                          shorter; read only for the code kStoredPath
//
// A path holds at most 259 characters in either record; 1038 bytes hold
// 259 of the longest (four bytes each) and a NUL.  mksfx writes both
// records for every setting.  Into DESTINATION it writes only an ASCII
// path, the one spelling that reads the same in every ANSI code page; a
// path with any other character leaves DESTINATION's path empty.  The
// stubs carry both records at full size, so mksfx stores any path in
// place; a record may still be shorter (a hand-made resource), and is read
// only up to its end.
//
// The resource names keep the loader's sorted search working whichever of
// them mksfx hides by turning its last letter into '_': they differ in
// their first letter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sfx {

enum DestinationCode : std::uint8_t {
    kCurrentFolder = 0,  // also every value not listed here
    kWindowsFolder = 1,
    kSystemFolder = 2,
    kTemporaryFolder = 3,
    kStoredPath = 4,     // the path that follows; an empty one means the
                         // folder that holds the self-extractor
};

inline constexpr char kDestinationResource[] = "DESTINATION";
inline constexpr std::size_t kDestinationCodeOffset = 0;
inline constexpr std::size_t kDestinationPathOffset = 1;
inline constexpr std::size_t kDestinationRecordSize = 260;

inline constexpr char kUtf8DestinationResource[] = "UTF8DESTINATION";
inline constexpr std::size_t kUtf8StateOffset = 0;
inline constexpr std::uint8_t kUtf8RecordInForce = 1;
inline constexpr std::size_t kUtf8CodeOffset = 1;
inline constexpr std::size_t kUtf8PathOffset = 2;
inline constexpr std::size_t kUtf8DestinationRecordSize = 1040;

// Characters, in both records; a character is a Unicode code point.
inline constexpr std::size_t kDestinationPathMaximum = 259;

// A destination setting: a folder code and, for kStoredPath, the path (in
// the record's encoding).
struct Destination {
    std::uint8_t code = kCurrentFolder;
    std::string path;
};

// The setting of an in-force UTF8DESTINATION record; nothing when it is
// not in force or too short for its code.
std::optional<Destination> readUtf8Destination(std::span<const std::uint8_t> record);
// The setting of a DESTINATION record, its path still in the ANSI code
// page; nothing when the record is too short for its code.
std::optional<Destination> readAnsiDestination(std::span<const std::uint8_t> record);

// The characters of a UTF-8 text; nothing when the text is not UTF-8.
std::optional<std::size_t> utf8Characters(const std::string& text);

// The records for a setting whose path is UTF-8 text of at most
// kDestinationPathMaximum characters (the caller checks it).
std::vector<std::uint8_t> utf8DestinationRecord(const Destination& destination);
std::vector<std::uint8_t> ansiDestinationRecord(const Destination& destination);

}  // namespace sfx
