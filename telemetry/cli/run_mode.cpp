#include "run_mode.h"

#include <stdexcept>

namespace Telemetry {

void runCollector(Parser&) {
    throw std::runtime_error("run mode is not available yet");
}

}  // namespace Telemetry
