// The package settings of a self-extractor: its title, confirmation text,
// licence, the program run after extraction, temporary mode, overwrite
// policy and finish message.  One record holds them, written by mksfx and
// read by both stubs with the functions below.
//
// The Windows stub carries it as the RT_RCDATA resource SETTINGS (a fresh
// stub has none); the Linux stub in the 64 KiB settings field of its
// settings record (stub_settings.h), all zeros as built.  No record, an
// empty one or one whose first byte is 0 means no settings: the stub runs
// as it always has.
//
//   offset 0   1 byte    version, kSettingsRecordVersion
//   offset 1   fields, one after the other:
//                1 byte   tag (kSettingsTag...)
//                4 bytes  length of the value, little-endian
//                n bytes  the value: UTF-8 text; a flag is on when its
//                         field is there, its value empty (a reader
//                         ignores any bytes in it)
//              then the end tag, kSettingsTagEnd, one byte
//   whatever follows the end tag is padding (the Linux field's zeros)
//
// At most kSettingsRecordMaximum bytes in all, end tag included.
//
// Format notes: a tag this reader does not know is skipped by its length,
// so a later builder may add fields an older stub passes over.  A record
// is read whole or refused: a field that runs past the end, a missing end
// tag, a known field twice, a text that is not UTF-8 or holds a NUL, an
// unknown overwrite word, another version or a record over 64 KiB throw,
// since a stub that dropped a damaged licence or program would do
// something its builder never asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sfx {

inline constexpr char kSettingsResource[] = "SETTINGS";

inline constexpr std::uint8_t kNoSettingsVersion = 0;
inline constexpr std::uint8_t kSettingsRecordVersion = 1;
inline constexpr std::size_t kSettingsRecordMaximum = 65536;
inline constexpr std::size_t kSettingsTagSize = 1;
inline constexpr std::size_t kSettingsLengthSize = 4;

inline constexpr std::uint8_t kSettingsTagEnd = 0;
inline constexpr std::uint8_t kSettingsTagTitle = 1;          // the caption of every window
inline constexpr std::uint8_t kSettingsTagText = 2;           // the confirmation's question
inline constexpr std::uint8_t kSettingsTagLicence = 3;        // the licence to accept first
inline constexpr std::uint8_t kSettingsTagRun = 4;            // "PROGRAM [ARGUMENTS]"
inline constexpr std::uint8_t kSettingsTagTemporaryMode = 5;  // flag: extract to a temporary folder
inline constexpr std::uint8_t kSettingsTagOverwrite = 6;      // kOverwriteNever... as text
inline constexpr std::uint8_t kSettingsTagFinishMessage = 7;  // flag: say where the files went

// What happens to a file that already exists where an entry goes.
enum class OverwritePolicy : std::uint8_t {
    never,    // the entry gets a numbered variant of its name (the default)
    replace,  // the entry replaces it once written whole and checked
    newer,    // as replace where the entry is more than 2 s newer, else skipped
};

inline constexpr char kOverwriteNever[] = "never";
inline constexpr char kOverwriteReplace[] = "replace";
inline constexpr char kOverwriteNewer[] = "newer";

// The settings; an empty text is a setting not made.
struct PackageSettings {
    std::string title;
    std::string text;
    std::string licence;
    std::string run;
    bool temporaryMode = false;
    OverwritePolicy overwrite = OverwritePolicy::never;
    bool finishMessage = false;

    bool empty() const { return *this == PackageSettings{}; }
    bool operator==(const PackageSettings&) const = default;
};

// The record for settings (no record at all when they are empty); it may
// come out longer than kSettingsRecordMaximum, which the caller refuses.
std::vector<std::uint8_t> encodeSettingsRecord(const PackageSettings& settings);

// The settings a record holds (empty for no record).  Throws
// format::Exception (module "format") for a record that is not well formed.
PackageSettings readSettingsRecord(std::span<const std::uint8_t> record);

// The word of a policy, and the policy of a word (false for none).
const char* overwriteWord(OverwritePolicy policy);
bool overwritePolicy(const std::string& word, OverwritePolicy& policy);

// The first word of a run setting and what follows it.
struct RunCommand {
    std::string program;    // quotes dropped
    std::string arguments;  // as written, from the first character past the blanks
};

// Format notes: words are separated by blanks (spaces and tabs); a '"'
// starts or ends a quoted stretch, in which blanks belong to the word, and
// is itself dropped ("my tool.exe" -x gives the program my tool.exe).  The
// arguments split into words the same way, by calling this again.
RunCommand splitRunCommand(const std::string& run);

}  // namespace sfx
