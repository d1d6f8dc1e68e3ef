/*
 * Turns the stored bytes of an entry's name into UTF-8 text with "/" between folders. entryName()
 * gets the text from textOf() and then replaces the backslashes. textOf() tries its sources in
 * order and returns at the first that fits, with fromDosCodePage() as the last resort. No branch
 * reports an error, so bytes that fit no earlier rule still come back as some text.
 */
#include "zip/entry_name.h"

#include <algorithm>

#include "file_system/platform.h"
#include "file_system/utf8.h"
#include "zip/extra_field.h"

namespace format::zip {

namespace {

// Code page 437, bytes 0x80 to 0xFF; 0x00 to 0x7F are ASCII.
constexpr std::uint16_t kCodePage437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

std::string fromDosCodePage(const std::string& bytes) {
    std::string text;
    if (io::platform::oemToUtf8(bytes, text)) return text;
    return codePage437ToUtf8(bytes);
}

std::string textOf(const std::string& storedName, std::uint16_t flags, std::uint16_t versionMadeBy,
                   const std::string& extraField) {
    if ((flags & kFlagUtf8) && io::utf8::isValid(storedName)) return storedName;
    // The stored bytes are passed unconverted, because the field's CRC-32 was made over exactly
    // these.
    if (std::optional<std::string> unicode = unicodePath(extraField, storedName);
        unicode && io::utf8::isValid(*unicode)) {
        return *unicode;
    }
    // ASCII reads the same in every rule below; no code page is asked.
    if (io::utf8::isAscii(storedName)) return storedName;
    // Version 0x0314 gives host 3, so well-formed UTF-8 is kept; 0x0014 gives host 0, and the same
    // bytes go through the code page.
    const auto host = static_cast<std::uint8_t>(versionMadeBy >> 8);
    if (!isDosFamilyHost(host) && io::utf8::isValid(storedName)) return storedName;
    return fromDosCodePage(storedName);
}

}  // namespace

std::string codePage437ToUtf8(const std::string& bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (char c : bytes) {
        // Where char is signed, 0x82 would be negative and pass for ASCII; as an unsigned byte it
        // picks table index 2, U+00E9.
        const auto byte = static_cast<std::uint8_t>(c);
        io::utf8::append(text, byte < 0x80 ? byte : kCodePage437High[byte - 0x80]);
    }
    return text;
}

std::string entryName(const std::string& storedName, std::uint16_t flags, std::uint16_t versionMadeBy,
                      const std::string& extraField) {
    std::string text = textOf(storedName, flags, versionMadeBy, extraField);
    // Replaced after decoding: in UTF-8 the byte 0x5C is always a backslash, while in some
    // double-byte code pages it can be half of a character.
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

}  // namespace format::zip
