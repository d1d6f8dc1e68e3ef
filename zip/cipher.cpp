/*
 * Makes the undirected call fail loudly, where the inherited version would silently do nothing.
 */
#include "zip/cipher.h"

#include "engine/exceptions.h"

namespace algorithm {

void Cipher::process(std::uint8_t*, std::uint32_t) {
    throw Exception("use encrypt() or decrypt() instead of algorithm::Cipher::process()",
                    "algorithm");
}

}  // namespace algorithm
