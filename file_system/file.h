// io::File: a file read and written front to back through an open handle.
//
// Every failure raises an exception of the io family whose message ends in
// the file's name.  Sizes and positions are 64-bit and reach the system
// unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "file_system/node.h"
#include "file_system/platform.h"

namespace io {

class File : public Node {
public:
    File() = default;
    // Closes the file when it is open; an error of that close is swallowed.
    ~File() override;

    // Creates the file, or empties an existing one, and opens it for
    // reading and writing; nobody else may open it meanwhile.  An empty name
    // means the stored one.
    void create(const std::string& name) override;
    // Like create, but only where no file or folder has the name: checking
    // that a name is free and creating it are one step, so a file that
    // appears in between is never emptied.  Fails like create.
    virtual void createNew(const std::string& name);
    // Like createNew, as the file component of the held folder folder
    // (io::platform's output through held folders), with the permission
    // bits mode (less the creation mask; POSIX only); name is the whole
    // path, for messages.  Returns whether it was made, or the name is
    // taken; other failures raise.  The file is then deleted through its
    // folder.
    platform::Creation createIn(platform::Handle folder, const std::string& component, const std::string& name,
                                std::uint32_t mode = 0666);
    // Opens an existing file for reading; others may read and write it.
    virtual void open(const std::string& name);
    // Opens an existing file for reading and writing; others may read it.
    virtual void openRW(const std::string& name);
    // Nothing when closed.  The file counts as closed even when the close
    // call fails (which raises).
    virtual void close();
    // Reads up to count bytes at the current position; fewer, or 0, at the
    // end of the file.
    virtual std::uint32_t read(void* buffer, std::uint32_t count);
    // Writes count bytes at the current position; nothing for an absent
    // buffer or a count of 0.
    virtual void write(const void* buffer, std::uint32_t count);
    // Position and size; 0 when closed.
    virtual std::uint64_t tell();
    virtual std::uint64_t size();
    // Grows the file up to size by writing the filler byte 0xBC at the
    // current position, one byte per write; refuses to go back.
    virtual void resize(std::uint64_t size);
    // Closes the file and deletes it: in its held folder when it was made
    // there, else by name.  A failed delete returns false, or raises when
    // throwOnFailure.
    virtual bool unlink(bool throwOnFailure);
    // While the file is open, its modification time is set through its
    // handle; closed, by name.
    bool setModificationFileTime(std::uint64_t time) override;
    // Read, write and execute bits, through the open file's handle.
    bool setPermissions(std::uint32_t mode);
    // Moves the closed file, made in a held folder, to component inside the
    // held folder folder (name: the whole path, for messages); a taken name
    // is left alone unless replace.  Returns whether it moved or the name
    // is taken; other failures raise.  It is then deleted through folder.
    platform::Creation renameIn(platform::Handle folder, const std::string& component, const std::string& name,
                                bool replace);

    bool isOpen() const { return handle_ != platform::kNoHandle; }
    // Whether the file was made in a held folder, and is deleted through it.
    bool madeInHeldFolder() const { return folder_ != platform::kNoHandle; }
    platform::Handle heldFolder() const { return folder_; }
    // The held folder to delete the file through from now on: the one it
    // was made in, held again after the first hold was let go.
    void setHeldFolder(platform::Handle folder) { folder_ = folder; }

protected:
    // The handle of the open file, or kNoHandle when closed.
    platform::Handle handle_ = platform::kNoHandle;
    // The held folder the file was made in and its name there, for
    // deleting it; kNoHandle for a file opened by path.  Borrowed: the
    // folder stays held while the file's entry is written.
    platform::Handle folder_ = platform::kNoHandle;
    std::string component_;

private:
    void openAs(const std::string& name, platform::OpenMode mode);
};

}  // namespace io
