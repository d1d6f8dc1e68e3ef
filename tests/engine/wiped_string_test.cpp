#include "engine/wiped_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

// Every block this test program frees is searched for the secret while one
// is watched: the allocation functions keep each block's size in front of
// it, so that an unsized delete knows it too.
namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);
const char* watched = nullptr;
int freedWithTheSecret = 0;

void* allocate(std::size_t size) {
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &size, sizeof size);
    return block + kHeader;
}

void release(void* pointer) noexcept {
    if (pointer == nullptr) return;
    auto* block = static_cast<unsigned char*>(pointer) - kHeader;
    std::size_t size;
    std::memcpy(&size, block, sizeof size);
    if (watched != nullptr) {
        const char* bytes = static_cast<const char*>(pointer);
        if (std::search(bytes, bytes + size, watched, watched + std::strlen(watched)) != bytes + size)
            ++freedWithTheSecret;
    }
    std::free(block);
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }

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

// A short secret would fit std::string's inline buffer, and a move would
// copy it out of a temporary and leave it there: it is kept on the heap.
TEST(WipedString, ShortSecretsLiveOutsideTheObject) {
    for (const char* text : {"", "a", "13-characters", "exactly-15-char"}) {
        morva5::WipedString secret(text, std::strlen(text));
        const char* storage = secret.c_str();
        const auto* object = reinterpret_cast<const char*>(&secret);
        EXPECT_FALSE(storage >= object && storage < object + sizeof secret) << text;
    }
}

// No block that held the secret goes back to the heap unwiped: not the
// secret's storage, nor a temporary's, nor a copy's.
TEST(WipedString, NoFreedBlockHoldsTheSecret) {
    const std::string kept = "13-characters";  // the caller's own copy, outside the watch
    freedWithTheSecret = 0;
    watched = kept.c_str();
    {
        morva5::WipedString secret(kept.data(), kept.size());
        morva5::WipedString copy(secret);
        copy = morva5::WipedString("other", 5);
        copy = secret;
        secret.assign("replaced", 8);
        copy.clear();
    }
    watched = nullptr;
    EXPECT_EQ(freedWithTheSecret, 0);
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
