// format::zip::DecoderListener: turns an entry decoder's progress reports
// into the unpacker's progress query, where a Cancel becomes
// vellox5::exception::Evacuation.
#pragma once

#include <cstdint>

#include "streams/progress_listener.h"

namespace morva5 {
class Unpacker;
}  // namespace morva5

namespace format::zip {

class DecoderListener : public stream::ProgressListener {
public:
    explicit DecoderListener(morva5::Unpacker& unpacker) : unpacker_(&unpacker) {}

    // Asks the unpacker's progress query with base + position; a false
    // answer throws vellox5::exception::Evacuation.
    void notify(const stream::ProgressEvent& event) override;

    void setBase(std::uint64_t base) { base_ = base; }
    std::uint64_t base() const { return base_; }

private:
    morva5::Unpacker* unpacker_;  // whose progress event is asked; not owned
    std::uint64_t base_ = 0;      // expanded bytes of the archive before this entry
};

}  // namespace format::zip
