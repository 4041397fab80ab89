// Stand-in for the OpenTelemetry collector: checks the configuration the
// telemetry tools write, reports its pipelines and runs until terminated.
#include <signal.h>

#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "log_line.h"
#include "pipeline_config.h"

namespace {

// Appended to every argument error, so the user sees the expected form.
constexpr std::string_view kUsage = "usage: zrotelcol --config PATH";

// Formats {"a", "b"} as "[a, b]" and an empty list as "[]".
std::string joined(const std::vector<std::string>& ids) {
    std::string text = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        text += (i > 0 ? ", " : "") + ids[i];
    return text + "]";
}

// The configuration path from "--config PATH" or "--config=PATH".
std::string configArgument(int argc, char** argv) {
    std::string path;
    bool given = false;
    // A repeated option overrides earlier ones, so the last path wins. A bare "--config" as the
    // final argument has no value and fails as an unknown argument.
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--config" && i + 1 < argc) {
            path = argv[++i];
            given = true;
        } else if (argument.starts_with("--config=")) {
            // 9 is the length of "--config=": "--config=a.yaml" gives "a.yaml", and "--config="
            // gives an empty path, which loadPipelines rejects.
            path = argument.substr(9);
            given = true;
        } else {
            throw std::runtime_error("unknown argument \"" + std::string(argument) + "\"; " +
                                     std::string(kUsage));
        }
    }
    if (!given)
        throw std::runtime_error("missing --config; " + std::string(kUsage));
    return path;
}

sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&signals, signal);
    return signals;
}

}  // namespace

int main(int argc, char** argv) {
    using Contracts::Collector::logLine;
    // Held from the start, so a stop request during start-up ends the run in order.
    const sigset_t signals = stopSignals();
    // sigwait takes only signals that are blocked, so the block must cover the whole run up to the
    // wait.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    try {
        const std::string path = configArgument(argc, argv);
        logLine(std::cout, "info", "service",
                "Starting zrotelcol with configuration \"" + path + "\"");
        const auto pipelines = Contracts::Collector::loadPipelines(path);
        for (const auto& pipeline : pipelines) {
            logLine(std::cout, "info", "pipelines",
                    "Pipeline \"" + pipeline.name + "\" started: receivers " +
                        joined(pipeline.receivers) + ", exporters " + joined(pipeline.exporters));
        }
        logLine(std::cout, "info", "service",
                "Everything is ready. Begin running and processing data.");
        int signal = 0;
        // A stop signal that arrived while loading stays pending and is returned here at once.
        sigwait(&signals, &signal);
        logLine(std::cout, "info", "service",
                "Received signal " + std::to_string(signal) + ", shutting down");
        return 0;
    } catch (const std::exception& error) {
        logLine(std::cerr, "error", "service", error.what());
        return 1;
    }
}
