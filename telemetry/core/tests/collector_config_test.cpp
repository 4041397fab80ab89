/*
 * Tests the collector component list through defaults, setters, YAML building, writing and loading
 * back. The fixture points TMP at a fresh scratch folder so the default export paths are
 * predictable. loadText writes the YAML to conf.yaml first, so every load reads a real file. Lists
 * are compared with the defaulted operator==, so any field that differs fails the check. errorOf
 * turns exceptions into their messages so they can be checked exactly.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "telemetry/collector_config.h"
#include "telemetry/collector_yaml.h"
#include "test_support/files.h"
#include "test_support/scoped_env.h"
#include "test_support/scratch_folder.h"

namespace Telemetry {
// Readable failure output.
void PrintTo(const CollectorComponent& c, std::ostream* os) {
    *os << "{" << c.id << " trait " << c.trait << (c.active ? " active" : "")
        << (c.insecure ? " insecure" : "") << " path " << c.exportPath.value_or("-") << " include "
        << c.include.value_or("-") << " endpoint " << c.endpoint.value_or("-") << "}";
}
}  // namespace Telemetry

using namespace Telemetry;
namespace fs = std::filesystem;
using namespace TestSupport;

namespace {

// Default export paths go under TMP; each test gets its own.
class CollectorConfig : public ::testing::Test {
protected:
    // Members are built in declaration order, so the folder exists before tmp is built from its
    // path.
    ScratchFolder scratch;
    ScopedEnv tmp{"TMP", scratch.path().string()};

    std::string exportPath(const char* file) const {
        // Mirrors where the default logs and traces export paths end up under TMP.
        return (scratch.path() / "zrtelemetry" / file).string();
    }

    ComponentList loadText(const std::string& yaml) {
        writeFile(scratch.path() / "conf.yaml", yaml);
        return loadCollectorComponents(scratch.path() / "conf.yaml");
    }

    // The exact text buildCollectorYaml produces for the defaults. Section and id keys appear
    // sorted, and receivers without settings are written as bare keys. Both otlp exporters carry
    // insecure TLS, and the pipelines name only the four active components.
    std::string defaultsText() const {
        return "exporters:\n"
               "  file/logs:\n"
               "    path: " +
               exportPath("logs_exports.log") +
               "\n"
               "  file/traces:\n"
               "    path: " +
               exportPath("traces_exports.trace") +
               "\n"
               "  otlp/logs:\n"
               "    endpoint: localhost:3100\n"
               "    tls: {insecure: true}\n"
               "  otlp/traces:\n"
               "    endpoint: localhost:4317\n"
               "    tls: {insecure: true}\n"
               "receivers:\n"
               "  otlpjsonfile/logs:\n"
               "    include: ./*.log\n"
               "  otlpjsonfile/traces:\n"
               "    include: ./*.trace\n"
               "  zrlogs:\n"
               "  zrtraces:\n"
               "service:\n"
               "  pipelines:\n"
               "    logs:\n"
               "      exporters: [file/logs]\n"
               "      receivers: [zrlogs]\n"
               "    traces:\n"
               "      exporters: [file/traces]\n"
               "      receivers: [zrtraces]\n"
               "  telemetry: {metrics: {level: none}}\n";
    }
};

// Keeps list order, so tests that use it also check the order of the components.
std::vector<std::string> activeIds(const ComponentList& list) {
    std::vector<std::string> ids;
    for (const auto& component : list) {
        if (component.active) {
            ids.push_back(component.id);
        }
    }
    return ids;
}

// Returns "no error" when nothing throws, so an expected message cannot match by accident.
std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// A complete file in another writer's style: block sequences, quoted scalars.
constexpr const char* handWritten = R"(# written by hand
receivers:
  "zrlogs": {}
  otlpjsonfile/traces:
    include: '/var/log/*.trace'
exporters:
  otlp/traces: {endpoint: "collector:4317"}
service:
  pipelines:
    traces:
      receivers:
        - otlpjsonfile/traces
        - "zrtraces"
      exporters:
        - otlp/traces
    logs:
      receivers: []
      exporters: ["file/logs"]
)";

}  // namespace

TEST_F(CollectorConfig, DefaultsAreWrittenExactly) {
    const ComponentList list = defaultCollectorComponents();
    // The list order puts the receivers zrtraces and zrlogs ahead of the two file exporters.
    EXPECT_EQ(activeIds(list),
              (std::vector<std::string>{"zrtraces", "zrlogs", "file/logs", "file/traces"}));
    EXPECT_EQ(buildCollectorYaml(list), defaultsText());
    // A missing file and an empty path both give exactly the defaults, compared field by field.
    EXPECT_EQ(loadCollectorComponents(scratch.path() / "absent.yaml"), list);
    EXPECT_EQ(loadCollectorComponents({}), list);
}

TEST_F(CollectorConfig, SettersCheckIdAndTrait) {
    const struct {
        std::function<void(ComponentList&)> action;
        const char* message;
    } cases[] = {
        {[](auto& l) { setComponentActive(l, "ZRLOGS", false); }, "component not found"},
        {[](auto& l) { setComponentActive(l, "zrlogs ", false); }, "component not found"},
        {[](auto& l) { setComponentEndpoint(l, "file/logs", "h:1"); },
         "endpoint not supported for this component"},
        {[](auto& l) { setComponentInclude(l, "file/logs", "x"); },
         "include path not supported for this component"},
        {[](auto& l) { setComponentPath(l, "otlp/logs", "x"); },
         "export path not supported for this component"},
        {[](auto& l) { setComponentPath(l, "nothing", "x"); }, "component not found"},
    };
    // Each case starts from fresh defaults and must leave the list unchanged, so each setter
    // checks both id and trait before writing. Ids match exactly, so an upper-case id or one with
    // a trailing blank is not found.
    for (const auto& c : cases) {
        ComponentList list = defaultCollectorComponents();
        const ComponentList before = list;
        EXPECT_EQ(errorOf([&] { c.action(list); }), c.message);
        EXPECT_EQ(list, before);
    }

    ComponentList list = defaultCollectorComponents();
    // An empty endpoint is accepted and stored as an empty string, not as an absent value.
    setComponentEndpoint(list, "otlp/traces", "");
    setComponentInclude(list, "otlpjsonfile/logs", "a b/*.log");
    setComponentPath(list, "file/traces", "out.trace");
    setComponentActive(list, "zrlogs", false);
    EXPECT_EQ(list[findComponent(list, "otlp/traces")].endpoint, "");
    EXPECT_EQ(list[findComponent(list, "otlpjsonfile/logs")].include, "a b/*.log");
    EXPECT_EQ(list[findComponent(list, "file/traces")].exportPath, "out.trace");
    EXPECT_FALSE(list[findComponent(list, "zrlogs")].active);
}

TEST_F(CollectorConfig, ActiveListsFollowListOrder) {
    ComponentList list = defaultCollectorComponents();
    // file/logs is switched off and then on again after otlp/logs, yet it still comes first.
    // activeIdList follows list position, not the order of the calls.
    setComponentActive(list, "file/logs", false);
    setComponentActive(list, "otlp/logs", true);
    setComponentActive(list, "file/logs", true);
    setComponentActive(list, "zrlogs", false);
    EXPECT_EQ(activeIdList(list, LogsExporter), "[file/logs, otlp/logs]");
    // With no active logs receiver the result is "[]", and the YAML keeps it as an explicit empty
    // flow sequence.
    EXPECT_EQ(activeIdList(list, LogsReceiver), "[]");
    const std::string yaml = buildCollectorYaml(list);
    EXPECT_NE(yaml.find("      exporters: [file/logs, otlp/logs]\n      receivers: []\n"),
              std::string::npos)
        << yaml;
}

TEST_F(CollectorConfig, WrittenFileReadsBackTheSame) {
    ComponentList list = defaultCollectorComponents();
    for (auto& component : list) {
        // Flipping every flag gives the opposite active set to the defaults, so any flag taken
        // from the defaults instead of the file would show up.
        component.active = !component.active;
    }
    // Values that would read back as other types unless quoted.
    setComponentInclude(list, "otlpjsonfile/logs", "");
    setComponentInclude(list, "otlpjsonfile/traces", "true");
    setComponentPath(list, "file/logs", "C:\\logs\\out #1.log");
    setComponentPath(list, "file/traces", "123");
    setComponentEndpoint(list, "otlp/logs", "null");
    setComponentEndpoint(list, "otlp/traces", "[::1]:4317");

    // Loading what was written must give an equal list, so the writer's quoting and the reader's
    // scalar typing have to agree.
    writeCollectorConfig(list, scratch.path() / "conf.yaml");
    EXPECT_EQ(loadCollectorComponents(scratch.path() / "conf.yaml"), list);
}

TEST_F(CollectorConfig, ScalarTypesFollowTheCoreSchema) {
    // Each plain scalar in the first list resolves to a number, a bool or null. Those in the
    // second list stay text, such as "yes", "1_000" and "0o8".
    const char* nonStrings[] = {"123",  "-1",   "1e5",  "1.", "-.5",  ".inf",  "-.INF",
                                ".NaN", "0x1F", "0o17", "~",  "Null", "FALSE", "+1e-3"};
    const char* plainStrings[] = {"1e", "0x", "0o8", ".nanx", "yes", "1_000", "1.2.3", "h:1"};
    const std::string pipelines =
        "service: {pipelines: {logs: {exporters: [], receivers: []}, "
        "traces: {exporters: [], receivers: []}}}\n";
    for (const char* value : nonStrings) {
        // Read from a file: not text, so the entry is skipped.
        const ComponentList list = loadText(
            "exporters: {otlp/logs: {endpoint: " + std::string(value) + "}}\n" + pipelines);
        // The default endpoint survives. For example, endpoint: 0x1F is read as a number and
        // leaves localhost:3100.
        EXPECT_EQ(list[findComponent(list, "otlp/logs")].endpoint, "localhost:3100") << value;
    }
    for (const char* value : plainStrings) {
        const ComponentList list = loadText(
            "exporters: {otlp/logs: {endpoint: " + std::string(value) + "}}\n" + pipelines);
        EXPECT_EQ(list[findComponent(list, "otlp/logs")].endpoint, value);
    }
    // Written by us, every one of them (and text that needs quoting for
    // other reasons) reads back as the same text.
    std::vector<std::string> values(std::begin(nonStrings), std::end(nonStrings));
    values.insert(values.end(), std::begin(plainStrings), std::end(plainStrings));
    // The 300000-digit value checks that long text comes back whole. The values with a leading
    // blank, '#', "- " or ": " need quotes to keep their text.
    values.insert(values.end(),
                  {"- a", "a: b", "#c", "'q'", "\"q\"", " x", std::string(300000, '9'),
                   // Controls, a trailing carriage return above all, only
                   // survive escaped.
                   "log\r", "\r", "a\r\nb", "\tx\t", "a\x01\x1b\x7f", "\xC2\x85\xC2\x9F",
                   "\xEF\xBB\xBF"
                   "a"});
    // Each value starts from fresh defaults, so a failure points to that one value.
    for (const std::string& value : values) {
        ComponentList list = defaultCollectorComponents();
        setComponentEndpoint(list, "otlp/logs", value);
        writeCollectorConfig(list, scratch.path() / "conf.yaml");
        EXPECT_EQ(loadCollectorComponents(scratch.path() / "conf.yaml"), list) << value;
    }
}

// YAML is Unicode text: bytes that are not UTF-8 would come out replaced, so
// they are neither written nor taken from a file.
TEST_F(CollectorConfig, TextThatIsNotUtf8IsRefused) {
    const fs::path file = scratch.path() / "conf.yaml";
    for (const std::string& value : {std::string("/logs/\xE9t\xE9.log"),  // Latin-1
                                     std::string("\xED\xA0\x80"),         // a surrogate
                                     std::string("\xC0\xAF"),             // overlong '/'
                                     std::string("ok\xF0\x9F\x98")}) {    // cut short
        ComponentList list = defaultCollectorComponents();
        setComponentPath(list, "file/logs", value);
        // The file holds "previous" first, so the refused write can be shown to leave the old
        // content.
        writeFile(file, "previous");
        // Only the message prefix is checked, because the reported index differs from value to
        // value.
        EXPECT_NE(errorOf([&] {
                      writeCollectorConfig(list, file);
                  }).find("cannot write the collector configuration: invalid UTF-8 byte at index"),
                  std::string::npos);
        EXPECT_EQ(readFile(file), "previous");

        // Read from a file, the same value is dropped and file/logs keeps its default path. The
        // valid non-ASCII include in the same document still loads, so one bad entry does not
        // reject the whole file.
        const ComponentList loaded =
            loadText("exporters: {file/logs: {path: \"" + value +
                     "\"}}\n"
                     "receivers: {otlpjsonfile/logs: {include: \"/in/\u00e9*.log\"}}\n"
                     "service: {pipelines: {logs: {exporters: [], receivers: []}, "
                     "traces: {exporters: [], receivers: []}}}\n");
        EXPECT_EQ(loaded[findComponent(loaded, "file/logs")].exportPath,
                  exportPath("logs_exports.log"));
        EXPECT_EQ(loaded[findComponent(loaded, "otlpjsonfile/logs")].include, "/in/\u00e9*.log");
    }
}

// Noncharacters are not YAML text: quoted, the emitter would replace them.
TEST_F(CollectorConfig, NoncharactersAreRefused) {
    const fs::path file = scratch.path() / "conf.yaml";
    const struct {
        std::string value;
        std::string error;
    } cases[] = {
        {"logs\xEF\xBB\xBF\xEF\xBF\xBF", "noncharacter U+FFFF at index 7"},  // BOM forces quotes
        {"\xEF\xB7\x90.log", "noncharacter U+FDD0 at index 0"},
        {"a\xF4\x8F\xBF\xBE", "noncharacter U+10FFFE at index 1"},
    };
    for (const auto& c : cases) {
        ComponentList list = defaultCollectorComponents();
        setComponentPath(list, "file/logs", c.value);
        writeFile(file, "previous");
        // The whole message is compared, naming the code point and its index, and the old file
        // must stay as it was.
        EXPECT_EQ(errorOf([&] { writeCollectorConfig(list, file); }),
                  "cannot write the collector configuration: " + c.error);
        EXPECT_EQ(readFile(file), "previous");
    }
    // Read from a file, such a value is skipped like text that is not UTF-8;
    // the characters next to them still round-trip.
    const ComponentList loaded = loadText(
        "exporters: {file/logs: {path: \"logs\\uFEFF\\uFFFF\"}}\n"
        "receivers: {otlpjsonfile/logs: {include: \"\\uFFFD\\uFDCF\\uFDF0*.log\"}}\n"
        "service: {pipelines: {logs: {exporters: [], receivers: []}, "
        "traces: {exporters: [], receivers: []}}}\n");
    EXPECT_EQ(loaded[findComponent(loaded, "file/logs")].exportPath,
              exportPath("logs_exports.log"));
    // U+FFFD, U+FDCF and U+FDF0 lie just outside the noncharacter range U+FDD0..U+FDEF. They are
    // ordinary characters, so they load and survive another write.
    EXPECT_EQ(loaded[findComponent(loaded, "otlpjsonfile/logs")].include,
              "\uFFFD\uFDCF\uFDF0*.log");
    // Writing the loaded list and loading it again gives the same list, so the characters around a
    // skipped value round-trip.
    writeCollectorConfig(loaded, file);
    EXPECT_EQ(loadCollectorComponents(file), loaded);
}

TEST_F(CollectorConfig, LoadsFilesOfOtherWriters) {
    const ComponentList list = loadText(handWritten);
    // Block and flow sequences and quoted ids name the same components. The order follows the
    // list, not the file: the file lists otlpjsonfile/traces before zrtraces, but zrtraces comes
    // first here.
    EXPECT_EQ(activeIds(list), (std::vector<std::string>{"zrtraces", "otlpjsonfile/traces",
                                                         "file/logs", "otlp/traces"}));
    EXPECT_EQ(list[findComponent(list, "otlpjsonfile/traces")].include, "/var/log/*.trace");
    EXPECT_EQ(list[findComponent(list, "otlp/traces")].endpoint, "collector:4317");
    // No logs receiver listed: both are off and the list is written as [].
    EXPECT_NE(buildCollectorYaml(list).find("receivers: []"), std::string::npos);
}

TEST_F(CollectorConfig, BadEntriesAreSkippedOneByOne) {
    const ComponentList list = loadText(R"(
exporters:
  otlp/logs: {path: /x.log, endpoint: "elsewhere:1"}
  otlp/traces: {include: /y, endpoint: "elsewhere:2", tls: {insecure: false}}
  file/logs: {path: 42}
  file/traces: {endpoint: "e:3", path: /kept}
  unknown: {path: /z}
receivers:
  otlpjsonfile/logs: {include: /in/*.log, endpoint: "e:4"}
  otlpjsonfile/traces: {include: [a]}
  zrtraces: {include: ~}
  zrlogs: text
service: {pipelines: {logs: {exporters: [], receivers: []},
                      traces: {exporters: [], receivers: []}}}
)");
    // Both pipelines list nothing, so every component is off. Only the three values set below get
    // through; the unknown id and every other value leave no trace.
    ComponentList expected = defaultCollectorComponents();
    for (auto& component : expected) {
        component.active = false;
    }
    // Within an entry the file value comes first; what precedes a failing
    // step stays applied.
    setComponentEndpoint(expected, "otlp/traces", "elsewhere:2");
    setComponentPath(expected, "file/traces", "/kept");
    setComponentInclude(expected, "otlpjsonfile/logs", "/in/*.log");
    EXPECT_EQ(list, expected);
}

TEST_F(CollectorConfig, LoadErrorsBuildNoList) {
    const struct {
        std::string yaml;
        const char* message;
    } cases[] = {
        {"service: {pipelines: {logs: [}\n", "yaml-cpp: error at line"},
        {std::string(100000, '['), "nesting too deep"},
        {"", "invalid map<K, T> key"},
        {"exporters: {}\n", "invalid map<K, T> key"},
        {"service: {pipelines: {logs: {exporters: [], receivers: []}}}\n", "invalid map<K, T> key"},
        {"service: {pipelines: {logs: {exporters: [], receivers: []}, "
         "traces: {exporters: []}}}\n",
         "invalid map<K, T> key"},
        {"service: {pipelines: {logs: {exporters: [zrlogs, nope], receivers: []}, "
         "traces: {exporters: [], receivers: []}}}\n",
         "component not found"},
        {"service: {pipelines: {logs: {exporters: file/logs, receivers: []}, "
         "traces: {exporters: [], receivers: []}}}\n",
         "bad conversion"},
    };
    // Every case makes loading throw, so no partial list reaches the caller. A document missing a
    // pipeline key fails on that key, and a scalar where a sequence belongs fails to convert.
    for (const auto& c : cases) {
        const std::string message = errorOf([&] { loadText(c.yaml); });
        EXPECT_NE(message.find(c.message), std::string::npos) << c.yaml << " gave " << message;
    }
}

TEST_F(CollectorConfig, InvalidTraitsAreRefused) {
    ComponentList list = defaultCollectorComponents();
    // Index 3 gets trait 7, which is outside 1..4, and building the YAML must fail instead of
    // producing text.
    list[3].trait = static_cast<ComponentTrait>(7);
    EXPECT_EQ(errorOf([&] { buildCollectorYaml(list); }), "invalid component trait");
    // Trait 0 is also outside 1..4. The trait message, not a missing-key error, shows that the
    // trait is checked before any key of the empty document is looked up.
    EXPECT_EQ(errorOf([&] {
                  applyActiveComponents(list, YAML::Load("{}"), static_cast<ComponentTrait>(0));
              }),
              "unknown trait for applying active components");
}
