// Decoding the data of an AES entry (see zip/aes_field.h): the salt and
// password verifier read, the keys derived, the encrypted data deciphered
// into the entry's decoder, then the authentication code checked.
#pragma once

#include <cstdint>

#include "engine/wiped_string.h"
#include "zip/aes_field.h"

namespace stream {
class Input;
class Output;
}  // namespace stream

namespace format::zip {

class EntryDecoder;

// Runs the entry's data, from input (at the salt) to the end of its
// compressed size, through decoder (of the field's method, its output size
// and progress set) into output.  A wrong password fails at the verifier
// ("bad password"), before anything is decoded; data whose code differs
// fails with "authentication failed", also when the decoder failed on it
// first.  The caller checks the CRC-32 of AE-1.
void decodeAesEntry(stream::Input& input, stream::Output& output, EntryDecoder& decoder, const AesField& field,
                    std::uint64_t compressedSize, const morva5::WipedString& password);

}  // namespace format::zip
