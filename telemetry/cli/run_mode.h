#pragma once

namespace Telemetry {

class Parser;

// The run mode of signetactl (Parser::runCollector): saves both
// configuration files through the parser, runs the collector and echoes its
// output until a key is pressed.
void runCollector(Parser& parser);

}  // namespace Telemetry
