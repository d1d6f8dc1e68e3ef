/*
 * Shows a UTF-8 message in a system box, blocking until it is dismissed.
 */
#include "front_end/sfx_stub/win32/message_box.h"

#include "file_system/win32/wide_text.h"
#include "front_end/sfx_stub/message_text.h"

namespace sfx::win32 {

void messageBox(const std::string& caption, const std::string& text, UINT icon) {
    using io::platform::win32::toWide;
    // Both wide temporaries live until the call returns, keeping their pointers valid.
    MessageBoxW(nullptr, toWide(brokenIntoLines(text)).c_str(), toWide(caption).c_str(), MB_OK | icon);
}

}  // namespace sfx::win32
