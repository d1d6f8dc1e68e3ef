/*
 * Runs a real extraction of an archive built in memory and gathers what can be observed of it. The
 * bytes go to a file in a temporary folder, a reader scans and then decodes it, and a recorder
 * attached to the unpacker's events notes them as text and supplies the answers. Afterwards the
 * output folder is read back, so that events, failure text and files can be compared between runs.
 * The last two functions put the differences between runs into words for a test's message.
 */
#include "zip/support/extraction_support.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>

#include <csignal>
#endif

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "file_system/file_input.h"
#include "file_system/random_file.h"
#include "streams/random_buffered_input.h"
#include "support/failure_text.h"
#include "zip/zip_reader.h"

namespace test {

namespace fs = std::filesystem;

namespace {

// The pointer must be the one registered with the handler, a Recorder, as the cast checks nothing.
Recorder& recorderOf(void* data) { return *static_cast<Recorder*>(data); }

}  // namespace

// The recorder is registered by address, so it must stay in place while events can fire. Its
// unpacker must be set by then too, since the listing handlers read the current file or folder
// through it. Some handlers simply return true; the others return what the recorder answers for
// the event's name and number.
void listenToEverything(morva5::Unpacker& unpacker, Recorder& recorder) {
    auto& e = unpacker.events();
    // The comma operator drops the void result of push_back and makes the handler return true.
    e.scanStarting.add([](void* d) { return recorderOf(d).events.push_back("scanStarting"), true; },
                       &recorder);
    e.scanFinished.add([](void* d) { return recorderOf(d).events.push_back("scanFinished"), true; },
                       &recorder);
    e.entryListing.add(
        [](void* d) {
            // Noted before the answer is looked up, so an event that is refused still appears in
            // the list. Events without a number ask with 0.
            recorderOf(d).events.push_back("entryListing");
            return recorderOf(d).answer("entryListing", 0);
        },
        &recorder);
    e.fileListed.add(
        [](std::uint32_t offset, void* d) {
            Recorder& r = recorderOf(d);
            const morva5::FileInfo& f = r.unpacker->file();
            std::ostringstream s;
            // Gives offset, name, packed and expanded size, as in "fileListed 0 a.txt 5 5". The
            // modification time goes to listedTimes instead, so the text does not depend on it.
            s << "fileListed " << offset << " " << f.name << " " << f.packedSize.value() << " "
              << f.expandedSize.value();
            r.events.push_back(s.str());
            r.listedTimes.push_back(f.modified.value());
            return r.answer("fileListed", offset);
        },
        &recorder);
    e.folderListed.add(
        [](std::uint32_t offset, void* d) {
            Recorder& r = recorderOf(d);
            r.events.push_back("folderListed " + std::to_string(offset) + " " +
                               r.unpacker->folder().name);
            return r.answer("folderListed", offset);
        },
        &recorder);
    e.decodeStarting.add(
        [](void* d) {
            recorderOf(d).events.push_back("decodeStarting");
            return recorderOf(d).answer("decodeStarting", 0);
        },
        &recorder);
    e.expansionTotal.add(
        [](std::uint32_t total, void* d) {
            return recorderOf(d).events.push_back("expansionTotal " + std::to_string(total)), true;
        },
        &recorder);
    e.fileStarting.add(
        [](std::uint32_t offset, void* d) {
            Recorder& r = recorderOf(d);
            r.events.push_back("fileStarting " + std::to_string(offset));
            return r.answer("fileStarting", offset);
        },
        &recorder);
    e.fileFinished.add([](void* d) { return recorderOf(d).events.push_back("fileFinished"), true; },
                       &recorder);
    e.removePartialOutput.add(
        [](void* d) {
            recorderOf(d).events.push_back("removePartialOutput");
            return recorderOf(d).answer("removePartialOutput", 0);
        },
        &recorder);
    e.progress.add(
        [](std::uint32_t amount, void* d) {
            Recorder& r = recorderOf(d);
            r.events.push_back("progress " + std::to_string(amount));
            return r.answer("progress", amount);
        },
        &recorder);
    e.entriesFinished.add(
        [](void* d) { return recorderOf(d).events.push_back("entriesFinished"), true; }, &recorder);
    e.decodeFinished.add(
        [](void* d) { return recorderOf(d).events.push_back("decodeFinished"), true; }, &recorder);
    e.outputNameChanged.add(
        [](const char* path, void* d) {
            // The path still holds the temporary folder here; extractWithJobs replaces it once the
            // run is over.
            return recorderOf(d).events.push_back(std::string("outputNameChanged ") + path), true;
        },
        &recorder);
}


std::map<std::string, std::string> TemporaryFolder::contents() const {
    std::map<std::string, std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(path_)) {
        // Names are relative with forward slashes on every platform. A folder's key ends in "/"
        // and has empty contents, which keeps it apart from an empty file.
        std::string name = item.path().lexically_relative(path_).generic_string();
        if (item.is_directory()) {
            found[name + "/"] = "";
        } else {
            std::ifstream in(item.path(), std::ios::binary);
            found[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return found;
}

namespace {

#ifndef _WIN32
// A limit on the size of every file this process writes, as a quota sets
// one: a write beyond it fails (EFBIG; the signal that would come with it
// is ignored meanwhile).
class FileSizeLimit {
public:
    // The initializer ignores the signal before the body lowers the limit; otherwise a write in
    // between could end the process.
    explicit FileSizeLimit(rlim_t limit) : signal_(std::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        rlimit lower = before_;
        // Only the soft limit is lowered. The hard one stays, so the destructor can raise the soft
        // limit again without privileges.
        lower.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    // Undone in reverse: the limit goes first, while its signal is still ignored.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, signal_);
    }

private:
    rlimit before_{};
    void (*signal_)(int);
};
#endif

}  // namespace

// A fileSizeLimit of 0 sets no limit, and on Windows the value is ignored. The temporary folder
// lives as long as this call, so whatever a test needs from it is copied into the outcome.
Outcome extractWithJobs(const Archive& archive, unsigned jobs, const std::string& password, const Answers& answers,
                        [[maybe_unused]] std::uint64_t fileSizeLimit, io::platform::OutputCalls* calls) {
    TemporaryFolder folder;
    const fs::path path = folder.path() / "archive.zip";
    // The stream is a temporary, closed at the end of this statement, so the archive is complete
    // on disk before it is opened below. It is also written before the size limit applies, which
    // therefore affects the extraction alone.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(archive.bytes.data()), static_cast<std::streamsize>(archive.bytes.size()));
    const fs::path out = folder.path() / "out";
    fs::create_directories(out);

    morva5::Unpacker unpacker;
    unpacker.setJobs(jobs);
    unpacker.setDestination(out.string());
    unpacker.setPassword(morva5::WipedString(password));
    Recorder recorder;
    // Set before the handlers are registered, as they follow this pointer.
    recorder.unpacker = &unpacker;
    recorder.answers = answers;
    listenToEverything(unpacker, recorder);
    io::random::File file;
    file.open(path.string());
    stream::FileInput inner(&file);
    stream::RandomBufferedInput input(&inner, 65536);
    morva5::ZipReader reader(unpacker, 0);
    Outcome outcome;
    {
#ifndef _WIN32
        // Lives to the end of this block, so the old limit is back before the results are
        // gathered.
        std::optional<FileSizeLimit> limit;
        if (fileSizeLimit != 0) limit.emplace(fileSizeLimit);
#endif
        io::platform::setOutputCalls(calls);
        outcome.failure = failureOf([&] {
            // The scan comes first, and if it throws, decode is not called.
            reader.scan(input, file);
            reader.decode(input, file);
        });
        // The setting outlasts the call that made it, so it is taken back here; later runs in this
        // process would otherwise still use these calls.
        io::platform::setOutputCalls(nullptr);
    }
    outcome.failedEntry = unpacker.file().description();
    file.close();
    outcome.events = recorder.events;
    // Output paths differ by the folder only.
    const auto withoutFolder = [&out](std::string& text) {
        // Searches from the start after each replacement until no occurrence is left, so a text
        // with two paths is handled too. A path such as /tmp/x/out/a.txt becomes OUT/a.txt, equal
        // for runs in different folders.
        for (std::size_t at; (at = text.find(out.string())) != std::string::npos;) text.replace(at, out.string().size(), "OUT");
    };
    for (auto& event : outcome.events) withoutFolder(event);
    withoutFolder(outcome.failure);
    // Starts at the output folder, so the archive file beside it is not listed.
    for (const auto& item : fs::recursive_directory_iterator(out)) {
        const std::string name = item.path().lexically_relative(out).generic_string();
        if (item.is_directory()) {
            outcome.contents[name + "/"] = "";
        } else {
            std::ifstream in(item.path(), std::ios::binary);
            outcome.contents[name] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return outcome;
}

// Names each differing file once, with a space before it, and gives an empty string for equal
// contents. The first loop finds files changed or missing in b, the second those only in b: {x:1,
// y:2} against {y:3, z:4} gives " x y z".
std::string differingFiles(const Outcome& a, const Outcome& b) {
    std::string names;
    for (const auto& [name, content] : a.contents) {
        const auto other = b.contents.find(name);
        if (other == b.contents.end() || other->second != content) names += " " + name;
    }
    for (const auto& [name, content] : b.contents) {
        if (a.contents.count(name) == 0) names += " " + name;
    }
    return names;
}


std::string firstDifferentEvent(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // With both ends given, the comparison stops at the shorter list. Two ends reached together
    // mean equal lists; one alone means the other list goes on, and "(none)" stands for the
    // missing event. Events count from 0: {"scanStarting", "scanFinished"} against
    // {"scanStarting"} gives "event 1: scanFinished against (none)".
    const auto differs = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (differs.first == a.end() && differs.second == b.end()) return "";
    return "event " + std::to_string(differs.first - a.begin()) + ": " +
           (differs.first != a.end() ? *differs.first : "(none)") + " against " +
           (differs.second != b.end() ? *differs.second : "(none)");
}

}  // namespace test
