// The extraction's decoder threads over POSIX threads.
#include "file_system/threads.h"

#include <malloc.h>
#include <pthread.h>
#include <sched.h>

#include <cstdlib>

namespace io {

struct Mutex::Native {
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() { pthread_mutex_destroy(&native_->mutex); }
void Mutex::lock() { pthread_mutex_lock(&native_->mutex); }
void Mutex::unlock() { pthread_mutex_unlock(&native_->mutex); }

struct Condition::Native {
    pthread_cond_t condition = PTHREAD_COND_INITIALIZER;
};

Condition::Condition() : native_(std::make_unique<Native>()) {}
Condition::~Condition() { pthread_cond_destroy(&native_->condition); }
void Condition::wait(Lock& lock) { pthread_cond_wait(&native_->condition, &lock.mutex().native_->mutex); }
void Condition::notifyOne() { pthread_cond_signal(&native_->condition); }
void Condition::notifyAll() { pthread_cond_broadcast(&native_->condition); }

struct Thread::Native {
    pthread_t thread;
};

namespace {

void* runBody(void* body) {
    (*static_cast<std::function<void()>*>(body))();
    return nullptr;
}

// The decoders' block buffers are made on the decoders and freed on the
// committing thread.  The C library gives each thread an arena of its own
// and, once a block it mapped for itself is freed, raises the size from
// which it maps blocks, so that later buffers stay in the arenas as free
// memory that is not given back: some 10 MiB of peak with 15 workers.  A
// fixed threshold maps every buffer of 128 KiB or more and unmaps it when
// it is freed.
void keepLargeBuffersMapped() {
    static const bool kept = mallopt(M_MMAP_THRESHOLD, 128 * 1024) != 0;
    (void)kept;
}

}  // namespace

Thread::Thread(std::function<void()> body) : body_(std::move(body)), native_(std::make_unique<Native>()) {
    keepLargeBuffersMapped();
    // Without a thread the lookahead cannot work at all; that is no failure of
    // an archive, and nothing can go on.
    if (pthread_create(&native_->thread, nullptr, runBody, &body_) != 0) std::abort();
}

Thread::~Thread() { pthread_join(native_->thread, nullptr); }

unsigned processorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    const int count = CPU_COUNT(&set);
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

}  // namespace io
