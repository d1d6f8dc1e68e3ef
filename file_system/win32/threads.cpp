// The extraction's decoder threads over Win32 threads, slim reader/writer locks
// and condition variables.
#include "file_system/threads.h"

#include <windows.h>
#include <process.h>

#include <cstdlib>

namespace io {

struct Mutex::Native {
    SRWLOCK lock = SRWLOCK_INIT;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { AcquireSRWLockExclusive(&native_->lock); }
void Mutex::unlock() { ReleaseSRWLockExclusive(&native_->lock); }

struct Condition::Native {
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Condition::Condition() : native_(std::make_unique<Native>()) {}
Condition::~Condition() = default;
void Condition::wait(Lock& lock) {
    SleepConditionVariableSRW(&native_->condition, &lock.mutex().native_->lock, INFINITE, 0);
}
void Condition::notifyOne() { WakeConditionVariable(&native_->condition); }
void Condition::notifyAll() { WakeAllConditionVariable(&native_->condition); }

struct Thread::Native {
    HANDLE thread = nullptr;
};

namespace {

// _beginthreadex, not CreateThread: the thread uses the C run-time library.
unsigned __stdcall runBody(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return 0;
}

}  // namespace

Thread::Thread(std::function<void()> body) : body_(std::move(body)), native_(std::make_unique<Native>()) {
    // Without a thread the lookahead cannot work at all; that is no failure of
    // an archive, and nothing can go on.
    native_->thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, runBody, &body_, 0, nullptr));
    if (native_->thread == nullptr) std::abort();
}

Thread::~Thread() {
    WaitForSingleObject(native_->thread, INFINITE);
    CloseHandle(native_->thread);
}

unsigned processorCount() {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

}  // namespace io
