#include "file_system/platform.h"

namespace io::platform {

namespace {

// Set before any output is made and put back after it (tests, the fuzzer):
// threads of an extraction only read it.
OutputCalls* replacement = nullptr;

}  // namespace

OutputCalls& outputCalls() { return replacement != nullptr ? *replacement : systemOutputCalls(); }

void setOutputCalls(OutputCalls* calls) { replacement = calls; }

}  // namespace io::platform
