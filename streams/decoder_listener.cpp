#include "streams/decoder_listener.h"

#include "engine/exceptions.h"
#include "engine/progress_query.h"

namespace format::zip {

void DecoderListener::notify(const stream::ProgressEvent& event) {
    const auto value = static_cast<std::uint32_t>(base_ + event.position);
    if (!morva5::askProgress(*unpacker_, value)) throw vellox5::exception::Evacuation("");
}

}  // namespace format::zip
