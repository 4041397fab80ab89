// The calibration description: a Brown-Conrady lens and a pinhole camera.
// The JSON library's own errors pass through unchanged; callers see their
// texts.
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "undist_filter.h"
#include "zrbBase/exception.h"

namespace Zrb::Core2D {
namespace {

using nlohmann::json;

const json& nullValue() {
    static const json value;
    return value;
}

// A member of an object, or null when it is missing. A null container counts
// as an empty object; any other non-object is the library's type error 305.
const json& member(const json& container, const char* name) {
    if (container.is_null()) {
        return nullValue();
    }
    if (!container.is_object()) {
        return std::as_const(container)[name];  // throws type error 305
    }
    const auto it = container.find(name);
    return it == container.end() ? nullValue() : *it;
}

const json& requiredRootMember(const json& root, const char* name) {
    const auto it = root.find(name);
    if (it == root.end()) {
        throw zrbBase::runtime_error(std::string("Calibration description has no \"") + name +
                                     "\" member");
    }
    return *it;
}

[[noreturn]] void throwWrongType(const char* expected, const json& value) {
    throw json::type_error::create(
        302, std::string("type must be ") + expected + ", but is " + value.type_name(), nullptr);
}

double numberOf(const json& value) {
    if (!value.is_number()) {
        throwWrongType("number", value);
    }
    return value.get<double>();
}

const json& arrayOf(const json& value) {
    if (!value.is_array()) {
        throwWrongType("array", value);
    }
    return value;
}

}  // namespace

void UndistFilter::parseCalibration(const char* text) {
    if (text == nullptr) {
        throw zrbBase::argument_null("No calibration description given");
    }
    const json root = json::parse(text);
    if (!root.is_object()) {
        std::as_const(root)["Lens"];  // throws type error 305 naming the root's type
    }

    const json& lens = requiredRootMember(root, "Lens");
    if (member(lens, "Model").get<std::string>() != "BrownConrady") {
        throw zrbBase::runtime_error("Unsupported lens model");
    }
    const json& params = member(lens, "Params");
    if (!(params.is_object() || params.is_array()) || params.size() != 5) {
        throw zrbBase::runtime_error("Unexpected number of distortion parameters");
    }
    distortion_.assign(5, 0.0);
    const char* const names[] = {"k1", "k2", "k3", "p1", "p2"};
    for (std::size_t i = 0; i < 5; ++i) {
        distortion_[i] = numberOf(member(params, names[i]));
    }

    const json& camera = requiredRootMember(root, "Camera");
    if (member(camera, "Model").get<std::string>() != "Pinhole") {
        throw zrbBase::runtime_error("Unsupported camera model");
    }
    const json& rows = arrayOf(member(member(camera, "Params"), "Cameramatrix"));
    std::vector<std::vector<double>> matrix;
    matrix.reserve(rows.size());
    for (const json& row : rows) {
        std::vector<double>& entries = matrix.emplace_back();
        for (const json& entry : arrayOf(row)) {
            entries.push_back(numberOf(entry));
        }
    }
    cameraMatrix_ = std::move(matrix);
    // Rows of three only: the filters read entries by row and column.
    bool threeByThree = cameraMatrix_.size() == 3;
    for (const auto& row : cameraMatrix_) {
        threeByThree = threeByThree && row.size() == 3;
    }
    if (!threeByThree) {
        throw zrbBase::runtime_error("Unsupported camera matrix format");
    }
}

}  // namespace Zrb::Core2D
