// io::Thread, io::Mutex, io::Condition: the few threading services the
// extraction's worker pool needs, over POSIX threads or Win32 threads,
// slim reader/writer locks and condition variables (all there since
// Windows Vista).  The toolchain's own thread support is not used: the
// Windows build's run-time library may have none.
#pragma once

#include <functional>
#include <memory>

namespace io {

class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock();
    void unlock();

private:
    friend class Condition;
    struct Native;
    std::unique_ptr<Native> native_;  // the system's lock
};

// Holds a mutex for its lifetime.
class Lock {
public:
    explicit Lock(Mutex& mutex) : mutex_(mutex) { mutex_.lock(); }
    ~Lock() { mutex_.unlock(); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    Mutex& mutex() { return mutex_; }

private:
    Mutex& mutex_;
};

class Condition {
public:
    Condition();
    ~Condition();
    Condition(const Condition&) = delete;
    Condition& operator=(const Condition&) = delete;

    // Releases the lock's mutex while waiting; wakes up (also spuriously)
    // holding it again.  Callers wait in a loop over their condition.
    void wait(Lock& lock);
    void notifyOne();
    void notifyAll();

private:
    struct Native;
    std::unique_ptr<Native> native_;  // the system's condition variable
};

// A thread that runs body from its start; destruction joins it.  body must
// not let an exception out (the lookahead's decoders catch everything their work throws).
class Thread {
public:
    explicit Thread(std::function<void()> body);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

private:
    struct Native;
    std::function<void()> body_;      // what the thread runs
    std::unique_ptr<Native> native_;  // the system's thread
};

// The processors this process may run on (at least 1).
unsigned processorCount();

}  // namespace io
