// stream::ProgressOutput: counts the bytes written through it and tells its
// listeners each time another granule of bytes has passed, and once more,
// with the final position, when it is destroyed.
//
// The count is checked once per write, so one large write makes one
// notification however many granules it spans.  Filling, copying and
// growing go through this filter's own writes, so they are counted too.
#pragma once

#include <cstdint>
#include <vector>

#include "streams/filter_output.h"
#include "streams/progress_listener.h"

namespace stream {

class ProgressOutput : public FilterOutput {
public:
    ProgressOutput(Output* inner, std::uint32_t granule, std::uint64_t startPosition)
        : FilterOutput(inner), granule_(granule), position_(startPosition) {}
    // Makes the final notification; a listener's exception is swallowed.
    ~ProgressOutput() override;

    // Listeners are borrowed, must outlive the filter, and are told in the
    // order they were added.
    void addListener(ProgressListener* listener) { listeners_.push_back(listener); }

    void write(const std::uint8_t* data, std::uint32_t length) override {
        FilterOutput::write(data, length);
        advance(length);
    }
    void write(std::uint8_t byte) override {
        FilterOutput::write(byte);
        advance(1);
    }
    void fill(std::uint64_t count, std::uint8_t value) override { Output::fill(count, value); }
    std::uint64_t copy(Input& source, std::uint64_t count) override {
        return Output::copy(source, count);
    }
    void resize(std::uint64_t newSize) override { Output::resize(newSize); }
    std::uint64_t tell() override { return position_; }

private:
    void advance(std::uint32_t length) {
        position_ += length;
        sinceLast_ += length;
        if (sinceLast_ >= granule_) {
            sinceLast_ = 0;
            notifyAll();
        }
    }
    // Tells a copy of the list, so that a listener may change the list.
    void notifyAll();

    std::vector<ProgressListener*> listeners_;  // not owned, in order of addition
    std::uint32_t granule_;                     // bytes between two notifications
    std::uint64_t position_;                    // start position plus bytes written through here
    // Bytes written since the last notification.  64 bits wide so that a
    // near-4-GiB pile-up cannot wrap and hide a due notification.
    std::uint64_t sinceLast_ = 0;
};

}  // namespace stream
