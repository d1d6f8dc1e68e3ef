// The capacity of a buffered stream, refused when it is 0 before anything
// is allocated; the message names the stream ("stream::BufferedInput").
#pragma once

#include <cstdint>
#include <string>

#include "engine/exceptions.h"

namespace stream {

inline std::uint32_t checkedCapacity(std::uint32_t capacity, const char* streamName) {
    if (capacity == 0) throw Exception(std::string("zero buffer size in ") + streamName, "stream");
    return capacity;
}

}  // namespace stream
