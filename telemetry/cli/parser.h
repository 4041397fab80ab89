#pragma once

#include <deque>
#include <string>

#include "telemetry/collector_config.h"
#include "telemetry/module_config.h"

namespace Telemetry {

// The command language of signetactl: `execute` reads mode, target, action and
// value and calls one of the virtual operations (their order is fixed; a
// derived parser may replace any of them). Failures are exceptions derived
// from std::exception carrying the message shown to the user.
class Parser {
public:
    virtual ~Parser() = default;

    virtual void printUsage();
    virtual void setGlobalLogging(OnOff value);
    virtual void setGlobalLogLevel(LogLevel level);
    virtual void setGlobalTracing(OnOff value);
    virtual void listModules();
    virtual void printModuleConfig();
    virtual void saveModules();
    virtual void addModule(const std::string& name);
    virtual void removeModule(const std::string& name);
    virtual void setModuleLogging(const std::string& name, OnOff value);
    virtual void setModuleLogLevel(const std::string& name, LogLevel level);
    virtual void setModuleTracing(const std::string& name, OnOff value);
    virtual void listComponents();
    virtual void printComponentConfig();
    virtual void saveComponents();
    virtual void setComponentActive(const std::string& id, bool active);
    virtual void setComponentInclude(const std::string& id, const std::string& include);
    virtual void setComponentPath(const std::string& id, const std::string& path);
    virtual void runCollector();

    void execute(int argc, const char* const* argv);
    void handleModuleAction(std::deque<std::string>& queue, const std::string& name);
    void handleComponentAction(std::deque<std::string>& queue, const std::string& id);
    void handleGlobalAction(std::deque<std::string>& queue);
};

}  // namespace Telemetry
