// io::Node: a named file-system object, file or folder.
//
// A node knows its name and works on the object by that name: it tests
// whether the object exists, reads and sets its three times (in seconds
// since 1970 or as file times, 100 ns since 1601 UTC) and its attribute
// flags.  None of that needs an open file: each operation opens and closes
// what it needs by itself.  Opening and creating the object's contents is
// left to the derived classes (io::File).
#pragma once

#include <cstdint>
#include <string>

// The io exceptions raised here belong to the system-wide family.
#include "engine/exceptions.h"

namespace io {

class Node {
public:
    explicit Node(std::string name = {}) : name_(std::move(name)) {}
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // True when the name denotes an existing file or folder; never raises.
    virtual bool exists() const;
    // Creates or empties the object named name (the stored name when empty)
    // and opens it for reading and writing.
    virtual void create(const std::string& name) = 0;

    // Times in seconds since 1970-01-01 UTC.  The readers fall back to the
    // C run-time library's file status when the file-time reader fails, the
    // modification and access setters to its utime call (which sets both).
    virtual bool setCreationTime(std::uint32_t seconds);
    virtual std::uint32_t creationTime();
    virtual bool setModificationTime(std::uint32_t seconds);
    virtual std::uint32_t modificationTime();
    virtual bool setAccessTime(std::uint32_t seconds);
    virtual std::uint32_t accessTime();

    // Times as file times.  The setters report failure as false; the
    // readers raise io::Exception.
    virtual bool setCreationFileTime(std::uint64_t time);
    virtual std::uint64_t creationFileTime();
    virtual bool setModificationFileTime(std::uint64_t time);
    virtual std::uint64_t modificationFileTime();
    virtual bool setAccessFileTime(std::uint64_t time);
    virtual std::uint64_t accessFileTime();

    // Flags of other platforms; nothing is kept on this one.
    virtual void setPlatformFlags(std::uint32_t value);
    virtual std::uint32_t platformFlags();

    // The attribute word (Win32 bits; 0x80 is a plain file with no flags).
    virtual bool clearAttributes();
    virtual void setRawAttributes(std::uint32_t attributes);
    virtual std::uint32_t rawAttributes();
    virtual void setReadOnly(bool on);
    virtual bool isReadOnly();
    virtual void setArchive(bool on);
    virtual bool isArchive();
    virtual void setSystem(bool on);
    virtual bool isSystem();
    virtual void setHidden(bool on);
    virtual bool isHidden();

    const std::string& name() const { return name_; }

protected:
    // The name exactly as the caller gave it, handed to the system unchanged.
    std::string name_;

private:
    std::uint32_t attributesOrThrow() const;
    bool flag(std::uint32_t bit);
    void setFlag(std::uint32_t bit, bool on);
};

}  // namespace io
