// What an action throws, as one comparable text: the exception's module,
// ": " and its message, or "no exception".
#pragma once

#include <string>

#include "engine/exceptions.h"

namespace test {

template <typename F>
std::string failureOf(F&& action) {
    try {
        action();
    } catch (const un::exception& e) {
        return e.module() + ": " + e.message();
    }
    return "no exception";
}

}  // namespace test
