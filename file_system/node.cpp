/*
 * Implements the operations on a file-system object by passing its stored name to the platform
 * layer on each call, with nothing cached between calls. The times in seconds are converted and
 * handed to the virtual file-time methods, so a derived class that overrides one of those changes
 * both forms. Flag getters and setters share flag and setFlag, which raise when the attributes
 * cannot be read, whereas exists and rawAttributes pass on the platform's answer.
 */
#include "file_system/node.h"

#include "engine/exceptions.h"
#include "file_system/file_time.h"
#include "file_system/platform.h"
#include "file_system/system_failure.h"

namespace io {

namespace {

using platform::TimeKind;

// Supplies the word for error messages only; the return after the switch satisfies the compiler
// for values outside the enumeration.
const char* timeName(TimeKind kind) {
    switch (kind) {
    case TimeKind::creation:
        return "creation";
    case TimeKind::modification:
        return "modification";
    case TimeKind::access:
        return "access";
    }
    return "";
}

// Separates two failures: an object that cannot be opened is reported as a system failure, while
// one that opens but yields no time gets a message naming the kind of time. The seconds readers
// catch either one.
std::uint64_t readFileTime(const std::string& name, TimeKind kind) {
    std::uint64_t time = 0;
    switch (platform::fileTime(name, kind, time)) {
    case platform::TimeQuery::done:
        return time;
    case platform::TimeQuery::cannotOpen:
        raiseSystemFailure("cannot open ", name);
    case platform::TimeQuery::cannotQuery:
        break;
    }
    throw Exception(std::string("cannot get the ") + timeName(kind) + " time of " + name);
}

// The run-time library's status time, or 0 when that fails as well.
std::uint32_t statTimeOrZero(const std::string& name, TimeKind kind) {
    // A result of 0 can therefore mean failure as well as the first second of 1970; callers cannot
    // tell the two apart.
    std::uint32_t seconds = 0;
    return platform::statTime(name, kind, seconds) ? seconds : 0;
}

}  // namespace

bool Node::exists() const { return platform::attributes(name_) != platform::kNoAttributes; }

bool Node::setCreationTime(std::uint32_t seconds) {
    // No second attempt follows here, unlike for the other two times: setStatTimes takes no
    // creation time.
    return setCreationFileTime(secondsToFileTime(seconds));
}

std::uint32_t Node::creationTime() {
    try {
        // The call is virtual and may raise; catching Exception turns that into the fallback, so
        // callers in seconds see a number instead of an error.
        return fileTimeToSeconds(creationFileTime());
    } catch (const Exception&) {
        return statTimeOrZero(name_, TimeKind::creation);
    }
}

bool Node::setModificationTime(std::uint32_t seconds) {
    // The file-time setter comes first because it changes this one time alone; the fallback also
    // overwrites the access time with the same seconds.
    if (setModificationFileTime(secondsToFileTime(seconds))) return true;
    return platform::setStatTimes(name_, seconds);
}

std::uint32_t Node::modificationTime() {
    try {
        return fileTimeToSeconds(modificationFileTime());
    } catch (const Exception&) {
        return statTimeOrZero(name_, TimeKind::modification);
    }
}

bool Node::setAccessTime(std::uint32_t seconds) {
    if (setAccessFileTime(secondsToFileTime(seconds))) return true;
    return platform::setStatTimes(name_, seconds);
}

std::uint32_t Node::accessTime() {
    try {
        return fileTimeToSeconds(accessFileTime());
    } catch (const Exception&) {
        return statTimeOrZero(name_, TimeKind::access);
    }
}

bool Node::setCreationFileTime(std::uint64_t time) {
    return platform::setFileTime(name_, TimeKind::creation, time);
}

std::uint64_t Node::creationFileTime() { return readFileTime(name_, TimeKind::creation); }

bool Node::setModificationFileTime(std::uint64_t time) {
    return platform::setFileTime(name_, TimeKind::modification, time);
}

std::uint64_t Node::modificationFileTime() { return readFileTime(name_, TimeKind::modification); }

bool Node::setAccessFileTime(std::uint64_t time) {
    return platform::setFileTime(name_, TimeKind::access, time);
}

std::uint64_t Node::accessFileTime() { return readFileTime(name_, TimeKind::access); }

void Node::setPlatformFlags(std::uint32_t) {}

std::uint32_t Node::platformFlags() { return 0; }

bool Node::clearAttributes() { return platform::setAttributes(name_, platform::kNormal); }

void Node::setRawAttributes(std::uint32_t attributes) {
    // A word of 0 is ignored, leaving the object's attributes as they are; clearAttributes is the
    // way to remove the flags. A failed call goes unreported.
    if (attributes != 0) platform::setAttributes(name_, attributes);
}

// For a missing object this returns kNoAttributes, so compare with that value before testing
// single bits.
std::uint32_t Node::rawAttributes() { return platform::attributes(name_); }

void Node::setReadOnly(bool on) { setFlag(platform::kReadOnly, on); }
bool Node::isReadOnly() { return flag(platform::kReadOnly); }
void Node::setArchive(bool on) { setFlag(platform::kArchive, on); }
bool Node::isArchive() { return flag(platform::kArchive); }
void Node::setSystem(bool on) { setFlag(platform::kSystem, on); }
bool Node::isSystem() { return flag(platform::kSystem); }
void Node::setHidden(bool on) { setFlag(platform::kHidden, on); }
bool Node::isHidden() { return flag(platform::kHidden); }

// The check keeps the kNoAttributes marker from being taken for a real word, in which flag would
// test bits and setFlag would change them.
std::uint32_t Node::attributesOrThrow() const {
    std::uint32_t word = platform::attributes(name_);
    if (word == platform::kNoAttributes) raiseSystemFailure("cannot get the attributes of ", name_);
    return word;
}

bool Node::flag(std::uint32_t bit) { return (attributesOrThrow() & bit) != 0; }

// Reads the whole word first so that the other flags survive. With archive set (0x20), turning
// read-only (0x01) on writes 0x21, and turning it off again writes 0x20.
void Node::setFlag(std::uint32_t bit, bool on) {
    std::uint32_t word = attributesOrThrow();
    word = on ? (word | bit) : (word & ~bit);
    if (!platform::setAttributes(name_, word)) raiseSystemFailure("cannot set the attributes of ", name_);
}

}  // namespace io
