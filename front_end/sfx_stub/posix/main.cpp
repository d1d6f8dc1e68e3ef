// The Linux stub's entry point: the dialogs are console stand-ins.
#include "file_system/platform.h"
#include "front_end/sfx_stub/self_extractor.h"

int main(int argc, char** argv) {
    io::platform::catchInterrupts();
    // Exactly one argument "-q" is quiet; the text handed on for any other
    // shape of command line (no argument, several) is never "-q".
    const char* commandLine = argc == 2 ? argv[1] : (argc == 1 ? "" : "-q ...");
    return sfx::runSelfExtractor(commandLine);
}
