// Checks that an action fails with an I/O exception of the family.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/exceptions.h"

namespace io::test {

// Runs action, which must raise exactly Expected (module "I/O") with the
// given message.
template <typename Expected = io::Exception, typename Action>
void expectIoFailure(Action action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const Expected& error) {
        EXPECT_EQ(error.message(), message);
        EXPECT_EQ(error.module(), "I/O");
    } catch (const un::exception& error) {
        ADD_FAILURE() << "wrong exception class: " << error.message();
    }
}

}  // namespace io::test
