/*
 * Checks the three ways a Hook raises an event: notify() calls every listener and drops the
 * answers, ask() stops at the first false and returns it, and demand() turns a false into an
 * Evacuation exception. A listener is registered with a void* that it gets back on each call; here
 * that mostly leads to a Journal, where the listeners record themselves so that a test can compare
 * the order.
 */
#include "engine/hook.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/events.h"

namespace {

// What the recording listeners saw, in call order.
struct Journal {
    std::vector<std::string> calls;
    std::vector<bool> answers;  // answers handed out by the scripted listener, in order
    std::size_t next = 0;
};

bool recordA(void* userData) {
    static_cast<Journal*>(userData)->calls.push_back("A");
    return true;
}

bool recordB(void* userData) {
    static_cast<Journal*>(userData)->calls.push_back("B");
    return true;
}

// Records itself before it answers false, so the journal shows where a walk stopped.
bool refuse(void* userData) {
    static_cast<Journal*>(userData)->calls.push_back("refuse");
    return false;
}

bool recordValue(std::uint32_t value, void* userData) {
    static_cast<Journal*>(userData)->calls.push_back(std::to_string(value));
    return true;
}

// The text is copied into a std::string, so the journal does not depend on the pointer after the
// call.
bool recordText(const char* text, void* userData) {
    static_cast<Journal*>(userData)->calls.push_back(text);
    return true;
}

TEST(Hook, EventWithoutListenersAnswersTrue) {
    morva5::Hook<> hook;
    EXPECT_TRUE(hook.ask());
    EXPECT_NO_THROW(hook.notify());
    EXPECT_NO_THROW(hook.demand());
}

TEST(Hook, NotificationCallsEveryListenerInOrderAndIgnoresAnswers) {
    Journal journal;
    morva5::Hook<> hook;
    hook.add(recordA, &journal);
    // Placed in the middle, so that a notify() which stopped at a false would leave out B.
    hook.add(refuse, &journal);
    hook.add(recordB, &journal);
    hook.notify();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"A", "refuse", "B"}));
}

// Queries: the answer starts true; the first false decides and stops the walk.
struct QueryCase {
    const char* name;
    std::vector<morva5::Hook<>::Function> listeners;
    bool answer;
    std::vector<std::string> calls;
};

class HookQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(HookQuery, CombinesAnswers) {
    const QueryCase& c = GetParam();
    Journal journal;
    morva5::Hook<> hook;
    for (auto function : c.listeners) hook.add(function, &journal);
    EXPECT_EQ(hook.ask(), c.answer);
    EXPECT_EQ(journal.calls, c.calls);
}

// With recordA, refuse, recordB the false of the second ends the walk, so B is missing from the
// expected calls. With no listeners the starting true stands.
INSTANTIATE_TEST_SUITE_P(
    Cases, HookQuery,
    testing::Values(QueryCase{"none", {}, true, {}},
                    QueryCase{"oneYes", {recordA}, true, {"A"}},
                    QueryCase{"allYes", {recordA, recordB}, true, {"A", "B"}},
                    QueryCase{"firstNoStopsTheRest", {refuse, recordA}, false, {"refuse"}},
                    QueryCase{"lastNo", {recordA, recordB, refuse}, false, {"A", "B", "refuse"}},
                    QueryCase{"middleNo", {recordA, refuse, recordB}, false, {"A", "refuse"}}),
    [](const testing::TestParamInfo<QueryCase>& info) { return info.param.name; });

TEST(Hook, DemandThrowsEvacuationWithEmptyMessageOnFalse) {
    Journal journal;
    morva5::Hook<std::uint32_t> hook;
    hook.add([](std::uint32_t, void*) { return false; }, &journal);
    try {
        hook.demand(7);
        // Without this a demand() that returned normally would pass, as the other checks sit in
        // the handler.
        FAIL() << "no exception";
    } catch (const vellox5::exception::Evacuation& e) {
        EXPECT_EQ(e.message(), "");
        EXPECT_EQ(e.module(), "Evacuation");
    }
}

TEST(Hook, ArgumentComesFirstAndUserDataIsPassedBack) {
    Journal journal;
    morva5::Hook<std::uint32_t> numbers;
    numbers.add(recordValue, &journal);
    // The largest 32-bit value; its decimal text in the journal shows that it arrives whole and
    // unsigned.
    EXPECT_TRUE(numbers.ask(4294967295u));
    morva5::Hook<const char*> texts;
    const morva5::Listener<const char*>& listener = texts.add(recordText, &journal);
    EXPECT_EQ(listener.userData(), &journal);
    texts.notify("C:\\out\\a_1.txt");
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"4294967295", "C:\\out\\a_1.txt"}));
}

// Registers recordB on the hook it is called from.
struct Registrar {
    morva5::Hook<>* hook;
    Journal* journal;
};

// Adds one more recordB on every call, so the hook grows with each raising.
bool registerAnother(void* userData) {
    auto* registrar = static_cast<Registrar*>(userData);
    registrar->journal->calls.push_back("register");
    registrar->hook->add(recordB, registrar->journal);
    return true;
}

TEST(Hook, ListenerAddedDuringDispatchIsCalledFromTheNextRaising) {
    Journal journal;
    morva5::Hook<> hook;
    Registrar registrar{&hook, &journal};
    hook.add(registerAnother, &registrar);
    hook.notify();
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"register"}));
    journal.calls.clear();
    EXPECT_TRUE(hook.ask());
    EXPECT_EQ(journal.calls, (std::vector<std::string>{"register", "B"}));
    // The first listener plus one recordB from each of the two raisings: 1 + 1 + 1. The one added
    // during ask() is counted here but has not been called.
    EXPECT_EQ(hook.size(), 3u);
}

}  // namespace
