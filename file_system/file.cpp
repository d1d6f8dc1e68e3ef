/*
 * Keeps one platform handle and turns the platform calls that fail on it into io exceptions
 * carrying the stored name. The path-based openers all run through openAs, which forgets the held
 * folder, while createIn records folder and component. That pair outlives close(), because unlink
 * and renameIn need it once the handle is gone. A File can be opened again after closing, and the
 * destructor closes whatever is still open.
 */
#include "file_system/file.h"

#include "engine/exceptions.h"
#include "file_system/system_failure.h"

namespace io {

namespace {

// io::File::resize pads with this byte, not with zeros, so that a gap that
// was never written stands out in the file.
constexpr std::uint8_t kFiller = 0xBC;

}  // namespace

File::~File() {
    try {
        close();
    } catch (...) {
    }
}

// The name is stored before the open is tried, so a failed open leaves the File closed but already
// carrying the new name, which the message then shows. Clearing folder_ makes a later unlink go by
// that name.
void File::openAs(const std::string& name, platform::OpenMode mode) {
    if (!name.empty()) name_ = name;
    folder_ = platform::kNoHandle;
    // Nothing opens a file twice; should it happen, the old handle goes.
    if (isOpen()) {
        platform::closeFile(handle_);
        handle_ = platform::kNoHandle;
    }
    handle_ = platform::openFile(name_, mode);
    if (isOpen()) return;
    // Each case leaves by the exception; a plain return from raiseSystemFailure would run on into
    // the next case's message.
    switch (mode) {
    case platform::OpenMode::read:
        raiseSystemFailure<InputException>("io::File::open() cannot open ", name_);
    case platform::OpenMode::readWrite:
        raiseSystemFailure<InputException>("io::File::openRW() cannot open ", name_);
    case platform::OpenMode::create:
    case platform::OpenMode::createNew:
        raiseSystemFailure<OutputException>("io::File::create() cannot create ", name_);
    }
}

void File::create(const std::string& name) { openAs(name, platform::OpenMode::create); }

void File::createNew(const std::string& name) { openAs(name, platform::OpenMode::createNew); }

platform::Creation File::createIn(platform::Handle folder, const std::string& component, const std::string& name,
                                  std::uint32_t mode) {
    // Unlike in openAs, a failing close raises here, before the name changes or anything is
    // created.
    if (isOpen()) close();
    name_ = name;
    const platform::Creation result = platform::createFileIn(folder, component, mode, handle_);
    if (result == platform::Creation::failed) {
        raiseSystemFailure<OutputException>("io::File::create() cannot create ", name_);
    }
    // The folder is borrowed, not owned, and is recorded only for a file really made here. A taken
    // name comes back as a result instead of an exception, so the caller can try another.
    if (result == platform::Creation::made) {
        folder_ = folder;
        component_ = component;
    }
    return result;
}

void File::open(const std::string& name) { openAs(name, platform::OpenMode::read); }

void File::openRW(const std::string& name) { openAs(name, platform::OpenMode::readWrite); }

void File::close() {
    if (!isOpen()) return;
    platform::Handle handle = handle_;
    // Cleared before the system call, so that a failed close is not repeated on the same handle by
    // the destructor or a second close().
    handle_ = platform::kNoHandle;
    if (!platform::closeFile(handle)) raiseSystemFailure("io::File::close() cannot close ", name_);
}

std::uint32_t File::read(void* buffer, std::uint32_t count) {
    // Asking for nothing succeeds even on a closed file or with a null buffer; the checks below
    // apply from one byte up.
    if (count == 0) return 0;
    std::uint32_t done = 0;
    // Tells the failure report whether the system was asked at all, since a closed file or null
    // buffer fails without any system call.
    const bool called = isOpen() && buffer != nullptr;
    if (!called || !platform::readFile(handle_, buffer, count, done)) {
        raiseSystemFailure<InputException>("io::File::read() cannot read from ", name_, called);
    }
    return done;
}

void File::write(const void* buffer, std::uint32_t count) {
    if (buffer == nullptr || count == 0) return;
    if (!isOpen() || !platform::writeFile(handle_, buffer, count)) {
        raiseSystemFailure<OutputException>("io::File::write() cannot write to ", name_, isOpen());
    }
}

std::uint64_t File::tell() {
    if (!isOpen()) return 0;
    std::uint64_t position = 0;
    if (!platform::filePosition(handle_, position)) {
        raiseSystemFailure("io::File::tell() cannot get the position of ", name_);
    }
    return position;
}

std::uint64_t File::size() {
    if (!isOpen()) return 0;
    std::uint64_t size = 0;
    if (!platform::fileSize(handle_, size)) {
        raiseSystemFailure("io::File::size() cannot determine the size of ", name_);
    }
    return size;
}

void File::resize(std::uint64_t size) {
    if (!isOpen()) return;
    // Counting starts at the current position, not at the end of the file. At position 10 with
    // size 13, three filler bytes go to offsets 10, 11 and 12; with size 10 nothing is written.
    std::uint64_t position = tell();
    if (size < position) throw Exception("io::File::resize() cannot truncate its file");
    for (; position < size; ++position) write(&kFiller, 1);
}

bool File::unlink(bool throwOnFailure) {
    // Goes first because deletion works by name or folder, not through the handle. If the close
    // raises, nothing is deleted, whatever throwOnFailure says.
    close();
    // Through the folder it was made in, never by a path that another
    // program may have redirected meanwhile.
    const bool deleted = folder_ != platform::kNoHandle ? platform::deleteFileIn(folder_, component_)
                                                        : platform::deleteFile(name_);
    if (deleted) return true;
    if (throwOnFailure) raiseSystemFailure("io::File::unlink() cannot delete ", name_);
    return false;
}

bool File::setModificationFileTime(std::uint64_t time) {
    // Node::setModificationTime calls this override too, so times given in seconds also go through
    // the open handle.
    if (!isOpen()) return Node::setModificationFileTime(time);
    return platform::setOpenFileTime(handle_, platform::TimeKind::modification, time);
}

platform::Creation File::renameIn(platform::Handle folder, const std::string& component, const std::string& name,
                                  bool replace) {
    const platform::Creation result = platform::renameFileIn(folder_, component_, folder, component, replace);
    if (result == platform::Creation::failed) raiseSystemFailure<OutputException>("io::File::rename() cannot rename to ", name);
    // Folder, component and name change together, and only after a real move. When the name is
    // taken, the File still describes its old place, so the caller can retry with another
    // component.
    if (result == platform::Creation::made) {
        folder_ = folder;
        component_ = component;
        name_ = name;
    }
    return result;
}

bool File::setPermissions(std::uint32_t mode) { return isOpen() && platform::setOpenFilePermissions(handle_, mode); }

}  // namespace io
