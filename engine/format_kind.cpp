/*
 * Answers questions about a format code from one constant table, with the code itself as the row
 * index. Flags fall back to false and names to an empty string for codes out of range.
 */
#include "engine/format_kind.h"

namespace morva5 {

namespace {

struct KindEntry {
    const char* shortName;
    const char* longName;
    bool known;
    // Narrower than known: code 4 (CompactPro) is known but not decodable, and no row is decodable
    // without being known.
    bool decodable;
};

// Indexed by code.  23 to 25 are unassigned; 31 exists only in the flag tables.
constexpr KindEntry kKinds[kind::kFlagged] = {
    {"unknown", "unknown", false, false},
    {"empty", "empty", false, false},
    {"eof", "EOF", false, false},
    {"vlx", "Vellox", true, true},
    {"cpt", "CompactPro", true, false},
    {"zip", "Zip", true, true},
    {"arc", "Arc", true, true},
    {"arj", "Arj", true, true},
    {"lha", "Lha", true, true},
    {"ha", "Ha", true, false},
    {"rar", "Rar", true, true},
    {"gz", "Gzip", true, true},
    {"compress", "UnixCompress", true, true},
    {"sco", "ScoCompress", true, false},
    {"pack", "UnixPack", true, false},
    {"compact", "UnixCompact", true, false},
    {"freeze", "Freeze", true, false},
    {"uu", "Uuencode", true, true},
    {"hqx", "BinHex", true, true},
    {"btoa", "Btoa", true, true},
    {"mime", "Mime", true, true},
    {"tar", "UnixTar", true, true},
    {"bin", "MacBinary", true, true},
    {"", "", false, false},
    {"", "", false, false},
    {"", "", false, false},
    {"vlxseg", "VelloxSegment", true, true},
    {"vlxsegN", "VelloxSegmentN", true, true},
    {"vsk", "Vorsk", true, true},
    {"vlx5", "Vellox5", true, true},
    {"bz2", "Bzip2", true, true},
    {"", "", false, false},
};

}  // namespace

// The bound test must come first: it keeps codes from 32 up from indexing past the table.
bool isKnownKind(std::uint32_t code) { return code < kind::kFlagged && kKinds[code].known; }

bool isDecodableKind(std::uint32_t code) {
    return code < kind::kFlagged && kKinds[code].decodable;
}

// Codes 0 to 2 have names although isKnownKind is false for them. The result is a string literal,
// never null.
const char* shortKindName(std::uint32_t code) {
    return code < kind::kNamed ? kKinds[code].shortName : "";
}

const char* longKindName(std::uint32_t code) {
    return code < kind::kNamed ? kKinds[code].longName : "";
}

}  // namespace morva5
