// Support for the tests of extraction through the Zip reader: a listener
// that records every event, a scratch folder, and one whole extraction of
// an archive file with a given number of jobs, to compare runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/unpacker.h"
#include "file_system/platform.h"
#include "file_system/temporary_folder.h"
#include "zip/support/archive_builder.h"

namespace test {

// Records every event raised, with what the records say at that moment.
struct Recorder {
    morva5::Unpacker* unpacker;
    std::vector<std::string> events;
    std::vector<std::uint32_t> listedTimes;  // FileInfo::modified at each fileListed
    // Answers of the queries, by event name; missing ones answer true.
    std::map<std::string, std::function<bool(std::uint32_t)>> answers;

    bool answer(const std::string& name, std::uint32_t argument) {
        auto it = answers.find(name);
        return it == answers.end() || it->second(argument);
    }
};

void listenToEverything(morva5::Unpacker& unpacker, Recorder& recorder);

// A fresh folder below the temporary folder (the file-system tests'),
// removed afterwards.
class TemporaryFolder {
public:
    TemporaryFolder() : path_(io::test::fileSystemPath(folder_.path())) {}
    const std::filesystem::path& path() const { return path_; }

    // Every file and folder below, relative, "/"-separated, folders with a
    // trailing "/", with file contents.
    std::map<std::string, std::string> contents() const;

private:
    io::test::TemporaryFolder folder_;
    std::filesystem::path path_;  // folder_'s
};

using Answers = std::map<std::string, std::function<bool(std::uint32_t)>>;

// One extraction of an archive file with a given number of jobs: the event
// log, what it wrote and how it ended.
struct Outcome {
    std::vector<std::string> events;
    std::map<std::string, std::string> contents;
    std::string failure;
    std::string failedEntry;  // what a front end adds to the failure's message
};

// fileSizeLimit: 0, or the most any output file may hold (POSIX only);
// calls: the output calls in force while the archive is scanned and
// decoded, or the system's.
Outcome extractWithJobs(const Archive& archive, unsigned jobs, const std::string& password, const Answers& answers,
                        std::uint64_t fileSizeLimit = 0, io::platform::OutputCalls* calls = nullptr);

// The names whose contents differ between two outcomes, or that only one
// has: a short message where the whole contents would be megabytes.
std::string differingFiles(const Outcome& a, const Outcome& b);

// The first event that differs between two logs, with its place; empty
// when they are the same.
std::string firstDifferentEvent(const std::vector<std::string>& a, const std::vector<std::string>& b);

}  // namespace test
