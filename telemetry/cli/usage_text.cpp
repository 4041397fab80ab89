/*
 * Holds signetactl's help and usage text as one constant string_view and hands it out through
 * usageText().
 */
#include "usage_text.h"

namespace Telemetry {
namespace {

// Kept byte for byte, trailing blanks and the stray quote included: scripts
// and users compare it as printed.
constexpr std::string_view text =
    "\n"
    "Usage: signetactl [mode] [target] [action] [value]\n"
    "\n"
    "Modes:\n"
    "  run                 Run the data collection (default if no arguments given)\n"
    "  modules             Operate on a specific module\n"
    "  components          Operate on a specific component\n"
    "  global              Operate on all, not explicitly configured, modules\n"
    "\n"
    "Actions:\n"
    "  config              print module config json or component config yaml\n"
    "  list                List all available modules or components\n"
    "  add                 Add the specified module to the configuration\n"
    "  remove              Remove the specified module from the configuration\n"
    "  logging [on | off]  Enable/disable the module or global logging\n"
    "  tracing [on | off]  Enable/disable the module or global tracing\n"
    "  loglevel [DEBUG | INFO | WARN | ERROR | FATAL]\n"
    "                      Set the module or global log level.\n"
    "  on                  Enable the component\n"
    "  off                 Disable the components\n"
    "  path [file]         Set the export file path for file/logs or file/traces exporters "
    "(exporter components)\n"
    "  include [folder]    Set the include folder pattern for otlpjsonfile/logs or "
    "otlpjsonfile/traces (receiver components)  \n"
    "\n"
    "Examples:\n"
    "  FooCLI run\n"
    "      Runs data collection\n"
    "\n"
    "  FooCLI components zrlogs on\n"
    "      Enables the the logs receiver\"\n"
    "  \n"
    "  FooCLI modules libFoo add\n"
    "      Adds \"libFoo\" to the configured modules\n"
    "\n"
    "  FooCLI modules libFoo logging on\n"
    "      Enables logging for libFoo\n"
    "\n"
    "  FooCLI global logging off\n"
    "      Disables logging for all, not explicitly configured, modules\n"
    "\n"
    "  FooCLI components file/logs path ./logs_exports.log\n"
    "      Set the log file path\n"
    "\n"
    "  FooCLI -h\n"
    "      Show this help message and exit\n";

}  // namespace

// Returns a view of a string literal, which has static storage, so the view stays valid for the
// whole run. The text starts and ends with a line break. The tests expect a failure to print the
// message, two line breaks and then this text, which gives three line breaks before the Usage
// line, and they expect help to add one more line break after the text.
std::string_view usageText() {
    return text;
}

}  // namespace Telemetry
