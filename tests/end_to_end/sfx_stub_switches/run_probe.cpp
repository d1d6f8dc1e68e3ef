// run-probe: the program the tests' packages run after extraction.
//
//   run-probe REPORT CODE [GO] [WORDS...]
//
// Writes its current folder and then each of its arguments, one a line
// (UTF-8), to the file REPORT; when GO is given and not "-", waits until a
// file of that name exists (at most two minutes); exits with CODE.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

int probe(const std::vector<std::filesystem::path>& arguments) {
    if (arguments.size() < 2) return 100;
    {
        std::ofstream report(arguments[0], std::ios::binary);
        const std::u8string folder = std::filesystem::current_path().u8string();
        report << std::string(folder.begin(), folder.end()) << "\n";
        for (const std::filesystem::path& argument : arguments) {
            const std::u8string text = argument.u8string();
            report << std::string(text.begin(), text.end()) << "\n";
        }
    }
    if (arguments.size() > 2 && arguments[2] != "-") {
        for (int wait = 0; wait < 2400 && !std::filesystem::exists(arguments[2]); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::stoi(arguments[1].string());
}

}  // namespace

#ifdef _WIN32
// A Windows program without a console, as the packages' programs are.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::filesystem::path> arguments;
    for (int i = 1; i < count; ++i) arguments.emplace_back(words[i]);
    LocalFree(words);
    return probe(arguments);
}
#else
int main(int argc, char** argv) { return probe({argv + 1, argv + argc}); }
#endif
