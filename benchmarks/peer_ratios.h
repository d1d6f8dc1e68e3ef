// A console report that ends with our speed against each peer's.
//
// Benchmarks are named "<what>/<implementation>/<data>", with "ours" as
// our implementation; once every run is done, each peer's figure on a
// piece of data is set against ours on the same data, in MB/s (10^6 bytes
// per second) and as our ratio.  With repetitions the medians are used, so
// that a run slowed by another program on the machine does not decide.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class PeerRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Single runs, unless repetitions gave medians.
            if (run.run_type == Run::RT_Aggregate ? run.aggregate_name != "median" : run.repetitions > 1) continue;
            auto speed = run.counters.find("bytes_per_second");
            if (speed == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            const auto first = name.find('/'), second = name.find('/', first + 1);
            if (first == std::string::npos || second == std::string::npos) continue;
            const std::string implementation = name.substr(first + 1, second - first - 1);
            std::string data = name.substr(0, first) + " " + name.substr(second + 1);
            if (!run.run_name.args.empty()) data += "/" + run.run_name.args;
            speeds_[data][implementation] = speed->second.value / 1e6;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %12s %-12s %12s %8s\n", "data", "ours MB/s", "peer", "peer MB/s", "ratio");
        for (const auto& [data, byImplementation] : speeds_) {
            auto ours = byImplementation.find("ours");
            if (ours == byImplementation.end()) continue;
            for (const auto& [peer, speed] : byImplementation) {
                if (peer == "ours" || peer.rfind("ours", 0) == 0) continue;
                std::printf("%-28s %12.0f %-12s %12.0f %7.2fx\n", data.c_str(), ours->second, peer.c_str(), speed,
                            ours->second / speed);
            }
        }
        std::fflush(stdout);
    }

private:
    // MB/s by data, then by implementation.
    std::map<std::string, std::map<std::string, double>> speeds_;
};

// The body of main for a program with peer comparisons.
inline int runWithPeerRatios(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PeerRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
