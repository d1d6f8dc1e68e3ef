// ProgramLauncher: the program a package runs after a successful
// extraction, started directly (never through a shell) and waited for.
#pragma once

#include <string>

class ProgramLauncher {
public:
    // Starts the program at path with the arguments, the folder as its
    // current folder, waits for it to end and returns its exit code (on
    // Linux 128 + the signal's number for one a signal ended).  Windows
    // hands the arguments on as written, after the program's quoted name;
    // Linux splits them into words at blanks, '"' grouping
    // (sfx::splitRunCommand's rule).  A program that cannot be started
    // throws un::exception ("cannot start PATH", module "Program").
    static int run(const std::string& path, const std::string& arguments, const std::string& folder);
};
