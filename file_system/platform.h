// io::platform: the one door to the operating system.
//
// Every call into the operating system's kernel (files, times, attributes,
// folders and names, file mapping, resources, time conversion, the tick
// count and library loading) goes through these functions; the rest of the
// system is portable C++.  Two sides implement them, chosen at build time:
// file_system/win32/ with the Win32 API and file_system/posix/ with POSIX.
// Both give the results the callers rely on:
//
// - File times are 64-bit counts of 100 ns since 1601-01-01 00:00:00 UTC on
//   both sides.
// - Attribute words use the Win32 bits.  POSIX derives them from the file's
//   type and write permission bits: 0x10 for a folder, 0x01 when no write
//   permission bit is set, 0x80 for a plain file with neither; hidden,
//   system and archive are not kept there (they read as clear and setting
//   them changes nothing).
// - Names are Unicode text, UTF-8 encoded.  The Win32 side speaks UTF-16
//   to the system (the "W" functions) and converts at this boundary; POSIX
//   hands the bytes to the system unchanged.  The separator is the
//   backslash on Win32 and the slash on POSIX.
//
// Nothing here throws: failures come back as false, kNoHandle or
// kNoAttributes, and the callers raise their own exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace io::platform {

// An open file, mapping or library: a Win32 HANDLE/HMODULE or a POSIX file
// descriptor.
using Handle = std::intptr_t;
inline constexpr Handle kNoHandle = -1;

#ifdef _WIN32
inline constexpr char kSeparator = '\\';
// Win32 also accepts the slash between components.
inline constexpr char kAlternateSeparator = '/';
#else
inline constexpr char kSeparator = '/';
// POSIX knows no second separator; the backslash is an ordinary byte.
inline constexpr char kAlternateSeparator = '/';
#endif

// ---------------------------------------------------------------- files

enum class OpenMode {
    read,       // existing file, read access; others may read and write
    readWrite,  // existing file, read and write access; others may read
    create,     // created or emptied, read and write access, exclusive
    createNew,  // created only where the name is free, read and write, exclusive
};

// Opens a file (never a folder); kNoHandle on failure.
Handle openFile(const std::string& name, OpenMode mode);
// Reads up to count bytes at the current position; done is 0 at the end.
bool readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done);
// Reads up to count bytes at position, whatever the current position, and
// leaves nothing behind that another read depends on: threads may read one
// file at once, each at its own positions.
bool readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t position, std::uint32_t& done);
bool filePosition(Handle file, std::uint64_t& position);
// Moves to an absolute position; beyond the end is allowed.
bool setFilePosition(Handle file, std::uint64_t position);
bool fileSize(Handle file, std::uint64_t& size);
// Makes the current position the end of the file (growing or shrinking it).
bool setEndOfFile(Handle file);
bool deleteFile(const std::string& name);

// --------------------------------------------------- whole-file mapping

// A read-only view of a whole file.  An empty file maps successfully with
// no view and size 0, so that callers need no special case for it.
struct FileMapping {
    Handle file = kNoHandle;        // the open file
    Handle mapping = kNoHandle;     // the mapping object (Win32 only)
    const std::uint8_t* view = nullptr;  // the file's bytes, size of them
    std::uint64_t size = 0;
};

// On failure nothing stays open and mapping is left empty.
bool mapFile(const std::string& name, FileMapping& mapping);
// Releases view, mapping and file, in that order; an empty mapping is fine.
void unmapFile(FileMapping& mapping);

// ----------------------------------------------- attributes and times

inline constexpr std::uint32_t kNoAttributes = 0xFFFFFFFFu;
inline constexpr std::uint32_t kReadOnly = 0x01;
inline constexpr std::uint32_t kHidden = 0x02;
inline constexpr std::uint32_t kSystem = 0x04;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kNormal = 0x80;

// The attribute word of a file or folder, kNoAttributes when it is missing.
std::uint32_t attributes(const std::string& name);
bool setAttributes(const std::string& name, std::uint32_t attributes);

enum class TimeKind { creation, modification, access };

enum class TimeQuery {
    done,
    cannotOpen,   // the name opens as neither file nor folder
    cannotQuery,  // opened, but the system has no such time for it
};

// One time of a file or folder as a file time.
TimeQuery fileTime(const std::string& name, TimeKind kind, std::uint64_t& time);
// Sets one time of a file or folder, leaving the other two unchanged.
bool setFileTime(const std::string& name, TimeKind kind, std::uint64_t time);

// The C run-time library's file status (stat): one time in seconds since
// 1970, cut to 32 bits.
bool statTime(const std::string& name, TimeKind kind, std::uint32_t& seconds);
// The C run-time library's utime: access and modification time both set to
// seconds since 1970.
bool setStatTimes(const std::string& name, std::uint32_t seconds);

// --------------------------------------------- output through held folders
//
// Output goes into folders held open while entries are written below them,
// each named relative to its parent's handle: a folder that another
// program renames or replaces by a link meanwhile cannot redirect what is
// written.  POSIX holds O_DIRECTORY descriptors and never follows a link
// below the destination; Win32 holds folder handles with DELETE access and
// without FILE_SHARE_DELETE (so that no Windows program can rename them)
// and creates relative to them (NtCreateFile with a root directory).  The
// names below a held folder are single components.
//
// These calls, and the writes and closes of every open file, go through
// one replaceable set, OutputCalls: the operating system's by default; a
// test's that fails a chosen call as the system would (setting the error
// the system would set), or an in-memory file system (the archive
// fuzzer's).  The free functions below forward to the set in force.

enum class Creation {
    made,    // created, and opened
    exists,  // the name is taken (by anything: file, folder, link); nothing opened
    failed,  // refused for another reason
};

// What a name inside a held folder stands for, looked at without following
// a link.
enum class NodeKind {
    missing,  // nothing has the name
    file,     // a plain file
    folder,   // a folder
    other,    // a link, a device, or what cannot be looked at
};

class OutputCalls {
public:
    virtual ~OutputCalls() = default;

    // Opens the folder at path (the destination: the user's, links followed).
    virtual Handle openFolder(const std::string& path) = 0;
    // Makes the folder name inside parent and opens it.
    virtual Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) = 0;
    // Opens the folder name inside parent; kNoHandle when it is no folder
    // (a link to one counts as none).
    virtual Handle openFolderIn(Handle parent, const std::string& name) = 0;
    virtual bool closeFolder(Handle folder) = 0;
    // Creates the file name inside folder, only where the name is free, for
    // reading and writing, exclusive; POSIX gives it the permission bits
    // mode, less the creation mask (Win32 keeps none).
    virtual Creation createFileIn(Handle folder, const std::string& name, std::uint32_t mode, Handle& file) = 0;
    // Deletes the file name inside folder (Win32: through a handle opened
    // relative to the folder, with the file's delete disposition).
    virtual bool deleteFileIn(Handle folder, const std::string& name) = 0;
    // What name inside folder is; for a file also its modification time.
    virtual NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t& modified) = 0;
    // Moves the closed file from inside fromFolder to the name to inside
    // toFolder (folders of one volume), never through a link.  Without
    // replace, a taken name is left as it is (exists); with it, a file there
    // is replaced in one step (a folder never is: exists).
    virtual Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                                  bool replace) = 0;

    // Writes all count bytes at the file's current position.
    virtual bool writeFile(Handle file, const void* data, std::uint32_t count) = 0;
    virtual bool closeFile(Handle file) = 0;
    // The same as setFileTime and setPermissions, on an open file.
    virtual bool setOpenFileTime(Handle file, TimeKind kind, std::uint64_t time) = 0;
    virtual bool setOpenFilePermissions(Handle file, std::uint32_t mode) = 0;
};

// The operating system's calls.
OutputCalls& systemOutputCalls();
// The calls in force.
OutputCalls& outputCalls();
// Puts calls in force instead of the system's (borrowed; nullptr restores
// the system's).  Only while no output is being made.
void setOutputCalls(OutputCalls* calls);

// Failures the replacing calls can give, each set as the system's own error
// (errno, Win32's last error), for the caller's message.
enum class SystemError { noSpace, accessDenied, ioFailure };
void setSystemError(SystemError error);

inline Handle openFolder(const std::string& path) { return outputCalls().openFolder(path); }
inline Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder) {
    return outputCalls().makeFolderIn(parent, name, folder);
}
inline Handle openFolderIn(Handle parent, const std::string& name) { return outputCalls().openFolderIn(parent, name); }
inline bool closeFolder(Handle folder) { return outputCalls().closeFolder(folder); }
inline Creation createFileIn(Handle folder, const std::string& name, std::uint32_t mode, Handle& file) {
    return outputCalls().createFileIn(folder, name, mode, file);
}
inline bool deleteFileIn(Handle folder, const std::string& name) { return outputCalls().deleteFileIn(folder, name); }
inline NodeKind kindIn(Handle folder, const std::string& name, std::uint64_t& modified) {
    return outputCalls().kindIn(folder, name, modified);
}
inline Creation renameFileIn(Handle fromFolder, const std::string& from, Handle toFolder, const std::string& to,
                             bool replace) {
    return outputCalls().renameFileIn(fromFolder, from, toFolder, to, replace);
}
inline bool writeFile(Handle file, const void* data, std::uint32_t count) {
    return outputCalls().writeFile(file, data, count);
}
inline bool closeFile(Handle file) { return outputCalls().closeFile(file); }
inline bool setOpenFileTime(Handle file, TimeKind kind, std::uint64_t time) {
    return outputCalls().setOpenFileTime(file, kind, time);
}
inline bool setOpenFilePermissions(Handle file, std::uint32_t mode) {
    return outputCalls().setOpenFilePermissions(file, mode);
}

// ------------------------------------------------------ folders, names

// Creates one folder; its parent must exist.
bool createFolder(const std::string& name);
// The absolute form of a name, joined with the current folder and without
// "." and ".." components.  POSIX does this by text alone (no links are
// followed, nothing needs to exist).  False for the empty name.
bool fullPathName(const std::string& name, std::string& full);

// How long names may be, in the unit the system counts them in: Win32
// counts UTF-16 code units (a character beyond the Basic Multilingual
// Plane, an emoji say, counts two), POSIX counts bytes.
enum class NameUnit { utf16, bytes };
inline constexpr std::size_t kLongestComponent = 255;
#ifdef _WIN32
inline constexpr NameUnit kNameUnit = NameUnit::utf16;
// 32,767 units with the terminating zero and the long form's prefix
// (\\?\UNC\ in place of \\ adds 6).
inline constexpr std::size_t kLongestPath = 32760;
#else
inline constexpr NameUnit kNameUnit = NameUnit::bytes;
// PATH_MAX counts the terminating zero.
inline constexpr std::size_t kLongestPath = 4095;
#endif

// ------------------------- names compared, paths bounded, failures told
//
// Names are compared as the file system compares them.  Win32 file systems
// ignore case by the system's uppercase table, ordinally, the same in every
// locale: "Data" and "DATA" are one name, so are "Ärger" and "äRGER", while
// "ß" and "SS" stay two.  POSIX compares bytes.  The result orders a before
// (negative), with (0) or after b (positive), so it serves as the order of
// map keys as well.
int compareNames(const std::string& a, const std::string& b);

// The longest path in kNameUnit units that an output below the destination
// may have.  A Win32 program reaches a file by its whole name, which the
// long form bounds; POSIX output reaches each folder relative to its
// parent, and no whole path is bounded.
#ifdef _WIN32
inline constexpr std::size_t kLongestOutputPath = kLongestPath;
#else
inline constexpr std::size_t kLongestOutputPath = static_cast<std::size_t>(-1);
#endif

// Why the last call of this interface that failed on the calling thread
// failed, in the system's words: strerror of errno on POSIX, FormatMessageW
// of the last error on Win32 (each side leaves that code for every failure
// it reports, its own refusals included); empty when the code is 0 or has
// no text.  Read at once, before another call can change the code.
std::string failureReason();

// ----------------------------------------------------------- code pages

// Bytes in the system's DOS (OEM) code page as UTF-8: what DOS and Windows
// archivers wrote for entry names.  False for bytes the code page does not
// map, and always on POSIX, which has no such code page (callers then use
// code page 437).
bool oemToUtf8(const std::string& bytes, std::string& text);
// Bytes in the system's ANSI code page as UTF-8, double-byte characters
// taken as wholes.  POSIX has no ANSI code page: the bytes stay as they are.
bool ansiToUtf8(const std::string& bytes, std::string& text);

// The bytes traditional Zip encryption keys on for a password given as
// text (UTF-8), into buffer (size bytes): Win32 takes them from the ANSI
// code page, as the Windows tools that encrypted with it did; bytes that are
// not UTF-8 (a line of standard input in that code page) stay as they are,
// and so do all on POSIX.  The count stored, or nothing when they do not
// fit.  Nothing but the buffer keeps them, for the caller to wipe.
std::optional<std::size_t> passwordInAnsiCodePage(const std::string& text, char* buffer, std::size_t size);

// ---------------------------------------------------------- permissions

// The process's file creation mask (POSIX umask), read once and then kept;
// 0 on Win32.
std::uint32_t creationMask();
// Sets the permission bits (read, write, execute for owner, group and
// others) of a file or folder.  Win32 keeps none: nothing is done, true.
bool setPermissions(const std::string& name, std::uint32_t mode);

// ------------------------------------------------- process and system

// The path of the program's own executable.
bool moduleFileName(std::string& name);
bool currentFolder(std::string& folder);
// The Windows folder and the system folder.  POSIX has neither and gives
// stand-ins: "/" and "/usr/lib".
bool windowsFolder(std::string& folder);
bool systemFolder(std::string& folder);
// The folder for temporary files, ending in a separator (GetTempPathW on
// Win32; TMPDIR when it is an absolute path, otherwise /tmp, on POSIX).
bool temporaryFolder(std::string& folder);

// A millisecond counter that wraps at 32 bits.
std::uint32_t tickCount();

// An RT_RCDATA resource of the program's own executable.  POSIX programs
// carry none: always false there.
bool findDataResource(const char* name, const std::uint8_t*& data, std::uint32_t& size);

// ----------------------------------------------- console programs' text

// The program's arguments as UTF-8, its own name first.  Win32 reads them
// from the wide command line, whatever the code pages; POSIX takes argv as
// it is.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// The program's standard input, for reading it without the C library's
// buffer; kNoHandle when it has none (a Win32 program started without one).
Handle standardInput();

enum class TextStream { output, error };
// Writes UTF-8 text to standard output or error: to a Win32 console as
// UTF-16, so that every character shows, elsewhere (a pipe, a file, any
// POSIX stream) as its bytes.
bool writeText(TextStream stream, const std::string& text);

// ---------------------------------------------------------- interrupts

// From now on an interrupt of the program (POSIX: SIGINT, SIGTERM, SIGHUP
// and SIGPIPE; a Win32 console: Ctrl-C, Ctrl-Break, its window closed)
// sets a flag instead of ending it, so that an extraction stops as by
// Cancel and removes the file it was writing.  A wait for input gives up.
void catchInterrupts();
bool interrupted();

// ------------------------------------------------ DOS date and time

// A DOS date and time (FAT layout) as a file time in the same local time.
// False when the fields name no calendar moment (month or day 0, day past
// the month's end, hour above 23, minute above 59, seconds field above 29).
bool dosDateTimeToLocalFileTime(std::uint16_t date, std::uint16_t time, std::uint64_t& local);
// A local file time converted to UTC (Win32 applies the offset in force
// now, POSIX the C library's rules for that moment, daylight saving
// included).
bool localFileTimeToUtc(std::uint64_t local, std::uint64_t& utc);

}  // namespace io::platform
