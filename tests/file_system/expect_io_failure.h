// Checks that an action fails with an I/O exception of the family.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.h"

namespace io::test {

// The system's words for one failure, as exceptions carry them in their
// reason: strerror's on POSIX, FormatMessageW's on Windows, where Wine has
// words of its own.  All empty: no system call failed.
struct Reason {
    const char* posix;
    const char* windows;
    const char* wine;

    bool matches(const std::string& text) const {
#ifdef _WIN32
        return text == windows || text == wine;
#else
        return text == posix;
#endif
    }
};

inline constexpr Reason kNoReason{"", "", ""};

// Runs action, which must raise exactly Expected (module "I/O") with the
// given message, and with the given reason when one is given.
template <typename Expected = io::Exception, typename Action>
void expectIoFailure(Action action, const std::string& message, const Reason* reason = nullptr) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const Expected& error) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.module(), "I/O");
        if (reason != nullptr) {
            EXPECT_TRUE(reason->matches(error.reason())) << "reason: " << error.reason();
        }
    } catch (const un::exception& error) {
        ADD_FAILURE() << "wrong exception class: " << error.message();
    }
}

template <typename Expected = io::Exception, typename Action>
void expectIoFailure(Action action, const std::string& message, const Reason& reason) {
    expectIoFailure<Expected>(action, message, &reason);
}

}  // namespace io::test
