/*
 * Turns signetactl's argument vector into calls on the Parser's virtual operations. execute takes
 * the first argument as the mode, upper-cased so any case matches; modules and components share
 * executeTarget through a table of member pointers, global edits the module configuration and then
 * saves it, and no arguments at all runs the collector. Arguments are consumed from the front of a
 * deque, so each handler sees only what its caller left. Every refusal is a runtime_error carrying
 * the message main prints.
 */
#include "parser.h"

#include <iostream>
#include <stdexcept>

#include "run_mode.h"
#include "telemetry/keywords.h"
#include "usage_text.h"

namespace Telemetry {
namespace {

// "on"/"off" in any case; anything else is refused with the action's name.
OnOff onOffArgument(std::deque<std::string>& queue, const std::string& action) {
    if (queue.empty()) {
        throw std::runtime_error("missing argument for action \"" + action + "\"");
    }
    // The value is read but not removed; nothing after this reads the queue again.
    const std::string value = toUpperAscii(queue.front());
    if (value == "ON") {
        return On;
    }
    if (value == "OFF") {
        return Off;
    }
    throw std::runtime_error("invalid argument for action \"" + action + "\"");
}

// Any text is a level; names other than the five give FATAL.
LogLevel levelArgument(std::deque<std::string>& queue) {
    if (queue.empty()) {
        throw std::runtime_error("missing argument for action \"loglevel\"");
    }
    return levelFromString(queue.front());
}

// Precondition: the queue is not empty; each caller checks first, and in execute argc >= 2
// guarantees one element.
std::string takeFront(std::deque<std::string>& queue) {
    std::string front = std::move(queue.front());
    queue.pop_front();
    return front;
}

// The operations behind "modules" and "components": the same language on
// different files.
struct TargetOperations {
    const char* mode;  // as messages name it
    // Called through the parser object, so each call dispatches virtually and a derived parser's
    // overrides run.
    void (Parser::*list)();
    void (Parser::*print)();
    void (Parser::*act)(std::deque<std::string>&, const std::string&);
    void (Parser::*save)();
};

// The two tables differ only in the mode name and in which file's operations they point to.
constexpr TargetOperations kModuleOperations{"modules", &Parser::listModules,
                                             &Parser::printModuleConfig,
                                             &Parser::handleModuleAction, &Parser::saveModules};
constexpr TargetOperations kComponentOperations{
    "components", &Parser::listComponents, &Parser::printComponentConfig,
    &Parser::handleComponentAction, &Parser::saveComponents};

// "<mode> list", "<mode> config", or "<mode> <name> <action> [value]", which
// is saved.
void executeTarget(Parser& parser, std::deque<std::string>& queue,
                   const TargetOperations& operations) {
    if (queue.empty()) {
        throw std::runtime_error(std::string("missing argument for \"") + operations.mode + "\"");
    }
    const std::string target = toUpperAscii(queue.front());
    if (target == "LIST") {
        (parser.*operations.list)();
    } else if (target == "CONFIG") {
        (parser.*operations.print)();
    } else {
        // The name keeps its original case: in "modules MyMod add" the module is "MyMod". Saving
        // follows the action, so an action that throws writes nothing.
        const std::string name = takeFront(queue);
        (parser.*operations.act)(queue, name);
        (parser.*operations.save)();
    }
}

}  // namespace

void Parser::printUsage() {
    std::cout << usageText() << std::endl;
}

void Parser::setGlobalLogging(OnOff value) {
    moduleConfig().globalLogging = value;
}

void Parser::setGlobalLogLevel(LogLevel level) {
    moduleConfig().globalLogLevel = level;
}

void Parser::setGlobalTracing(OnOff value) {
    moduleConfig().globalTracing = value;
}

void Parser::listModules() {
    moduleConfig();  // a broken file fails the listing too
    for (const std::string& name : knownModules()) {
        std::cout << name << std::endl;
    }
}

void Parser::printModuleConfig() {
    std::cout << toJson(moduleConfig()).dump(4) << std::endl;
}

void Parser::saveModules() {
    saveModuleConfig();
}

void Parser::addModule(const std::string& name) {
    moduleConfig().addModule(name);
}

void Parser::removeModule(const std::string& name) {
    moduleConfig().removeModule(name);
}

void Parser::setModuleLogging(const std::string& name, OnOff value) {
    moduleConfig().setModuleLogging(name, value);
}

void Parser::setModuleLogLevel(const std::string& name, LogLevel level) {
    moduleConfig().setModuleLogLevel(name, level);
}

void Parser::setModuleTracing(const std::string& name, OnOff value) {
    moduleConfig().setModuleTracing(name, value);
}

void Parser::listComponents() {
    for (const CollectorComponent& component : collectorComponents()) {
        std::cout << component.id << std::endl;
    }
}

void Parser::printComponentConfig() {
    std::cout << buildCollectorYaml() << std::endl;
}

void Parser::saveComponents() {
    saveCollectorConfig();
}

void Parser::setComponentActive(const std::string& id, bool active) {
    // The qualified call reaches the namespace function of the same name instead of recursing into
    // this member.
    Telemetry::setComponentActive(id, active);
}

void Parser::setComponentInclude(const std::string& id, const std::string& include) {
    // Qualified for the same reason as setComponentActive: the namespace function, not this
    // member.
    Telemetry::setComponentInclude(id, include);
}

void Parser::setComponentPath(const std::string& id, const std::string& path) {
    Telemetry::setComponentPath(id, path);
}

void Parser::runCollector() {
    // Hands over *this so the run mode saves through this object's possibly overridden operations.
    Telemetry::runCollector(*this);
}

void Parser::execute(int argc, const char* const* argv) {
    // With no mode at all the collector runs, the same as "run".
    if (argc < 2) {
        runCollector();
        return;
    }
    // Copies every argument after the program name; arguments left over once a command has what it
    // needs are ignored.
    std::deque<std::string> queue(argv + 1, argv + argc);
    const std::string mode = toUpperAscii(takeFront(queue));

    if (mode == "RUN") {
        runCollector();
    } else if (mode == "MODULES") {
        executeTarget(*this, queue, kModuleOperations);
    } else if (mode == "COMPONENTS") {
        executeTarget(*this, queue, kComponentOperations);
    } else if (mode == "GLOBAL") {
        handleGlobalAction(queue);
        saveModules();
    } else if (mode == "--H" || mode == "-H" || mode == "--HELP" || mode == "-HELP") {
        // Help only prints; no file is written.
        printUsage();
    } else {
        throw std::runtime_error("invalid mode");
    }
}

// add and remove take no value; the other actions read one more argument from the queue.
void Parser::handleModuleAction(std::deque<std::string>& queue, const std::string& name) {
    if (queue.empty()) {
        throw std::runtime_error("missing action for \"modules\"");
    }
    const std::string action = toUpperAscii(takeFront(queue));
    if (action == "ADD") {
        addModule(name);
    } else if (action == "REMOVE") {
        removeModule(name);
    } else if (action == "TRACING") {
        setModuleTracing(name, onOffArgument(queue, "tracing"));
    } else if (action == "LOGGING") {
        setModuleLogging(name, onOffArgument(queue, "logging"));
    } else if (action == "LOGLEVEL") {
        setModuleLogLevel(name, levelArgument(queue));
    } else {
        throw std::runtime_error("invalid module action");
    }
}

void Parser::handleComponentAction(std::deque<std::string>& queue, const std::string& id) {
    if (queue.empty()) {
        throw std::runtime_error("missing action for \"components\"");
    }
    const std::string action = toUpperAscii(takeFront(queue));
    if (action == "ON") {
        setComponentActive(id, true);
    } else if (action == "OFF") {
        setComponentActive(id, false);
    } else if (action == "INCLUDE") {
        if (queue.empty()) {
            throw std::runtime_error("missing argument for components include folder");
        }
        // The folder text is passed exactly as given, not upper-cased, and stays in the queue.
        setComponentInclude(id, queue.front());
    } else if (action == "PATH") {
        if (queue.empty()) {
            throw std::runtime_error("missing argument for components file path");
        }
        setComponentPath(id, queue.front());
    } else {
        throw std::runtime_error("invalid component action");
    }
}

// Values go into the module configuration in memory; execute saves it after this returns.
void Parser::handleGlobalAction(std::deque<std::string>& queue) {
    if (queue.empty()) {
        throw std::runtime_error("missing argument for \"global\"");
    }
    const std::string action = toUpperAscii(takeFront(queue));
    if (action == "TRACING") {
        setGlobalTracing(onOffArgument(queue, "tracing"));
    } else if (action == "LOGGING") {
        setGlobalLogging(onOffArgument(queue, "logging"));
    } else if (action == "LOGLEVEL") {
        setGlobalLogLevel(levelArgument(queue));
    } else {
        throw std::runtime_error("invalid global module action");
    }
}

}  // namespace Telemetry
