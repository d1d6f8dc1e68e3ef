// What mksfx asks the operating system about the files and folders it
// archives, beside what io::File reads: folder listings, the status of a
// name, whether two names are one node, the local time of a moment,
// whether standard error is a terminal, and a password typed there.
// posix/ and win32/ implement it.
//
// Names are UTF-8 as everywhere inside; a name the system gives that UTF-8
// cannot hold (a POSIX name of other bytes, a Win32 name with an unpaired
// surrogate) comes back as it is, with storable false.  Nothing here
// throws: failures are false, the reason left for io::platform::failureReason().
#pragma once

#include "engine/wiped_string.h"
#include "file_system/dos_date_time.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sfx::platform {

enum class NodeKind {
    file,
    folder,
    link,   // a symbolic link (a reparse point on Win32), not followed
    other,  // a FIFO, socket or device
};

struct NodeStatus {
    NodeKind kind = NodeKind::other;
    std::uint64_t size = 0;      // a file's length in bytes
    std::int64_t modified = 0;   // seconds since 1970-01-01 UTC, rounded down
    std::uint32_t mode = 0;      // read, write and execute bits (Win32: 0644 a file, 0755 a folder)
    const char* what = "";       // for messages: "a FIFO", "a socket", "a device" when kind is other
};

struct ListedNode {
    std::string name;  // one component, as the system spells it
    bool storable;     // whether name is the system's name exactly, in UTF-8
    NodeStatus status;  // of the node itself: a link is not followed
};

// The status of the node that name names, links followed (false for a
// link to nothing).
bool nodeStatus(const std::string& name, NodeStatus& status);

// The nodes inside the folder, "." and ".." left out, in no order.
bool listFolder(const std::string& folder, std::vector<ListedNode>& nodes);

// Whether both names lead to the same file or folder (links followed);
// false when either is missing.
bool sameNode(const std::string& a, const std::string& b);

// A moment's calendar fields in this machine's time zone, by the rules in
// force at that moment (daylight saving time included).
bool localTime(std::int64_t seconds, io::platform::dos::Fields& time);

// Whether standard error is a terminal (a console on Win32), where a
// progress line can be redrawn.
bool errorIsTerminal();

enum class HiddenLine {
    read,        // the line is in line
    noTerminal,  // there is no terminal (POSIX: no /dev/tty; Win32: no console) to ask on
    interrupted, // an interrupt (io::platform::catchInterrupts) ended the wait
};

// Shows prompt on the terminal (not on a redirected standard error) and
// reads one line typed there without echo: echo goes off before the prompt
// is shown and comes back, with the terminal's other settings as they
// were, however the reading ends.  The line's end (a line feed, a carriage
// return before it) is not kept, nor anything past its first longest + 1
// bytes of UTF-8 (so that a caller sees that it was too long); the end of
// the input ends the line.  Every buffer that held the line is wiped.
HiddenLine readHiddenLine(const std::string& prompt, std::size_t longest, morva5::WipedString& line);

}  // namespace sfx::platform
