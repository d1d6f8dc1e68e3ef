// stream::ProgressListener: told by a stream::ProgressOutput how far the
// bytes written through it have come.
#pragma once

#include <cstdint>

namespace stream {

struct ProgressEvent {
    std::uint64_t position;  // the progress output's position after the triggering write
    std::uint64_t total;     // the expected end; kEverything when unknown
};

class ProgressListener {
public:
    virtual ~ProgressListener() = default;
    // May throw to abandon the write that triggered it.
    virtual void notify(const ProgressEvent& event) = 0;
};

}  // namespace stream
