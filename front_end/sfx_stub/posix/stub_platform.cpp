// The Linux stub's side of the start-up flow: the destination setting is a
// field of the settings record, the failure message goes to standard error.
#include "front_end/sfx_stub/destination_setting.h"
#include "front_end/sfx_stub/self_extractor.h"

#include "front_end/sfx_stub/posix/console.h"

#include <cstdio>

namespace sfx {

DestinationRecords builtInDestinationRecords() { return {console::settings().destination, {}}; }

unsigned builtInJobs() { return console::settings().jobs; }

void showFailure(const std::string& text) { std::fprintf(stderr, "%s: %s\n", kFailureCaption, text.c_str()); }

}  // namespace sfx
