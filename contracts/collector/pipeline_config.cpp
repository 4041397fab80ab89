/*
 * Turns collector configuration text into a list of pipelines, checking that each pipeline names
 * only receivers and exporters that the same document defines. loadPipelines reads a whole file
 * and hands its text to parsePipelines. parsePipelines parses it with yaml-cpp, collects the
 * defined names from the top-level "receivers" and "exporters" mappings, then walks
 * "service"/"pipelines" in document order. Configuration errors surface as std::runtime_error
 * texts starting "invalid configuration: ". File-level errors from loadPipelines carry their own
 * wording instead.
 */
#include "pipeline_config.h"

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Contracts::Collector {
namespace {

// Builds the exception and leaves throwing to callers, so every configuration error gets the same
// prefix.
std::runtime_error invalid(const std::string& text) {
    return std::runtime_error("invalid configuration: " + text);
}

// A missing or null section yields an empty set, so any pipeline naming one of its components
// later fails as "not defined". A sequence such as "receivers: [a]" is rejected here. Only keys
// are collected: a key with no settings, like "zrlogs:", still counts as defined.
std::set<std::string> definedComponents(const YAML::Node& root, const std::string& section) {
    std::set<std::string> ids;
    const YAML::Node node = root[section];
    if (!node || node.IsNull())
        return ids;
    if (!node.IsMap())
        throw invalid("\"" + section + "\" must be a mapping");
    for (const auto& entry : node)
        ids.insert(entry.first.as<std::string>());
    return ids;
}

// A missing key, or a value that is not a list (a single name included), fails. An empty "[]" is
// accepted and yields no names. Listed names keep their written order, and duplicates are kept.
std::vector<std::string> pipelineComponents(const YAML::Node& pipeline, const std::string& name,
                                            const std::string& kind,
                                            const std::set<std::string>& defined) {
    const YAML::Node list = pipeline[kind];
    if (!list || !list.IsSequence())
        throw invalid("pipeline \"" + name + "\" needs a list of " + kind);
    std::vector<std::string> ids;
    for (const auto& item : list) {
        if (!item.IsScalar())
            throw invalid("pipeline \"" + name + "\" lists " + kind + " that are not names");
        const auto id = item.as<std::string>();
        // Dropping the last letter of kind gives the singular, so "receivers" becomes "receiver"
        // in the message.
        if (defined.count(id) == 0)
            throw invalid("pipeline \"" + name + "\" references " +
                          kind.substr(0, kind.size() - 1) + " \"" + id +
                          "\" which is not defined under \"" + kind + "\"");
        ids.push_back(id);
    }
    return ids;
}

}  // namespace

std::vector<Pipeline> parsePipelines(const std::string& yamlText) {
    YAML::Node root;
    // A parse error such as the unclosed "receivers: [oops" is rethrown as "not valid YAML: "
    // followed by the parser's own text.
    try {
        root = YAML::Load(yamlText);
    } catch (const YAML::Exception& error) {
        throw invalid(std::string("not valid YAML: ") + error.what());
    }
    // An empty text loads as a null node and fails here as "the document must be a mapping".
    if (!root.IsMap())
        throw invalid("the document must be a mapping");

    // Catches yaml-cpp conversion errors, e.g. as<std::string>() on a key that is not a scalar.
    // Errors built by invalid() are not YAML::Exception, so they pass through unchanged.
    try {
        const auto receivers = definedComponents(root, "receivers");
        const auto exporters = definedComponents(root, "exporters");
        const YAML::Node service = root["service"];
        // A missing or non-mapping "service" is never indexed; it falls through to the "no
        // pipelines" error.
        const YAML::Node pipelines = service.IsMap() ? service["pipelines"] : YAML::Node();
        // An empty "pipelines: {}" also fails, so a successful result holds at least one pipeline.
        if (!pipelines || !pipelines.IsMap() || pipelines.size() == 0)
            throw invalid("no pipelines under \"service\"/\"pipelines\"");

        std::vector<Pipeline> result;
        for (const auto& entry : pipelines) {
            Pipeline pipeline;
            pipeline.name = entry.first.as<std::string>();
            if (!entry.second.IsMap())
                throw invalid("pipeline \"" + pipeline.name + "\" must be a mapping");
            // Receivers are checked before exporters, so a pipeline wrong in both reports the
            // receiver.
            pipeline.receivers =
                pipelineComponents(entry.second, pipeline.name, "receivers", receivers);
            pipeline.exporters =
                pipelineComponents(entry.second, pipeline.name, "exporters", exporters);
            result.push_back(std::move(pipeline));
        }
        return result;
    } catch (const YAML::Exception& error) {
        throw invalid(error.what());
    }
}

std::vector<Pipeline> loadPipelines(const std::string& path) {
    if (path.empty())
        throw std::runtime_error("no configuration file given");
    // With the error_code form, a path that does not exist simply answers false and goes on to the
    // open, which reports the reason.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw std::runtime_error("cannot read configuration \"" + path + "\": it is a folder");
    std::ifstream file(path, std::ios::binary);
    // errno from the failed open supplies the reason text, e.g. "No such file or directory".
    if (!file)
        throw std::runtime_error("cannot read configuration \"" + path +
                                 "\": " + std::strerror(errno));
    std::ostringstream text;
    // Reads the whole file into memory; an empty file ends as the "must be a mapping" error.
    text << file.rdbuf();
    return parsePipelines(text.str());
}

}  // namespace Contracts::Collector
