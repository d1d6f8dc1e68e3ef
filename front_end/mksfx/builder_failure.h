// The builder's refusals: un::exception with the module "mksfx", whose
// message mksfx prints as its one line.
#pragma once

#include "engine/exceptions.h"

#include <string>

namespace sfx {

[[noreturn]] inline void fail(const std::string& message) { throw un::exception(message, "mksfx"); }

}  // namespace sfx
