/*
 * Exercises parsePipelines and loadPipelines on a document shaped like the telemetry tools' output
 * and on a table of broken documents. It then runs the built zrotelcol program to check that bad
 * starts exit with code 1 and an error line. Expected messages are matched as substrings, so each
 * only has to appear somewhere in the error text. The program test needs ZR_APP_DIR to name the
 * folder of the built binary, and a shell for the redirections.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "pipeline_config.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

using Contracts::Collector::loadPipelines;
using Contracts::Collector::parsePipelines;

namespace {

// The shape the telemetry tools write: pipeline lists as plain "[a, b]" text,
// receivers without settings as keys with no value.
const std::string kWritten = R"(exporters:
  file/logs:
    path: /tmp/zrtelemetry/logs_exports.log
  otlp/logs:
    endpoint: localhost:3100
    tls:
      insecure: true
receivers:
  otlpjsonfile/logs:
    include: ./*.log
  zrlogs:
  zrtraces:
service:
  pipelines:
    logs:
      exporters: [file/logs, otlp/logs]
      receivers: [zrlogs]
    traces:
      exporters: []
      receivers: [zrtraces]
  telemetry:
    metrics:
      level: none
)";

// Returns empty text when parsing succeeds. Since find of a non-empty message in empty text gives
// npos, a document that wrongly parses fails its case.
std::string errorOf(const std::string& text) {
    try {
        parsePipelines(text);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "";
}

}  // namespace

// "traces" has "exporters: []", showing an empty list is accepted rather than treated as missing.
TEST(PipelineConfig, ReadsPipelinesInDocumentOrder) {
    const auto pipelines = parsePipelines(kWritten);
    ASSERT_EQ(pipelines.size(), 2U);
    EXPECT_EQ(pipelines[0].name, "logs");
    EXPECT_EQ(pipelines[0].exporters, (std::vector<std::string>{"file/logs", "otlp/logs"}));
    EXPECT_EQ(pipelines[0].receivers, (std::vector<std::string>{"zrlogs"}));
    EXPECT_EQ(pipelines[1].name, "traces");
    EXPECT_TRUE(pipelines[1].exporters.empty());
}

TEST(PipelineConfig, RejectsInconsistentDocuments) {
    struct Case {
        std::string text;
        std::string message;
    };
    // "receivers: [a]" fails even with empty pipeline lists, because the section itself must be a
    // mapping. "receivers: {zrlogs: }" shows a key with a null value still counts as defined.
    const std::vector<Case> cases = {
        {"receivers: [oops", "not valid YAML"},
        {"- a\n- b\n", "the document must be a mapping"},
        {"receivers:\n  zrlogs:\n", "no pipelines"},
        {"service:\n  pipelines: {}\n", "no pipelines"},
        {"receivers: [a]\nservice:\n  pipelines:\n    logs: {receivers: [], exporters: []}\n",
         "\"receivers\" must be a mapping"},
        {"service:\n  pipelines:\n    logs: {receivers: [zrlogs], exporters: []}\n",
         "pipeline \"logs\" references receiver \"zrlogs\" which is not defined under "
         "\"receivers\""},
        {"receivers: {zrlogs: }\nexporters: {}\nservice:\n  pipelines:\n"
         "    logs: {receivers: [zrlogs], exporters: [file/logs]}\n",
         "references exporter \"file/logs\""},
        {"receivers: {zrlogs: }\nservice:\n  pipelines:\n    logs: {receivers: [zrlogs]}\n",
         "pipeline \"logs\" needs a list of exporters"},
        {"service:\n  pipelines:\n    logs: [zrlogs]\n", "pipeline \"logs\" must be a mapping"},
    };
    // errorOf runs a second time only when a check fails, to print the message actually produced.
    for (const auto& c : cases)
        EXPECT_NE(errorOf(c.text).find(c.message), std::string::npos)
            << c.text << "\n gave: " << errorOf(c.text);
}

// The three paths hit, in turn, the empty-path check, the failed open and the folder check.
// Writing kWritten then shows the file route reaches parsePipelines.
TEST(PipelineConfig, ReportsUnreadableFiles) {
    const TestSupport::ScratchFolder dir("collector-test");
    for (const std::string& path :
         {std::string(), (dir / "no-such.yaml").string(), dir.path().string()}) {
        EXPECT_THROW(loadPipelines(path), std::runtime_error) << path;
    }
    const auto file = dir / "written.yaml";
    TestSupport::writeFile(file, kWritten);
    EXPECT_EQ(loadPipelines(file.string()).size(), 2U);
}

TEST(ZrotelcolProgram, BadStartsEndWithAMessageAndExitCodeOne) {
    const TestSupport::ScratchFolder dir("collector-test");
    const auto err = dir / "err.txt";
    const auto invalid = dir / "invalid.yaml";
    TestSupport::writeFile(
        invalid, "service:\n  pipelines:\n    logs: {receivers: [zrlogs], exporters: []}\n");
    struct Case {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"", "missing --config"},
        {"--verbose", "unknown argument \"--verbose\""},
        {"--config ''", "no configuration file given"},
        {"--config " + (dir / "no-such.yaml").string(), "cannot read configuration"},
        {"--config=" + invalid.string(), "references receiver \"zrlogs\""},
    };
    // "--config ''" makes the shell pass an empty argument, which reaches loadPipelines'
    // empty-path check. "--verbose" exercises the unknown-argument branch.
    const std::string program = std::string(ZR_APP_DIR) + "/zrotelcol";
    for (const auto& c : cases) {
        // Standard error goes to err.txt, which is overwritten for each case; standard input comes
        // from /dev/null. std::system returns a wait status, which WIFEXITED and WEXITSTATUS
        // decode.
        const int status = std::system(
            (program + " " + c.arguments + " 2>" + err.string() + " </dev/null").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << c.arguments;
        const std::string text = TestSupport::readFile(err);
        // The tab-delimited level field matches the line shape written by logLine.
        EXPECT_NE(text.find("\terror\t"), std::string::npos) << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.arguments << ": " << text;
    }
}
