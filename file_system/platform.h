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
bool closeFile(Handle file);
// Reads up to count bytes at the current position; done is 0 at the end.
bool readFile(Handle file, void* buffer, std::uint32_t count, std::uint32_t& done);
// Reads up to count bytes at position, whatever the current position, and
// leaves nothing behind that another read depends on: threads may read one
// file at once, each at its own positions.
bool readFileAt(Handle file, void* buffer, std::uint32_t count, std::uint64_t position, std::uint32_t& done);
// Writes all count bytes at the current position.
bool writeFile(Handle file, const void* data, std::uint32_t count);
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

enum class Creation {
    made,    // created, and opened
    exists,  // the name is taken (by anything: file, folder, link); nothing opened
    failed,  // refused for another reason
};

// Opens the folder at path (the destination: the user's, links followed).
Handle openFolder(const std::string& path);
// Makes the folder name inside parent and opens it.
Creation makeFolderIn(Handle parent, const std::string& name, Handle& folder);
// Opens the folder name inside parent; kNoHandle when it is no folder (a
// link to one counts as none).
Handle openFolderIn(Handle parent, const std::string& name);
bool closeFolder(Handle folder);
// Creates the file name inside folder, only where the name is free, for
// reading and writing, exclusive.
Creation createFileIn(Handle folder, const std::string& name, Handle& file);
// Deletes the file name inside folder (Win32: through a handle opened
// relative to the folder, with the file's delete disposition).
bool deleteFileIn(Handle folder, const std::string& name);
// The same as setFileTime and setPermissions, on an open file.
bool setOpenFileTime(Handle file, TimeKind kind, std::uint64_t time);
bool setOpenFilePermissions(Handle file, std::uint32_t mode);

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

// ----------------------------------------------------------- code pages

// Bytes in the system's DOS (OEM) code page as UTF-8: what DOS and Windows
// archivers wrote for entry names.  False for bytes the code page does not
// map, and always on POSIX, which has no such code page (callers then use
// code page 437).
bool oemToUtf8(const std::string& bytes, std::string& text);
// Bytes in the system's ANSI code page as UTF-8, double-byte characters
// taken as wholes.  POSIX has no ANSI code page: the bytes stay as they are.
bool ansiToUtf8(const std::string& bytes, std::string& text);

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
