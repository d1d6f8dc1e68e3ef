// The Linux stub's entry point: the dialogs are console stand-ins.
#include "file_system/platform.h"
#include "front_end/sfx_stub/command_line.h"
#include "front_end/sfx_stub/self_extractor.h"

int main(int argc, char** argv) {
    io::platform::catchInterrupts();
    const std::vector<std::string> arguments = io::platform::commandLineArguments(argc, argv);
    return sfx::runSelfExtractor(sfx::parsePosixArguments({arguments.begin() + 1, arguments.end()}));
}
