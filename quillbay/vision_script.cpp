/*
 * Runs a workspace's Python vision script: Load imports the file, creates one instance of its
 * ZrbVisionScript class, reads demo from the class and keeps the instance's open_device,
 * open_stream and process methods. OpenDevice and OpenStream call the first two and take over the
 * device and stream handles they return, and Process wraps an image, calls process and turns the
 * (image, items) pair it returns into a ProcessOutput. Every method runs inside Attempt, so a
 * thrown exception becomes the error of the returned Outcome, and all scripts share one Python
 * context kept for the whole process. Load must succeed before the other methods, which otherwise
 * fail with "no script loaded".
 */
#include "quillbay/vision_script.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "python_calls.h"
#include "workspace_import.h"
#include "zrb/driver/genicam_device.h"
#include "zrb/driver/multi_part_image.h"
#include "zrb/kit_error.h"
#include "zrbBase/utf8.h"

namespace Quillbay {

namespace {

using Zrb::KitHandle;
using Zrb::PyScript::Context;
using Zrb::PyScript::Object;

void Check(int32_t status) {
    Zrb::CheckKit(status);
}

// One context per process, shared by every script; it lives until the
// process ends.
std::shared_ptr<const Context> SharedContext(const ScriptCalls& calls) {
    // Static so every script and thread sees one context, created once under the mutex; only the
    // calls of the first caller create it, later callers get the existing context whatever calls
    // they hold.
    static std::mutex mutex;
    static std::shared_ptr<const Context> context;
    std::lock_guard lock(mutex);
    if (!context) {
        // The version createOrGetContext fills in is not kept.
        PythonVersion version{};
        KitHandle handle;
        Check(calls.createOrGetContext(&version, handle.out()));
        context = std::make_shared<const Context>(std::move(handle));
    }
    return context;
}

// What process returned as its image: the given image itself when the
// script handed it back, else a new one over the returned handle.
std::shared_ptr<Zrb::Image> OutputImage(KitValue value, const std::shared_ptr<Zrb::Image>& input) {
    // The type is checked before the handle, so a non-image answer fails with "invalid image" even
    // when it carries a handle.
    if (!IsImageType(value.type)) {
        throw std::runtime_error("invalid image");
    }
    Zrb::RequireHandle(value.handle.get());
    // A script that returns its argument gives back the handle it was called with; returning input
    // itself keeps the caller's object, so output.image == image holds.
    if (value.handle.get() == input->Handle()) {
        return input;
    }
    // A stream image becomes a MultiPartImage again, any other image type a plain Zrb::Image;
    // either way the new object takes over the returned reference.
    if (value.type == ZRPY_TYPE_STREAMIMAGE) {
        return Zrb::Driver::MultiPartImage::Adopt(std::move(value.handle));
    }
    return Zrb::Image::Adopt(std::move(value.handle));
}

// (position, label) or (position, label, bounding box).
ResultItem ReadItem(const PythonCalls& py, const Object& element) {
    ResultItem item;
    // A failure while reading any element throws, so Process fails as a whole and no partial list
    // is returned.
    const std::size_t entries = py.Count(element);
    if (entries != 2 && entries != 3) {
        throw std::runtime_error("unsupported number of result elements");
    }
    // Two entries leave boundingBox at ResultItem's default, which the tests expect to be {0, 0,
    // 0, 0}.
    if (entries == 3) {
        const auto box = py.ReadDoubles<4>(py.Element(element, 2), ZRPY_TYPE_RECTLT);
        item.boundingBox = {box[0], box[1], box[2], box[3]};
    }
    item.label = zrbBase::fromUtf16(py.ReadText(py.Element(element, 1)));
    const auto position = py.ReadDoubles<2>(py.Element(element, 0), ZRPY_TYPE_POINT);
    item.position = {position[0], position[1]};
    return item;
}

std::vector<ResultItem> ReadItems(const PythonCalls& py, const Object& list) {
    const std::size_t count = py.Count(list);
    std::vector<ResultItem> items;
    // A list of zero entries yields an empty vector.
    items.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        items.push_back(ReadItem(py, py.Element(list, index)));
    }
    return items;
}

}  // namespace

VisionScript::VisionScript(const ScriptCalls& calls) : calls_(calls) {}

VisionScript::~VisionScript() = default;

// Every method but Load calls this first, since context_ and the method objects are set only by a
// successful Load.
void VisionScript::RequireLoaded() const {
    if (!IsLoaded()) {
        throw std::logic_error("no script loaded");
    }
}

Outcome<void> VisionScript::Load(const std::filesystem::path& script) {
    return Attempt([&] {
        // Taken first because every later Python call needs it; it is stored in context_ only at
        // the end.
        auto context = SharedContext(calls_);
        const PythonCalls py(calls_, *context);
        // A load before this one that nobody kept was superseded, not failed.
        if (workspace_) {
            // Keeping the previous import records its folder, which the new WorkspaceImport takes
            // off the search path, and stops the old object from undoing its import when
            // workspace_ is replaced.
            workspace_->Keep();
        }
        // If any later step throws, this local's destructor restores the search path and modules,
        // so the previous script goes on running.
        auto workspace = std::make_unique<WorkspaceImport>(py, script);
        py.AppendToSysPath(script.parent_path().u16string());
        // Imports by file stem from the folder just appended, e.g. a file mine.py as module mine;
        // a file that is not there fails here with "No module named".
        Object module = py.Import(script.stem().u16string());

        // hasattr is fetched from the builtins and asked about the class, not the instance, so
        // demo comes from the class body and its absence means false.
        const Object builtins = py.Item(u"__builtins__");
        const Object hasattrName = py.Text(u"hasattr");
        const Object getArguments = py.Tuple({&hasattrName});
        const Object hasattr = py.Call(py.Attribute(builtins, u"get"), &getArguments);
        const Object scriptClass = py.Attribute(module, u"ZrbVisionScript");
        const Object demoName = py.Text(u"demo");
        const Object question = py.Tuple({&scriptClass, &demoName});
        bool demo = false;
        if (py.ReadBool(py.Call(hasattr, &question))) {
            demo = py.ReadBool(py.Attribute(scriptClass, u"demo"));
        }
        // Fetching the three methods now makes a class whose attribute access fails fail the load
        // rather than a later call.
        Object instance = py.Call(scriptClass);
        Object openDevice = py.Attribute(instance, u"open_device");
        Object openStream = py.Attribute(instance, u"open_stream");
        Object process = py.Attribute(instance, u"process");

        // Members are assigned only after every step that can throw, so a failed load leaves the
        // previous script whole.
        context_ = std::move(context);
        module_ = std::make_shared<const Object>(std::move(module));
        instance_ = std::make_shared<const Object>(std::move(instance));
        openDevice_ = std::make_shared<const Object>(std::move(openDevice));
        openStream_ = std::make_shared<const Object>(std::move(openStream));
        process_ = std::make_shared<const Object>(std::move(process));
        demo_ = demo;
        // The old WorkspaceImport is destroyed here after its Keep, so it restores nothing.
        workspace_ = std::move(workspace);
    });
}

void VisionScript::KeepWorkspace() {
    if (workspace_) {
        workspace_->Keep();
    }
}

Outcome<std::shared_ptr<Zrb::Device>> VisionScript::OpenDevice() {
    return Attempt([&] {
        RequireLoaded();
        const PythonCalls py(calls_, *context_);
        // The type is checked although a device was asked for, since the answer can carry another
        // type.
        KitValue device = py.ReadKitValue(py.Call(*openDevice_), ZRPY_TYPE_DEVICE);
        if (device.type != ZRPY_TYPE_DEVICE) {
            throw std::runtime_error("invalid device");
        }
        return Zrb::Driver::GenICamDevice::Create(device.handle.get());
    });
}

Outcome<std::shared_ptr<Zrb::Driver::ImageStream>> VisionScript::OpenStream(
    const std::shared_ptr<Zrb::Device>& device) {
    return Attempt([&] {
        RequireLoaded();
        // A null device fails before any Python call.
        if (!device) {
            throw std::invalid_argument("handle must not be null");
        }
        const PythonCalls py(calls_, *context_);
        // open_stream receives the device wrapped as a device object over the device's own handle.
        const Object deviceObject = py.Wrap(ZRPY_TYPE_DEVICE, device->Handle());
        const Object arguments = py.Tuple({&deviceObject});
        KitValue stream = py.ReadKitValue(py.Call(*openStream_, &arguments), ZRPY_TYPE_STREAM);
        if (stream.type != ZRPY_TYPE_STREAM) {
            throw std::runtime_error("invalid stream");
        }
        return Zrb::Driver::ImageStream::Adopt(std::move(stream.handle));
    });
}

Outcome<ProcessOutput> VisionScript::Process(const std::shared_ptr<Zrb::Image>& image) {
    return Attempt([&] {
        RequireLoaded();
        if (!image) {
            throw std::invalid_argument("handle must not be null");
        }
        const PythonCalls py(calls_, *context_);
        // MultiPartImage objects reach Python with the stream-image type, others with the plain
        // image type; OutputImage makes the same split on the way back.
        const bool composite = dynamic_cast<const Zrb::Driver::MultiPartImage*>(image.get());
        const Object imageObject =
            py.Wrap(composite ? ZRPY_TYPE_STREAMIMAGE : ZRPY_TYPE_IMAGE, image->Handle());
        const Object arguments = py.Tuple({&imageObject});

        // callTime covers only the Python call, not the wrapping before it or the reading after.
        const auto start = std::chrono::steady_clock::now();
        const Object returned = py.Call(*process_, &arguments);
        ProcessOutput output;
        output.callTime = std::chrono::steady_clock::now() - start;

        // The returned value must have exactly two entries, e.g. (image, []); one or three give
        // "wrong number of return values".
        if (py.Count(returned) != 2) {
            throw std::runtime_error("wrong number of return values");
        }
        output.image =
            OutputImage(py.ReadKitValue(py.Element(returned, 0), ZRPY_TYPE_IMAGE), image);
        // The image is converted before the items, so a bad image is reported even when the list
        // is bad too.
        output.items = ReadItems(py, py.Element(returned, 1));
        return output;
    });
}

}  // namespace Quillbay
