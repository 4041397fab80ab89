/*
 * Turns a JSON description into the mock transport layer's device configurations, or falls back to
 * built-in devices when there is no description. parseMockConfig walks the root's Interfaces
 * array, each interface's Devices array and each device's Streams array, handing each level to
 * parseDevice and parseStream. Key lookups ignore case, so "width" matches "Width", while values
 * such as PixelFormat are compared exactly. Every failed check goes through fail, which throws a
 * runtime error whose text begins with the description file's name. discoverMockDevices reads the
 * file from the current folder, and findMockDevice picks one device from those and the legacy
 * device by access token.
 */
#include "mock_config.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ZRCDriver.h"
#include "wide_text.h"
#include "zrbBase/exception.h"

namespace Contracts::Kit {

namespace {

using nlohmann::json;

[[noreturn]] void fail(const std::string& reason) {
    throw zrbBase::runtime_error(std::string(kMockConfigFile) + ": " + reason);
}

// Each char is cast to unsigned char before std::tolower, because passing a negative char value to
// it is undefined.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The member under any of the names, compared without case; null if none.
const json* member(const json& object, std::initializer_list<const char*> names) {
    // Returns the first match in the object's own key order, so with both "Width" and "width"
    // present only one is seen; each alias is lowered again for every key.
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string key = lower(it.key());
        for (const char* name : names) {
            if (key == lower(name)) {
                return &it.value();
            }
        }
    }
    return nullptr;
}

// A number is accepted and rendered by dump, so "ID": 42 yields "42". Booleans, arrays, objects
// and null fail, and the message names the first alias only.
std::string text(const json& object, std::initializer_list<const char*> names,
                 const std::string& fallback, const std::string& where) {
    const json* value = member(object, names);
    if (value == nullptr) {
        return fallback;
    }
    if (value->is_string()) {
        return value->get<std::string>();
    }
    if (value->is_number()) {
        return value->dump();
    }
    // fail is [[noreturn]], so no return is needed after it.
    fail(where + " \"" + *names.begin() + "\" must be a string");
}

// An absent member and a non-array member fail alike, so callers that make the array optional test
// member first, as Streams and Devices do.
const json& array(const json& object, const char* name, const std::string& where) {
    const json* value = member(object, {name});
    if (value == nullptr || !value->is_array()) {
        fail(where + " needs an array \"" + name + "\"");
    }
    return *value;
}

void requireObject(const json& value, const std::string& where) {
    if (!value.is_object()) {
        fail(where + " must be an object");
    }
}

// A float such as 640.0 fails, because only integers count. The accepted range is 1 to
// kMaxImageSide (16384); an absent key returns the fallback unchecked.
int64_t positiveInteger(const json& object, const char* name, int64_t fallback,
                        const std::string& where) {
    const json* value = member(object, {name});
    if (value == nullptr) {
        return fallback;
    }
    if (!value->is_number_integer() || value->get<int64_t>() < 1 ||
        value->get<int64_t>() > kMaxImageSide) {
        fail(where + " \"" + name + "\" must be an integer from 1 to " +
             std::to_string(kMaxImageSide));
    }
    return value->get<int64_t>();
}

// Relative paths are joined to base, and lexically_normal folds "." and ".." without touching the
// disk: base "/data" with "../clips/a.mp4" gives "/clips/a.mp4".
std::filesystem::path absolute(const std::string& path, const std::filesystem::path& base) {
    const std::filesystem::path given(path);
    return (given.is_absolute() ? given : base / given).lexically_normal();
}

// index is the stream's position in the array, so the third stream without an ID becomes
// "Stream2".
StreamConfig parseStream(const json& stream, std::size_t index, const std::filesystem::path& base,
                         const std::string& device) {
    const std::string at = device + " stream";
    requireObject(stream, at);
    StreamConfig config;
    config.id = text(stream, {"ID"}, "Stream" + std::to_string(index), at);
    const std::string folder = text(stream, {"ImageDirectoryPath"}, "", at);
    config.pipeline = text(stream, {"Pipeline"}, "", at);
    const std::string file = text(stream, {"VideoFile"}, "", at);
    // Empty strings count as absent. Two or more non-empty sources fail, while none at all is
    // allowed and leaves the stream with no source.
    if (static_cast<int>(!folder.empty()) + static_cast<int>(!config.pipeline.empty()) +
            static_cast<int>(!file.empty()) >
        1) {
        fail(at + " \"" + config.id +
             "\" takes one of \"ImageDirectoryPath\", \"Pipeline\" and \"VideoFile\"");
    }
    if (!folder.empty()) {
        config.imageDirectory = absolute(folder, base);
    }
    if (!file.empty()) {
        config.videoFile = absolute(file, base);
    }
    // Looping defaults to on only for a video file, and an explicit "Loop" overrides this for any
    // kind of stream.
    config.loop = config.videoFile.has_value();
    if (const json* loop = member(stream, {"Loop"})) {
        if (!loop->is_boolean()) {
            fail(at + " \"" + config.id + "\" \"Loop\" must be true or false");
        }
        config.loop = loop->get<bool>();
    }
    return config;
}

// where names the device only until its ID is read; later messages use the ID. Vendor, size,
// format and rate default to DeviceConfig's own values when their keys are absent.
DeviceConfig parseDevice(const json& device, const std::string& tl, const std::string& iface,
                         const std::filesystem::path& base, const std::string& where) {
    requireObject(device, where);
    DeviceConfig config;
    config.transportLayerId = tl;
    config.interfaceId = iface;
    config.deviceId = text(device, {"ID"}, "", where);
    // Both an absent ID and an empty one are refused.
    if (config.deviceId.empty()) {
        fail(where + " needs an \"ID\"");
    }
    const std::string at = "device \"" + config.deviceId + "\"";
    config.serialNumber = text(device, {"SerialNumber"}, "", at);
    config.userName = text(device, {"UserName", "UserDefinedName"}, "", at);
    config.model = text(device, {"Model", "ModelName"}, "Mock Camera", at);
    config.version = text(device, {"Version"}, "1.0", at);
    config.vendor = text(device, {"Vendor", "VendorName"}, config.vendor, at);
    config.width = positiveInteger(device, "Width", config.width, at);
    config.height = positiveInteger(device, "Height", config.height, at);
    // Presence is recorded apart from the value, and positiveInteger has already rejected any
    // invalid Width or Height.
    config.widthGiven = member(device, {"Width"}) != nullptr;
    config.heightGiven = member(device, {"Height"}) != nullptr;
    const std::string format = text(device, {"PixelFormat"}, "Mono8", at);
    // The format value is case-sensitive, unlike the key, so "mono8" fails.
    if (format != "Mono8" && format != "Mono16" && format != "RGB8") {
        fail(at + " \"PixelFormat\" must be Mono8, Mono16 or RGB8");
    }
    config.pixelFormat = widen(format);
    if (const json* rate = member(device, {"AcquisitionFrameRate"})) {
        // Integers count as numbers here, and 0 is allowed.
        if (!rate->is_number() || rate->get<double>() < 0 || rate->get<double>() > 100000) {
            fail(at + " \"AcquisitionFrameRate\" must be a number from 0 to 100000");
        }
        config.frameRate = rate->get<double>();
    }
    if (const json* legacy = member(device, {"LegacyNodeMap"})) {
        if (!legacy->is_boolean()) {
            fail(at + " \"LegacyNodeMap\" must be true or false");
        }
        config.legacyNodeMap = legacy->get<bool>();
    }
    // Streams may be omitted, but if present it must be an array.
    if (member(device, {"Streams"}) != nullptr) {
        for (const json& stream : array(device, "Streams", at)) {
            config.streams.push_back(parseStream(stream, config.streams.size(), base, at));
        }
    }
    // Every device ends up with at least one stream; an empty or absent list yields "Stream0" with
    // no source.
    if (config.streams.empty()) {
        config.streams.push_back(StreamConfig("Stream0"));
    }
    return config;
}

}  // namespace

// JSON syntax errors are rethrown through fail, so every error carries the same file-name prefix.
// Devices from all interfaces are flattened in order, and duplicate device IDs are not checked
// here.
std::vector<DeviceConfig> parseMockConfig(const std::string& content,
                                          const std::filesystem::path& baseFolder) {
    json root;
    try {
        root = json::parse(content);
    } catch (const json::exception& e) {
        fail(std::string("malformed JSON: ") + e.what());
    }
    requireObject(root, "the description");
    const std::string tl = text(root, {"ID"}, "ZRMockTL.cti", "the description");
    std::vector<DeviceConfig> devices;
    for (const json& iface : array(root, "Interfaces", "the description")) {
        requireObject(iface, "an interface");
        const std::string ifaceId = text(iface, {"ID"}, "", "an interface");
        if (ifaceId.empty()) {
            fail("an interface needs an \"ID\"");
        }
        const std::string where = "interface \"" + ifaceId + "\"";
        if (member(iface, {"Devices"}) == nullptr) {
            // An interface without Devices still needs an ID but contributes no devices.
            continue;
        }
        for (const json& device : array(iface, "Devices", where)) {
            devices.push_back(parseDevice(device, tl, ifaceId, baseFolder, "a device"));
        }
    }
    return devices;
}

// The current folder is read on every call, so a change of folder or file between calls changes
// the result. A missing file, or one whose existence cannot be determined because exists reports
// false on error, yields the default device alone.
std::vector<DeviceConfig> discoverMockDevices() {
    const std::filesystem::path folder = std::filesystem::current_path();
    const std::filesystem::path file = folder / kMockConfigFile;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return {defaultMockDevice()};
    }
    std::ifstream in(file, std::ios::binary);
    // A folder of that name, or a file that cannot be opened, fails instead of falling back.
    if (!std::filesystem::is_regular_file(file, error) || !in.is_open()) {
        fail("cannot read " + file.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) {
        fail("cannot read " + file.string());
    }
    return parseMockConfig(content.str(), folder);
}

// Fields not set here keep DeviceConfig's defaults: 640 by 480, Mono8, 30 fps and vendor "ZR
// Mock".
DeviceConfig defaultMockDevice() {
    DeviceConfig config;
    config.transportLayerId = "ZRMockTL.cti";
    config.interfaceId = "Default";
    config.deviceId = "MockDevice0";
    config.serialNumber = "00000";
    config.userName = "MockDevice";
    config.model = "Mock Camera (Default)";
    config.version = "1.0";
    config.streams.push_back(StreamConfig("Stream0"));
    return config;
}

DeviceConfig legacyMockDevice() {
    DeviceConfig config = defaultMockDevice();
    config.interfaceId = "Legacy";
    config.deviceId = "LegacyDevice0";
    config.model = "Mock Camera (Legacy)";
    config.legacyNodeMap = true;
    return config;
}

// The legacy device is compared first and never comes from the file, so it is found whatever the
// description lists and wins any token clash. Each other lookup reads the description again.
DeviceConfig findMockDevice(const std::string& accessToken) {
    const DeviceConfig legacy = legacyMockDevice();
    if (accessToken == legacy.accessToken()) {
        return legacy;
    }
    for (auto& device : discoverMockDevices()) {
        if (device.accessToken() == accessToken) {
            return device;
        }
    }
    throw zrbBase::invalid_argument("no device for access token \"" + accessToken + "\"");
}

}  // namespace Contracts::Kit
