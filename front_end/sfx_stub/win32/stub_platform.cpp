// The Windows stub's side of the start-up flow.
#include "front_end/sfx_stub/self_extractor.h"

#include "file_system/platform.h"

#include <windows.h>

namespace sfx {

bool builtInDestination(const std::uint8_t*& data, std::uint32_t& size) {
    return io::platform::findDataResource("DESTINATION", data, size);
}

// No owner window, only an OK button.
void showFailure(const std::string& text) { MessageBoxA(nullptr, text.c_str(), kFailureCaption, MB_OK); }

}  // namespace sfx
