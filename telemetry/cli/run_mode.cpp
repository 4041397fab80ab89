/*
 * Runs the collector for the run mode: saves both configuration files through the parser, starts
 * the collector process and echoes its output every pass. A watcher thread ends the loop on a key
 * press, a stop signal or its own stop token. A collector that ends early is reported once, and
 * the loop then keeps waiting for the watcher.
 */
#include "run_mode.h"

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console_keys.h"
#include "parser.h"
#include "stop_signals.h"
#include "telemetry/paths.h"
#include "telemetry/subprocess.h"

namespace Telemetry {
namespace {

// Period of both the watcher and the echo loop, so a key press is noticed within about 100 ms.
constexpr auto kPass = std::chrono::milliseconds(100);

std::string quoted(const std::filesystem::path& path) {
    return '"' + path.string() + '"';
}

}  // namespace

void runCollector(Parser& parser) {
    // Saved before the process starts, so it reads the current files.
    parser.saveComponents();
    parser.saveModules();
    const std::vector<std::string> arguments = {quoted(collectorExecutablePath()), "--config",
                                                quoted(collectorConfigPath())};

    // Installed before the collector exists, so no stop request can orphan it.
    const StopSignals stopSignals;
    auto child = std::make_unique<SubProcess>(arguments);

    std::cout << std::endl << "press any key to stop..." << std::endl << std::endl;

    const ConsoleKeyMode keyMode;
    std::atomic<bool> running{true};
    // A stop token lets a failing main loop release the watcher on its way out.
    std::jthread watcher([&running, &stopSignals](std::stop_token stop) {
        while (!stop.stop_requested() && !stopSignals.requested() && !keyPressPending())
            std::this_thread::sleep_for(kPass);
        running = false;
    });

    while (running) {
        std::this_thread::sleep_for(kPass);
        // Once the collector has ended, the loop only waits for the watcher.
        if (!child)
            continue;
        std::cout << child->readOutput() << std::flush;
        // A child without a process handle counts as ended and is reported at once.
        if (child->hasProcessHandle()) {
            const auto code = child->exitCode();
            if (!code)
                throw std::runtime_error("failed to get process status");
            if (*code == kStillActive)
                continue;
        }
        std::cerr << "ZROtelCollector unexpectedly terminated." << std::endl;
        child.reset();
    }
    // The watcher captures the locals running and stopSignals, so it must finish before they go.
    watcher.join();
    child.reset();
}

}  // namespace Telemetry
