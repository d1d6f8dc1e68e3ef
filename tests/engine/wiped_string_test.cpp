#include "engine/wiped_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/exceptions.h"
#include "file_system/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#endif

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

// ------------------------------------------------ a line of standard input

// A pipe whose write end takes the test's bytes; the read end is the input
// readPasswordLine reads, as it reads standard input.
class Pipe {
public:
    Pipe() {
#ifdef _WIN32
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (CreatePipe(&read, &write, nullptr, 1 << 16)) {
            read_ = reinterpret_cast<io::platform::Handle>(read);
            write_ = reinterpret_cast<io::platform::Handle>(write);
        }
#else
        int ends[2];
        if (pipe(ends) == 0) {
            read_ = ends[0];
            write_ = ends[1];
        }
#endif
    }
    ~Pipe() {
        closeWriteEnd();
        if (read_ != io::platform::kNoHandle) io::platform::closeFile(read_);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    bool open() const { return read_ != io::platform::kNoHandle; }
    io::platform::Handle input() const { return read_; }
    void send(const char* data, std::size_t size) {
        ASSERT_TRUE(io::platform::writeFile(write_, data, static_cast<std::uint32_t>(size)));
    }
    void closeWriteEnd() {
        if (write_ != io::platform::kNoHandle) io::platform::closeFile(write_);
        write_ = io::platform::kNoHandle;
    }
    // What is left in the pipe once its write end is closed.
    std::string rest() {
        closeWriteEnd();
        std::string text;
        char buffer[256];
        std::uint32_t got = 0;
        while (io::platform::readFile(read_, buffer, sizeof buffer, got) && got != 0) text.append(buffer, got);
        return text;
    }

private:
    io::platform::Handle read_ = io::platform::kNoHandle;
    io::platform::Handle write_ = io::platform::kNoHandle;
};

struct LineCase {
    const char* name;
    std::string input;
    std::string password;  // what is read
    std::string rest;      // what stays in the input
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class PasswordLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PasswordLine, IsTheFirstLineAndNothingBeyondIt) {
    Pipe pipe;
    ASSERT_TRUE(pipe.open());
    pipe.send(GetParam().input.data(), GetParam().input.size());
    pipe.closeWriteEnd();
    const morva5::WipedString password = morva5::readPasswordLine(pipe.input());
    EXPECT_EQ(password.str(), GetParam().password);
    EXPECT_EQ(pipe.rest(), GetParam().rest);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, PasswordLine,
    ::testing::Values(LineCase{"LineFeed", "secret\n", "secret", ""},
                      LineCase{"CarriageReturnAndLineFeed", "secret\r\n", "secret", ""},
                      LineCase{"EndOfInput", "secret", "secret", ""},
                      LineCase{"EmptyLine", "\nnext\n", "", "next\n"},
                      LineCase{"NoInput", "", "", ""},
                      LineCase{"FollowingLinesStay", "first\nsecond\n", "first", "second\n"},
                      LineCase{"BlanksKept", " a b \n", " a b ", ""},
                      LineCase{"Longest", std::string(4095, 'x') + "\r\nz", std::string(4095, 'x'), "z"}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return info.param.name; });

TEST(PasswordLine, LongerThanTheLongestIsRefusedAtItsFirstExtraByte) {
    Pipe pipe;
    ASSERT_TRUE(pipe.open());
    const std::string line = std::string(4096, 'x') + "more\n";
    pipe.send(line.data(), line.size());
    EXPECT_THROW(morva5::readPasswordLine(pipe.input()), vellox5::exception::BadArgument);
    // One byte past the longest, and no further.
    EXPECT_EQ(pipe.rest(), "ore\n");
}

// The secret as the test keeps it: each byte XORed with kMask when the
// test is compiled, so that the only plain copies in the process are the
// ones under test.
constexpr unsigned char kMask = 0x5A;
constexpr auto kMaskedSecret = [] {
    constexpr char kPlain[] = "stdin-line-secret-\x7F-q8Jw";
    std::array<unsigned char, sizeof kPlain - 1> masked{};
    for (std::size_t i = 0; i < masked.size(); ++i) masked[i] = static_cast<unsigned char>(kPlain[i]) ^ kMask;
    return masked;
}();

// How many copies of the secret start in bytes[0, starts) and end within
// size, the bytes being those at address in the process; a copy at an
// address inside skip is not counted (the scan's own buffer).
int copiesIn(const unsigned char* bytes, std::size_t size, std::size_t starts, std::uintptr_t address,
             const std::vector<unsigned char>* skip = nullptr) {
    const std::size_t length = kMaskedSecret.size();
    const unsigned char first = kMaskedSecret[0] ^ kMask;
    int copies = 0;
    for (std::size_t i = 0; i < starts && i + length <= size; ++i) {
        // The C library's search for the first byte: the scan covers
        // gigabytes under the sanitizers.
        const void* found = std::memchr(bytes + i, first, std::min(starts, size - length + 1) - i);
        if (found == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
        std::size_t j = 1;
        while (j < length && (bytes[i + j] ^ kMask) == kMaskedSecret[j]) ++j;
        if (j != length) continue;
        const auto* at = reinterpret_cast<const unsigned char*>(address + i);
        if (skip == nullptr || at < skip->data() || at >= skip->data() + skip->size()) ++copies;
    }
    return copies;
}

// How many plain copies of the secret the process's writable memory holds
// (its heap, stacks and data): -1 when it cannot be looked at.
int copiesInMemory() {
    int copies = 0;
#ifdef _WIN32
    constexpr DWORD kWritable = PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION region;
    for (auto* at = static_cast<unsigned char*>(nullptr); VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = static_cast<unsigned char*>(region.BaseAddress) + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE && (region.Protect & kWritable) != 0 &&
            (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0)
            copies += copiesIn(static_cast<const unsigned char*>(region.BaseAddress), region.RegionSize,
                               region.RegionSize, reinterpret_cast<std::uintptr_t>(region.BaseAddress));
    }
#else
    std::ifstream maps("/proc/self/maps");
    const int memory = ::open("/proc/self/mem", O_RDONLY);
    if (!maps || memory < 0) return -1;
    // One buffer for every region, read in steps that overlap by a secret's
    // length less one, so that a copy across two steps is seen too (and
    // counted once); it is wiped after the scan, never reallocated with a
    // copy in it, and what it holds of itself is not counted.
    static std::vector<unsigned char> chunk(1 << 20);
    const std::size_t overlap = kMaskedSecret.size() - 1;
    // A sanitizer's shadow memory, terabytes mapped and never written, is
    // passed over: the copy planted on the heap shows that the heap is not.
    constexpr std::uint64_t kLargestRegion = std::uint64_t{1} << 30;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions;
        fields >> range >> permissions;
        if (permissions.size() < 2 || permissions[0] != 'r' || permissions[1] != 'w') continue;
        const std::uint64_t start = std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        const std::uint64_t end = std::stoull(range.substr(range.find('-') + 1), nullptr, 16);
        if (end - start > kLargestRegion) continue;
        const std::size_t step = chunk.size() - overlap;
        for (std::uint64_t at = start; at < end; at += step) {
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), end - at));
            const ssize_t got = pread(memory, chunk.data(), size, static_cast<off_t>(at));
            if (got > 0) copies += copiesIn(chunk.data(), static_cast<std::size_t>(got), step, at, &chunk);
        }
    }
    std::fill(chunk.begin(), chunk.end(), 0);
    ::close(memory);
#endif
    return copies;
}

// The secret, unmasked into storage of the caller's and wiped by it.
void unmaskInto(char* plain) {
    for (std::size_t i = 0; i < kMaskedSecret.size(); ++i) plain[i] = static_cast<char>(kMaskedSecret[i] ^ kMask);
}

void wipe(char* plain, std::size_t size) {
    volatile char* p = plain;
    for (std::size_t i = 0; i < size; ++i) p[i] = 0;
}

// The whole way from the input to a WipedString and its release leaves no
// copy anywhere in the process: no C library buffer, no stack buffer, no
// freed block.  The scan is first shown to find a copy that is there.
TEST(PasswordLine, LeavesNoCopyInTheProcess) {
    ASSERT_EQ(copiesInMemory(), 0);
    {
        std::vector<char> planted(kMaskedSecret.size());
        unmaskInto(planted.data());
        EXPECT_GE(copiesInMemory(), 1) << "the scan does not see a copy that is there";
        wipe(planted.data(), planted.size());
    }
    ASSERT_EQ(copiesInMemory(), 0);

    Pipe pipe;
    ASSERT_TRUE(pipe.open());
    {
        char line[64];
        unmaskInto(line);
        line[kMaskedSecret.size()] = '\n';
        pipe.send(line, kMaskedSecret.size() + 1);
        wipe(line, sizeof line);
    }
    pipe.closeWriteEnd();
    {
        const morva5::WipedString password = morva5::readPasswordLine(pipe.input());
        ASSERT_EQ(password.size(), kMaskedSecret.size());
        EXPECT_EQ(copiesInMemory(), 1) << "the password is held once, in the WipedString";
    }
    EXPECT_EQ(copiesInMemory(), 0);
}

}  // namespace
