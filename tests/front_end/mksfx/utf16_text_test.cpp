// UTF-8 to UTF-16 and back, for the resources' texts and names.
#include "front_end/mksfx/utf16_text.h"

#include <gtest/gtest.h>

namespace {

TEST(Utf16Text, EveryLengthOfUtf8RoundTrips) {
    // The characters take one, two, three, four and one bytes in UTF-8. The fourth lies above
    // U+FFFF and becomes a surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving 0xD83D and 0xDE00.
    const std::string text = "a\u00e9\u4e00\U0001F600z";
    const std::u16string wide = sfx::utf16Text(text);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x4E00, 0xD83D, 0xDE00, u'z'}));
    EXPECT_EQ(sfx::utf8Text(wide), text);
    EXPECT_EQ(sfx::utf16Text(""), u"");
}

TEST(Utf16Text, UnpairedSurrogatesBecomeTheReplacementCharacter) {
    // The unit behind the lone surrogate is kept.
    EXPECT_EQ(sfx::utf8Text(std::u16string{u'a', 0xD800, u'b'}), "a\uFFFDb");
    EXPECT_EQ(sfx::utf8Text(std::u16string{0xDC00}), "\uFFFD");
    EXPECT_EQ(sfx::utf8Text(std::u16string{0xD83D}), "\uFFFD");
}

}  // namespace
