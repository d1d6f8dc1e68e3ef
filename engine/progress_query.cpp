/*
 * Forwards a decoder's byte count, converted by the archive record, to the progress event.
 */
#include "engine/progress_query.h"

#include "engine/unpacker.h"

namespace morva5 {

bool askProgress(Unpacker& unpacker, std::uint64_t expandedSoFar) {
    return unpacker.events().progress.ask(unpacker.archive().inProgressUnits(expandedSoFar));
}

}  // namespace morva5
