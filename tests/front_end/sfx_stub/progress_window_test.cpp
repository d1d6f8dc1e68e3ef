#include "front_end/sfx_stub/progress_window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct DivisorCase {
    const char* name;
    std::uint32_t total;
    std::uint32_t divisor;
};

void PrintTo(const DivisorCase& c, std::ostream* out) { *out << c.name; }

class ProgressDivisor : public ::testing::TestWithParam<DivisorCase> {};

TEST_P(ProgressDivisor, IsTheTotalPerHundredthAtLeastOne) {
    EXPECT_EQ(ProgressWindow::divisorFor(GetParam().total), GetParam().divisor);
}

INSTANTIATE_TEST_SUITE_P(Totals, ProgressDivisor,
                         ::testing::Values(DivisorCase{"Zero", 0, 1}, DivisorCase{"Fifty", 50, 1},
                                           DivisorCase{"NinetyNine", 99, 1}, DivisorCase{"Hundred", 100, 1},
                                           DivisorCase{"TwelveThousand", 12345, 123},
                                           DivisorCase{"Largest", 0xFFFFFFFFu, 42949672}),
                         [](const ::testing::TestParamInfo<DivisorCase>& info) { return info.param.name; });

// Without a window the bar and name change nothing, and nothing cancels.
TEST(ProgressWithoutWindow, StepsAnswerTrue) {
    ProgressWindow::start(12345);
    ProgressWindow::showName("some\\file");
    EXPECT_TRUE(ProgressWindow::step(0));
    EXPECT_TRUE(ProgressWindow::step(12345));
    EXPECT_FALSE(ProgressWindow::cancelled());
    ProgressWindow::destroy();
}

#ifndef _WIN32
// The console bar (a real window on Windows) takes a step that comes before
// the total as a step of its smallest divisor.
TEST(ProgressWindow, AStepBeforeTheTotalIsDrawnSafely) {
    ProgressWindow::create("");
    EXPECT_TRUE(ProgressWindow::step(500));
    ProgressWindow::start(1000);
    EXPECT_TRUE(ProgressWindow::step(500));
    ProgressWindow::destroy();
}
#endif

}  // namespace
