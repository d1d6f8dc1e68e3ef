/*
 * Adds the archive's earlier bytes to the entry's position, and stops the decoding by exception
 * when the answer is false.
 */
#include "streams/decoder_listener.h"

#include "engine/exceptions.h"
#include "engine/progress_query.h"

namespace format::zip {

void DecoderListener::notify(const stream::ProgressEvent& event) {
    if (!morva5::askProgress(*unpacker_, base_ + event.position)) throw vellox5::exception::Evacuation("");
}

}  // namespace format::zip
