#include "streams/progress_output.h"

#include "streams/input.h"

namespace stream {

ProgressOutput::~ProgressOutput() {
    try {
        notifyAll();
    } catch (...) {
        // The last report must not throw out of a destructor; a cancel here
        // comes too late to save any work.
    }
}

void ProgressOutput::notifyAll() {
    const std::vector<ProgressListener*> snapshot = listeners_;
    const ProgressEvent event{position_, kEverything};
    for (ProgressListener* listener : snapshot) listener->notify(event);
}

}  // namespace stream
