// The user's Python vision script: a module defining class ZrbVisionScript
// with open_device(), open_stream(device) and process(image), and optionally
// the class attribute demo. Everything goes through the exports of
// ZRPyScript; kit objects cross as typed handles.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "quillbay/outcome.h"
#include "quillbay/python_object.h"
#include "quillbay/result_item.h"
#include "quillbay/script_calls.h"
#include "zrb/device.h"
#include "zrb/driver/image_stream.h"
#include "zrb/image.h"

namespace Quillbay {

class WorkspaceImport;

struct ProcessOutput {
    std::shared_ptr<Zrb::Image> image;
    std::vector<ResultItem> items;
    std::chrono::nanoseconds callTime{0};  // of the Python call alone
};

class VisionScript {
public:
    explicit VisionScript(const ScriptCalls& calls = {});
    VisionScript(const VisionScript&) = delete;
    VisionScript& operator=(const VisionScript&) = delete;
    ~VisionScript();

    // Imports the script (its folder joins Python's module search path; the
    // module name is the file name without extension), reads the class's
    // demo flag and makes one instance. The script runs as the file is now,
    // whatever this process loaded before; earlier workspaces leave the
    // search path. On failure the previous script stays loaded as it was.
    Outcome<void> Load(const std::filesystem::path& script);
    // The search path and the modules a load left are kept once this is
    // called; otherwise they go back to the previous script's when this
    // object goes (a device or stream that would not open).
    void KeepWorkspace();

    Outcome<std::shared_ptr<Zrb::Device>> OpenDevice();
    Outcome<std::shared_ptr<Zrb::Driver::ImageStream>> OpenStream(
        const std::shared_ptr<Zrb::Device>& device);
    // The image the script returns and its items, in the script's order.
    // Not to be called from two threads at once.
    Outcome<ProcessOutput> Process(const std::shared_ptr<Zrb::Image>& image);

    bool IsLoaded() const noexcept { return static_cast<bool>(instance_); }
    bool IsDemo() const noexcept { return demo_; }

private:
    using ObjectRef = std::shared_ptr<const Zrb::PyScript::Object>;

    void RequireLoaded() const;

    ScriptCalls calls_;
    std::shared_ptr<const Zrb::PyScript::Context> context_;
    ObjectRef module_;
    ObjectRef instance_;
    ObjectRef openDevice_;
    ObjectRef openStream_;
    ObjectRef process_;
    bool demo_ = false;
    std::unique_ptr<WorkspaceImport> workspace_;
};

}  // namespace Quillbay
