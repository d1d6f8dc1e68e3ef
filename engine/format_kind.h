// Format kinds: the small integer by which the engine names an archive
// format, the two per-kind flag tables and the two name tables.
//
// The unpacker itself only ever uses kNone (before identification) and kZip
// (after it); the rest is the vocabulary shared with other tools.
#pragma once

#include <cstdint>

namespace morva5 {

namespace kind {
inline constexpr std::uint32_t kNone = 0;   // nothing identified yet
inline constexpr std::uint32_t kEmpty = 1;  // the input is empty
inline constexpr std::uint32_t kEof = 2;    // the end of the input was reached
inline constexpr std::uint32_t kZip = 5;
// Codes 0 to 30 have names; the flag tables cover 0 to 31.
inline constexpr std::uint32_t kNamed = 31;
inline constexpr std::uint32_t kFlagged = 32;
}  // namespace kind

// Whether the code names an archive format (false for 32 and above).
bool isKnownKind(std::uint32_t code);
// Whether archives of the kind can be decoded (false for 32 and above).
// Only Zip also has a reader in this program.
bool isDecodableKind(std::uint32_t code);

// The short and long names of codes 0 to 30 ("" for the unassigned 23 to 25
// and for codes outside the tables).
const char* shortKindName(std::uint32_t code);
const char* longKindName(std::uint32_t code);

}  // namespace morva5
