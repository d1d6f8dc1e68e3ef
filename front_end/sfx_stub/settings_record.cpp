/*
 * Turns package settings into a tagged byte record and back, and takes a run setting apart into
 * program and arguments. The encoder leaves out whatever still has its default value, and the
 * reader starts from a default PackageSettings, so a missing field and a default one read the
 * same. The reader walks the fields in one loop, hands each value to storeField, and ends by
 * returning at the end tag or by throwing through refuse. No state is kept between calls.
 */
#include "front_end/sfx_stub/settings_record.h"

#include "engine/exceptions.h"
#include "front_end/sfx_stub/destination_record.h"

#include <algorithm>

namespace sfx {
namespace {

[[noreturn]] void refuse(const std::string& what) {
    throw format::Exception(what + " in sfx::readSettingsRecord()", "format");
}

void appendField(std::vector<std::uint8_t>& record, std::uint8_t tag, const std::string& value) {
    record.push_back(tag);
    const std::uint64_t length = value.size();
    // Lowest byte first: a length of 300 (0x12C) is written as 2C 01 00 00.
    for (std::size_t i = 0; i < kSettingsLengthSize; ++i) record.push_back(static_cast<std::uint8_t>(length >> 8 * i));
    record.insert(record.end(), value.begin(), value.end());
}

void appendText(std::vector<std::uint8_t>& record, std::uint8_t tag, const std::string& text) {
    if (!text.empty()) appendField(record, tag, text);
}

// Goes to appendField directly, since appendText would drop the empty value that a flag has.
void appendFlag(std::vector<std::uint8_t>& record, std::uint8_t tag, bool on) {
    if (on) appendField(record, tag, {});
}

// A field's value as a text of the settings: UTF-8, no NUL (the stubs
// hand texts to calls that end them at the first NUL).
std::string textValue(std::span<const std::uint8_t> value) {
    std::string text(value.begin(), value.end());
    if (!utf8Characters(text) || text.find('\0') != std::string::npos)
        refuse("a text of the settings record is not UTF-8 text");
    return text;
}

// Stores one known field's value; a tag this reader does not know is
// passed over.
void storeField(PackageSettings& settings, std::uint8_t tag, std::span<const std::uint8_t> value) {
    switch (tag) {
    case kSettingsTagTitle: settings.title = textValue(value); break;
    case kSettingsTagText: settings.text = textValue(value); break;
    case kSettingsTagLicence: settings.licence = textValue(value); break;
    case kSettingsTagRun: settings.run = textValue(value); break;
    case kSettingsTagTemporaryMode: settings.temporaryMode = true; break;
    case kSettingsTagFinishMessage: settings.finishMessage = true; break;
    case kSettingsTagOverwrite:
        // An unknown word, the empty one included, ends the read; "never" is accepted here
        // although the encoder does not write it.
        if (!overwritePolicy(textValue(value), settings.overwrite))
            refuse("the settings record names an unknown overwrite policy");
        break;
    default: break;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::uint8_t> encodeSettingsRecord(const PackageSettings& settings) {
    if (settings.empty()) return {};
    std::vector<std::uint8_t> record{kSettingsRecordVersion};
    appendText(record, kSettingsTagTitle, settings.title);
    appendText(record, kSettingsTagText, settings.text);
    appendText(record, kSettingsTagLicence, settings.licence);
    appendText(record, kSettingsTagRun, settings.run);
    appendFlag(record, kSettingsTagTemporaryMode, settings.temporaryMode);
    if (settings.overwrite != OverwritePolicy::never)
        appendField(record, kSettingsTagOverwrite, overwriteWord(settings.overwrite));
    appendFlag(record, kSettingsTagFinishMessage, settings.finishMessage);
    record.push_back(kSettingsTagEnd);
    return record;
}

// Format notes: every field is checked against the bytes that remain
// before it is read, so a length of up to 2^32 - 1 never reads past the
// record; a field seen twice would leave it to the order which value
// holds, and is refused with the rest.
PackageSettings readSettingsRecord(std::span<const std::uint8_t> record) {
    PackageSettings settings;
    // Tested before size and version, so a field of zeros reads as default settings.
    if (record.empty() || record[0] == kNoSettingsVersion) return settings;
    if (record.size() > kSettingsRecordMaximum) refuse("the settings record is longer than 64 KiB");
    if (record[0] != kSettingsRecordVersion)
        refuse("the settings record has version " + std::to_string(record[0]) + ", not " +
               std::to_string(kSettingsRecordVersion));
    bool seen[256] = {};
    for (std::size_t at = 1;;) {
        // The checks below keep at from passing record.size(), so equality is enough here and the
        // subtractions further down cannot wrap.
        if (at == record.size()) refuse("the settings record is cut off");
        const std::uint8_t tag = record[at];
        if (tag == kSettingsTagEnd) return settings;
        if (record.size() - at < kSettingsTagSize + kSettingsLengthSize) refuse("the settings record is cut off");
        std::uint32_t length = 0;
        for (std::size_t i = 0; i < kSettingsLengthSize; ++i)
            length |= std::uint32_t{record[at + kSettingsTagSize + i]} << 8 * i;
        at += kSettingsTagSize + kSettingsLengthSize;
        // Compared with what remains instead of adding length to at, a sum that could wrap where
        // size_t has 32 bits.
        if (record.size() - at < length) refuse("the settings record is cut off");
        // Counts tags that storeField passes over as well: two fields with tag 9 are refused.
        if (seen[tag]) refuse("the settings record holds field " + std::to_string(tag) + " twice");
        seen[tag] = true;
        storeField(settings, tag, record.subspan(at, length));
        at += length;
    }
}

const char* overwriteWord(OverwritePolicy policy) {
    switch (policy) {
    case OverwritePolicy::replace: return kOverwriteReplace;
    case OverwritePolicy::newer: return kOverwriteNewer;
    case OverwritePolicy::never: break;
    }
    // Reached for never and for a value outside the enumerators.
    return kOverwriteNever;
}

bool overwritePolicy(const std::string& word, OverwritePolicy& policy) {
    // Compares with overwriteWord's own words, exactly and by case, so both directions agree; a
    // new policy must join this list too. On false, policy is left unchanged.
    for (OverwritePolicy candidate : {OverwritePolicy::never, OverwritePolicy::replace, OverwritePolicy::newer}) {
        if (word == overwriteWord(candidate)) {
            policy = candidate;
            return true;
        }
    }
    return false;
}

RunCommand splitRunCommand(const std::string& run) {
    RunCommand command;
    std::size_t at = 0;
    while (at < run.size() && isBlank(run[at])) ++at;
    // Quotes may open inside a word: a"b c"d gives ab cd. An unclosed quote takes in the rest of
    // the text, leaving no arguments.
    for (bool quoted = false; at < run.size() && (quoted || !isBlank(run[at])); ++at) {
        if (run[at] == '"')
            quoted = !quoted;
        else
            command.program += run[at];
    }
    while (at < run.size() && isBlank(run[at])) ++at;
    // Quotes stay in the arguments so that a later split can still group by them; at is at most
    // run.size(), where substr gives an empty string.
    command.arguments = run.substr(at);
    return command;
}

}  // namespace sfx
