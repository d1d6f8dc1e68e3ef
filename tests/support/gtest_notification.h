// GoogleTest's Notification, for the Windows toolchain's thread model,
// which has no std::mutex or std::condition_variable that GoogleTest's own
// one is built on: the same, over a Win32 event.  Only GoogleTest's tests
// of its threads use it; it is included ahead of every file that includes
// GoogleTest in the Windows build.
#pragma once

#include <windows.h>

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;  // manual reset: set once, for every waiter
};

}  // namespace testing::internal

#define GTEST_HAS_NOTIFICATION_ 1
