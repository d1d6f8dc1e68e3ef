// The password's conversions on Windows: the dialog's UTF-16 text kept as
// UTF-8, and the ANSI code page bytes that traditional Zip encryption keys
// on derived from it (or taken as they are when they are no UTF-8).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "file_system/platform.h"
#include "file_system/win32/wide_text.h"

namespace {

namespace platform = io::platform;

std::string ansiOf(const std::string& text) {
    char buffer[64];
    const auto length = platform::passwordInAnsiCodePage(text, buffer, sizeof buffer);
    EXPECT_TRUE(length.has_value()) << text;
    return length ? std::string(buffer, *length) : std::string();
}

TEST(PasswordText, TypedTextIsKeptAsUtf8) {
    const wchar_t typed[] = L"Gr\u00FC\u00DFe \u043A\u043B\u044E\u0447 \U0001F511";
    char buffer[64];
    const auto length = platform::win32::toUtf8(typed, wcslen(typed), buffer, sizeof buffer);
    ASSERT_TRUE(length.has_value());
    EXPECT_EQ(std::string(buffer, *length), "Grüße ключ 🔑");
    // A buffer too small is refused rather than filled with a cut text.
    EXPECT_FALSE(platform::win32::toUtf8(typed, wcslen(typed), buffer, 5).has_value());
}

TEST(PasswordText, TraditionalBytesComeFromTheAnsiCodePage) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP() << ", not 1252";
    EXPECT_EQ(ansiOf("plain ascii"), "plain ascii");
    EXPECT_EQ(ansiOf("pässwörd"), "p\xE4ssw\xF6rd");
    EXPECT_EQ(ansiOf("€"), "\x80");
}

TEST(PasswordText, BytesThatAreNoUtf8StayAsTheyAre) {
    // A line of standard input written in the code page itself.
    EXPECT_EQ(ansiOf("p\xE4ssw\xF6rd"), "p\xE4ssw\xF6rd");
}

}  // namespace
