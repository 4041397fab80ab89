// The calibration description: every check, its order and its message, seen
// through the creating export as code and recorded text.
#include <gtest/gtest.h>

#include <string>

#include "ZRCore2D.h"
#include "core2d_test_support.h"
#include "undist_filter.h"
#include "zrbBase/recorded_error.h"

namespace Zrb::Core2D::Test {
namespace {

// A valid lens member with all five coefficients. Cases that break only the camera pair it with
// their own camera through withCamera.
const std::string kLens =
    R"("Lens": {"Model": "BrownConrady", "Params": {"k1": -0.2, "k2": 0.05, "k3": 0.01, "p1": 0.001, "p2": -0.0005}})";
// A valid 3x3 pinhole camera member. Cases that break only the lens pair it with their own lens
// through withLens.
const std::string kCamera =
    R"("Camera": {"Model": "Pinhole", "Params": {"Cameramatrix": [[1250, 0, 640], [0, 1250, 512], [0, 0, 1]]}})";

// Builds a whole description with the lens member first, then the valid camera.
std::string withLens(const std::string& lens) {
    return "{" + lens + ", " + kCamera + "}";
}
std::string withCamera(const std::string& camera) {
    return "{" + kLens + ", " + camera + "}";
}
// Puts a Params value into a BrownConrady lens, so that only the coefficients differ from a valid
// description.
std::string withParams(const std::string& params) {
    return withLens(R"("Lens": {"Model": "BrownConrady", "Params": )" + params + "}");
}
// Puts a Cameramatrix value into a Pinhole camera; the two closing braces end Params and Camera.
std::string withMatrix(const std::string& matrix) {
    return withCamera(R"("Camera": {"Model": "Pinhole", "Params": {"Cameramatrix": )" + matrix +
                      "}}");
}

// Both the export's return value and the recorded error code must carry this value for every
// failing description below.
constexpr int32_t kFail = static_cast<int32_t>(0x80000001);
// Prefixes the JSON library puts before its type errors; each case appends the library's own text
// after one of them.
const std::string kTypeError302 = "[json.exception.type_error.302] ";
const std::string kTypeError305 = "[json.exception.type_error.305] ";

// A case with prefixOnly set fixes only the start of the message, as for the syntax error, whose
// remaining text comes from the parser.
struct Case {
    const char* name;
    std::string text;
    std::string message;  // the whole recorded text, or its start when prefixOnly
    bool prefixOnly = false;
};

class CalibrationErrors : public testing::TestWithParam<Case> {};

TEST_P(CalibrationErrors, CreateNoFilterAndRecordTheMessage) {
    const Case& c = GetParam();
    // Each description goes through both creating exports, the image filter for a 64x48 input and
    // the point filter, and both must fail in the same way.
    for (const bool imageFilter : {false, true}) {
        Handle filter;
        int32_t width = -1;
        int32_t height = -1;
        const int32_t result =
            imageFilter ? ZRC2DCreateUndistortionFilter(c.text.c_str(), 64, 48, 0, 1, filter.out(),
                                                        &width, &height)
                        : ZRC2DCreateUndistortionPointFilter(c.text.c_str(), filter.out());
        // The recorded error is read straight after the call, so it is the one this call left.
        const zrbBase::RecordedError error = zrbBase::readRecordedError();
        EXPECT_EQ(result, kFail);
        EXPECT_EQ(error.code, kFail);
        // A failed create leaves the out handle null and leaves the width output at its starting
        // -1.
        EXPECT_EQ(filter.get(), nullptr);
        EXPECT_EQ(width, -1);
        const std::string& text = error.text;
        if (c.prefixOnly) {
            EXPECT_EQ(text.substr(0, c.message.size()), c.message);
        } else {
            EXPECT_EQ(text, c.message);
        }
    }
}

// The cases follow the order of the checks: the root, Lens, its model, then its params, then
// Camera, its model and its matrix. A null Lens passes the member check but fails on reading
// Model. Five keys with k3 missing pass the count check, and the missing key then reads as null.
// LensCheckedBeforeCamera shows the lens model fails first when both models are wrong.
INSTANTIATE_TEST_SUITE_P(
    AllChecks, CalibrationErrors,
    testing::Values(
        Case{"SyntaxError", "{\"Lens\": ", "[json.exception.parse_error.101] ", true},
        Case{"RootNotObject", "[1, 2]",
             kTypeError305 + "cannot use operator[] with a string argument with array"},
        Case{"NoLens", "{" + kCamera + "}", "Calibration description has no \"Lens\" member"},
        Case{"KeysAreCaseSensitive", R"({"lens": {}, )" + kCamera + "}",
             "Calibration description has no \"Lens\" member"},
        Case{"LensNotObject", withLens(R"("Lens": 5)"),
             kTypeError305 + "cannot use operator[] with a string argument with number"},
        Case{"NullLensHasNoModel", withLens(R"("Lens": null)"),
             kTypeError302 + "type must be string, but is null"},
        Case{"LensModelNotString", withLens(R"("Lens": {"Model": 3})"),
             kTypeError302 + "type must be string, but is number"},
        Case{"LensModelLowerCase", withLens(R"("Lens": {"Model": "brownconrady"})"),
             "Unsupported lens model"},
        Case{"LensModelLonger", withLens(R"("Lens": {"Model": "BrownConradyX"})"),
             "Unsupported lens model"},
        Case{"LensCheckedBeforeCamera",
             R"({"Lens": {"Model": "Fisheye"}, "Camera": {"Model": "Ortho"}})",
             "Unsupported lens model"},
        Case{"NoParams", withLens(R"("Lens": {"Model": "BrownConrady"})"),
             "Unexpected number of distortion parameters"},
        Case{"FourParams", withParams(R"({"k1": 0, "k2": 0, "k3": 0, "p1": 0})"),
             "Unexpected number of distortion parameters"},
        Case{"SixParams", withParams(R"({"k1": 0, "k2": 0, "k3": 0, "p1": 0, "p2": 0, "k4": 0})"),
             "Unexpected number of distortion parameters"},
        Case{"ParamsNumber", withParams("5"), "Unexpected number of distortion parameters"},
        Case{"FiveParamsOneMissing", withParams(R"({"k1": 0, "k2": 0, "k4": 0, "p1": 0, "p2": 0})"),
             kTypeError302 + "type must be number, but is null"},
        Case{"ParamsArrayOfFive", withParams("[1, 2, 3, 4, 5]"),
             kTypeError305 + "cannot use operator[] with a string argument with array"},
        Case{"CoefficientString",
             withParams(R"({"k1": "0.1", "k2": 0, "k3": 0, "p1": 0, "p2": 0})"),
             kTypeError302 + "type must be number, but is string"},
        Case{"CoefficientBoolean",
             withParams(R"({"k1": 0, "k2": 0, "k3": 0, "p1": 0, "p2": true})"),
             kTypeError302 + "type must be number, but is boolean"},
        Case{"NoCamera", "{" + kLens + "}", "Calibration description has no \"Camera\" member"},
        Case{"CameraModelWrong", withCamera(R"("Camera": {"Model": "pinhole"})"),
             "Unsupported camera model"},
        Case{"CameraParamsArray", withCamera(R"("Camera": {"Model": "Pinhole", "Params": []})"),
             kTypeError305 + "cannot use operator[] with a string argument with array"},
        Case{"NoCameraParams", withCamera(R"("Camera": {"Model": "Pinhole"})"),
             kTypeError302 + "type must be array, but is null"},
        Case{"FlatMatrix", withMatrix("[1250, 0, 640, 0, 1250, 512, 0, 0, 1]"),
             kTypeError302 + "type must be array, but is number"},
        Case{"MatrixEntryString", withMatrix(R"([[1, 0, 0], [0, "1", 0], [0, 0, 1]])"),
             kTypeError302 + "type must be number, but is string"},
        Case{"TwoByThree", withMatrix("[[1, 0, 0], [0, 1, 0]]"),
             "Unsupported camera matrix format"},
        Case{"RowsFourTwoThree", withMatrix("[[1, 0, 0, 0], [0, 1], [0, 0, 1]]"),
             "Unsupported camera matrix format"},
        Case{"ThreeByFour", withMatrix("[[1, 0, 0, 0], [0, 1, 0, 0], [0, 0, 1, 0]]"),
             "Unsupported camera matrix format"}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Derives from UndistFilter to call parseCalibration and its getters on a plain object; the
// GetInterfaces stub answers nothing.
class ProbeFilter : public UndistFilter {
public:
    ProbeFilter() : UndistFilter(0, 0, false, 1) {}
    int32_t GetInterfaces(ZRB::InterfaceEntry*, std::size_t*) override { return 0; }
};

TEST(Calibration, ReadsCoefficientsInOrderAndTheMatrixAsWritten) {
    ProbeFilter filter;
    // The keys come in reverse order and an extra Version member is present. Even so, distortion
    // holds k1, k2, k3, p1, p2 in that order, and the matrix keeps its 0.5 skew and its 1251 fy.
    filter.parseCalibration(
        R"({"Version": "2", "Camera": {"Model": "Pinhole", "Params": {"Cameramatrix":
               [[1250, 0.5, 640], [0, 1251, 512], [0, 0, 1]]}},
            "Lens": {"Model": "BrownConrady", "Params": {"p2": 5, "p1": 4.5, "k3": 3, "k2": 2, "k1": -1}}})");
    EXPECT_EQ(filter.distortion(), (std::vector<double>{-1, 2, 3, 4.5, 5}));
    EXPECT_EQ(filter.cameraMatrix(),
              (std::vector<std::vector<double>>{{1250, 0.5, 640}, {0, 1251, 512}, {0, 0, 1}}));
}

TEST(Calibration, NullTextIsAnInvalidArgument) {
    Handle filter;
    // A null description is refused with its own code, which differs from kFail.
    EXPECT_EQ(ZRC2DCreateUndistortionPointFilter(nullptr, filter.out()),
              static_cast<int32_t>(0x80000002));
    EXPECT_EQ(filter.get(), nullptr);
}

}  // namespace
}  // namespace Zrb::Core2D::Test
