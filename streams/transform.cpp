/*
 * Both default forms throw, so a transform that overrides just one of them fails with an exception
 * when called through the other.
 */
#include "streams/transform.h"

#include "engine/exceptions.h"

namespace stream {

std::uint64_t Transform::process(Input&, Output&, std::uint64_t) {
    throw Exception("stream transform does not implement partial stream processing", "stream");
}

std::uint64_t Transform::process(Input&, Output&) {
    throw Exception("stream transform does not implement full stream processing", "stream");
}

}  // namespace stream
