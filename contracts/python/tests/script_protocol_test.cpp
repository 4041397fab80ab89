// A vision script driven through the entries the way the script lab drives
// it: the script opens the mock camera, the host acquires from the stream it
// hands back and passes each image to the script's process.
#include <array>
#include <filesystem>
#include <string>

#include "ZRCDriver.h"
#include "ZRCImg.h"
#include "python_fixture.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace Contracts::Python::Test;

namespace {

// A copy of the tests' workspace (the mock camera's description, one 4 x 3
// image and the vision script), made the current folder: the mock camera
// reads both from there.
class Workspace {
public:
    // Copies the tests' workspace into the scratch folder, after current_ has already made that
    // folder the working directory.
    Workspace() {
        fs::copy(fs::path(ZR_TEST_DIR) / "workspace", folder_.path(), fs::copy_options::recursive);
    }
    const fs::path& folder() const { return folder_.path(); }

private:
    TestSupport::ScratchFolder folder_{"zrb workspace"};
    // Declared after folder_, so the folder exists before it becomes current. It is also destroyed
    // first, so the working directory is restored before the folder is removed.
    TestSupport::CurrentFolder current_{folder_.path()};
};

}  // namespace

class ScriptProtocol : public PythonTest {
protected:
    Handle attribute(void* object, const char16_t* name) {
        Handle value;
        EXPECT_EQ(py->getAttributeW(object, name, value.out()), 0) << readRecordedError().text;
        return value;
    }

    // Reads a kit handle of the given code; the caller owns the reference.
    Handle kitHandle(void* object, int32_t requested, int32_t expectedActual) {
        // The type is read and written: the requested code goes in, and the object's actual code
        // comes back. The size of 8 bytes is the pointer written out. The returned Handle takes
        // over the reference.
        int32_t type = requested;
        void* handle = nullptr;
        size_t size = sizeof handle;
        EXPECT_EQ(py->toBuffer(object, &type, &handle, &size), 0) << readRecordedError().text;
        EXPECT_EQ(type, expectedActual);
        EXPECT_EQ(size, 8u);
        return Handle(handle);
    }

    template <size_t N>
    std::array<double, N> doubles(void* object, int32_t type) {
        std::array<double, N> values{};
        size_t size = sizeof values;
        EXPECT_EQ(py->toBuffer(object, &type, values.data(), &size), 0) << readRecordedError().text;
        return values;
    }

    size_t count(void* object) {
        size_t value = 0;
        EXPECT_EQ(py->elementCount(object, &value), 0) << readRecordedError().text;
        return value;
    }

    Handle element(void* container, size_t index) {
        Handle value;
        EXPECT_EQ(py->elementGet(container, index, value.out()), 0) << readRecordedError().text;
        return value;
    }
};

TEST_F(ScriptProtocol, ScriptOpensTheMockCameraAndProcessesAcquiredImages) {
    Workspace workspace;
    // The count is taken before the inner block, so that once every Handle in the block is
    // released, any kit object Python still holds shows up as a difference.
    const size_t handlesBefore = ZRBLiveHandleCount();
    {
        // Putting the workspace folder on sys.path lets the import below find zrb_vision_probe.
        ASSERT_EQ(py->sysPathAppendW(context.get(), workspace.folder().u16string().c_str()), 0);
        Handle module;
        ASSERT_EQ(py->importW(context.get(), u"zrb_vision_probe", module.out()), 0)
            << readRecordedError().text;
        Handle scriptClass = attribute(module.get(), u"ZrbVisionScript");
        Handle demo = attribute(scriptClass.get(), u"demo");
        EXPECT_FALSE(readBool(demo.get()));
        // Calling the class with no arguments creates the script instance.
        Handle instance = call(scriptClass.get());
        Handle openDevice = attribute(instance.get(), u"open_device");
        Handle openStream = attribute(instance.get(), u"open_stream");
        Handle process = attribute(instance.get(), u"process");

        // The host keeps the device through its handle alone.
        Handle device = kitHandle(call(openDevice.get()).get(), ZRPY_TYPE_DEVICE, ZRPY_TYPE_DEVICE);
        ASSERT_NE(device.get(), nullptr);
        EXPECT_EQ(ZRCDriverStreamCount(device.get()), 1);

        Handle deviceObject;
        void* deviceHandle = device.get();
        // The raw handle is wrapped by passing its address and a size of 8 bytes.
        ASSERT_EQ(py->createObj(context.get(), ZRPY_TYPE_DEVICE, &deviceHandle, sizeof deviceHandle,
                                deviceObject.out()),
                  0)
            << readRecordedError().text;
        Handle streamArguments = tuple({deviceObject.get()});
        Handle stream = kitHandle(call(openStream.get(), streamArguments.get()).get(),
                                  ZRPY_TYPE_STREAM, ZRPY_TYPE_STREAM);
        ASSERT_NE(stream.get(), nullptr);
        // The stream handed back into Python is the same kit object.
        Handle streamObject;
        void* streamHandle = stream.get();
        ASSERT_EQ(py->createObj(context.get(), ZRPY_TYPE_STREAM, &streamHandle, sizeof streamHandle,
                                streamObject.out()),
                  0)
            << readRecordedError().text;
        // Asking with 0 as the requested code still reports STREAM as the actual type and gives
        // back the same handle.
        EXPECT_EQ(kitHandle(streamObject.get(), 0, ZRPY_TYPE_STREAM).get(), stream.get());

        // Acquisition must be running before StreamWait can hand out composites.
        ASSERT_EQ(ZRCDriverAcquisitionStart(stream.get()), 0);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            Handle composite;
            ASSERT_EQ(ZRCDriverStreamWait(stream.get(), 5000, composite.out()), ZRCDRIVER_WAIT_OK);
            void* compositeHandle = composite.get();
            Handle imageObject;
            ASSERT_EQ(py->createObj(context.get(), ZRPY_TYPE_STREAMIMAGE, &compositeHandle,
                                    sizeof compositeHandle, imageObject.out()),
                      0)
                << readRecordedError().text;
            Handle processArguments = tuple({imageObject.get()});
            Handle result = call(process.get(), processArguments.get());
            // The process method returns two elements: the output image and a list of drawn items.
            ASSERT_EQ(count(result.get()), 2u);

            Handle output =
                kitHandle(element(result.get(), 0).get(), ZRPY_TYPE_IMAGE, ZRPY_TYPE_STREAMIMAGE);
            EXPECT_EQ(output.get(), composite.get());
            EXPECT_EQ(ZRCImgWidth(output.get()), 4);

            Handle items = element(result.get(), 1);
            ASSERT_EQ(count(items.get()), 2u);
            // The label-only item is (point, text). The boxed item has three elements, with its
            // rectangle at index 2 read as four doubles.
            Handle labelOnly = element(items.get(), 0);
            ASSERT_EQ(count(labelOnly.get()), 2u);
            EXPECT_EQ(readText(element(labelOnly.get(), 1).get()), u"max 120");
            EXPECT_EQ((doubles<2>(element(labelOnly.get(), 0).get(), ZRPY_TYPE_POINT)),
                      (std::array<double, 2>{1, 2}));
            Handle boxed = element(items.get(), 1);
            ASSERT_EQ(count(boxed.get()), 3u);
            EXPECT_EQ((doubles<4>(element(boxed.get(), 2).get(), ZRPY_TYPE_RECTLT)),
                      (std::array<double, 4>{0, 0, 2, 2}));
        }
        // Acquisition is stopped inside the block, so that every stream and composite Handle is
        // released before the count is compared.
        ASSERT_EQ(ZRCDriverAcquisitionStop(stream.get()), 0);
    }
    // Every handle released: Python holds no kit object any more.
    EXPECT_EQ(ZRBLiveHandleCount(), handlesBefore);
}

TEST_F(ScriptProtocol, KitHandlesOfTheWrongKindAreRefused) {
    Workspace workspace;
    void* image = nullptr;
    // A plain 2 x 2 single-channel image is wrapped as a device and then as a stream. Both are
    // refused with invalid_argument and a TypeError in the recorded text.
    ASSERT_EQ(ZRCImgCreate(2, 2, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, &image), 0);
    Handle owned(image);
    for (const int32_t code : {ZRPY_TYPE_DEVICE, ZRPY_TYPE_STREAM}) {
        SCOPED_TRACE(code);
        Handle object;
        EXPECT_EQ(py->createObj(context.get(), code, &image, sizeof image, object.out()),
                  codes::invalid_argument);
        EXPECT_NE(readRecordedError().text.find("TypeError: the kit handle is not a"),
                  std::string::npos)
            << readRecordedError().text;
    }
    // A device object is no stream and no image.
    Handle device = eval(
        "__import__('zrb').DeviceFactory.open(__import__('zrb').DeviceFactory.discover_from_root("
        "__import__('zrb').DiscoverFlags.IncludeMockTL)[0].access_token)");
    for (const int32_t code : {ZRPY_TYPE_STREAM, ZRPY_TYPE_IMAGE}) {
        int32_t type = code;
        size_t size = 8;
        void* handle = nullptr;
        EXPECT_EQ(py->toBuffer(device.get(), &type, &handle, &size), codes::invalid_argument);
        EXPECT_EQ(handle, nullptr);
    }
}
