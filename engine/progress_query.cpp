#include "engine/progress_query.h"

#include "engine/unpacker.h"

namespace morva5 {

bool askProgress(Unpacker& unpacker, std::uint32_t expandedSoFar) {
    return unpacker.events().progress.ask(expandedSoFar);
}

}  // namespace morva5
