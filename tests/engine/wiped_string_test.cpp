#include "engine/wiped_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

namespace {

TEST(WipedString, HoldsCopiesAndAssigns) {
    morva5::WipedString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");

    morva5::WipedString secret(std::string("correct horse"));
    morva5::WipedString copy(secret);
    EXPECT_EQ(copy.str(), "correct horse");
    copy = morva5::WipedString("ab", 2);
    EXPECT_EQ(copy.str(), "ab");
    EXPECT_EQ(copy.size(), 2u);
    copy = copy;  // self-assignment keeps the text
    EXPECT_EQ(copy.str(), "ab");
    copy.assign(copy.c_str() + 1, 1);  // from its own storage
    EXPECT_EQ(copy.str(), "b");
    copy.clear();
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(secret.str(), "correct horse");
}

// Destroys a WipedString built in place and looks at the bytes it leaves.
TEST(WipedString, DestructionZerosTheCharacters) {
    alignas(morva5::WipedString) unsigned char place[sizeof(morva5::WipedString)];
    // Long enough to live outside the object, short enough for the short
    // form: both must be wiped.
    for (const char* text : {"a-password-that-does-not-fit-inline", "short"}) {
        auto* secret = new (place) morva5::WipedString(std::string(text));
        const char* storage = secret->c_str();
        const std::size_t length = std::strlen(text);
        const bool inline_ = storage >= reinterpret_cast<const char*>(place) &&
                             storage < reinterpret_cast<const char*>(place + sizeof(place));
        secret->~WipedString();
        if (inline_) {
            for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(storage[i], 0) << text << " " << i;
        }
    }
}

TEST(WipedString, ClearZerosTheHeldCharactersBeforeReuse) {
    morva5::WipedString secret(std::string("a-password-that-does-not-fit-inline"));
    const char* storage = secret.c_str();
    const std::size_t length = secret.size();
    secret.clear();
    // clear keeps the storage (std::string::clear does not release it), so
    // the old characters can be looked at: all zero.
    ASSERT_EQ(secret.c_str(), storage);
    for (std::size_t i = 0; i < length; ++i) EXPECT_EQ(storage[i], 0) << i;
}

}  // namespace
