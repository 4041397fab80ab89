// The extension module's entries driven from C++ as ZRPyScript drives them,
// once per installed Python (ZRB_TEST_PYTHON).
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ZRCImg.h"
#include "python_fixture.h"
#include "test_support/files.h"
#include "test_support/scratch_folder.h"

namespace fs = std::filesystem;
using namespace Contracts::Python::Test;

namespace {

constexpr const char* kProbeModule = R"(
VALUE = 'forty-one'

def join(a, b):
    return a + '+' + b

def nothing():
    return 'no arguments'

def fail(text):
    raise ValueError(text)

class Script:
    demo = True
    def __init__(self):
        self.name = 'script'
)";

// A module in a folder whose name is not ASCII, for the import tests.
class ProbeModule {
public:
    ProbeModule() { TestSupport::writeFile(folder_ / "zrb_probe.py", kProbeModule); }
    const fs::path& folder() const { return folder_.path(); }

private:
    // The scratch folder lives as long as the probe object, which probeFolder keeps for the whole
    // process.
    TestSupport::ScratchFolder folder_{"zrb probe \xC3\xBC"};
};

// One folder for the whole process: a module once imported keeps the path
// it was first found at.
const fs::path& probeFolder() {
    // A function-local static is built on first use and kept until the process ends, so every test
    // sees the same path.
    static const ProbeModule probe;
    return probe.folder();
}

}  // namespace

// Runs first when all cases share one process: nothing may need a context
// before one exists.
class PythonBeforeContext : public PythonTest {
protected:
    // Replaces the fixture's usual set-up with loadOnly, so the test body starts without a context
    // and makes one itself at the end.
    void SetUp() override { loadOnly(); }
};

TEST_F(PythonBeforeContext, RefusesCallsAndWrongVersionsUntilAContextExists) {
    Handle object;
    // The missing interpreter is reported before the null-context argument check is reached; with
    // a context present, the same call gives invalid_argument.
    EXPECT_EQ(py->eval(nullptr, "1", nullptr, object.out()), codes::invalid_state);
    EXPECT_NE(readRecordedError().text.find("no Python context"), std::string::npos);

    // 3.7 is below the 3.8 stable ABI that python_api.h builds against.
    PythonVersion tooOld{3, 7, 0};
    EXPECT_EQ(py->createOrGetContext(runtime.executable.c_str(), "", "", &tooOld, context.out()),
              codes::invalid_argument);
    EXPECT_EQ(readRecordedError().text, "unsupported python version");
    // The next minor version after the installed runtime, which its executable cannot be.
    PythonVersion other{3, runtime.version.minor + 1, 0};
    EXPECT_EQ(py->createOrGetContext(runtime.executable.c_str(), "", "", &other, context.out()),
              codes::invalid_argument);
    EXPECT_NE(readRecordedError().text.find("is not the requested Python"), std::string::npos);
    EXPECT_EQ(context.get(), nullptr);
    // A base prefix without a standard library would end the process in the
    // runtime's start-up.
    EXPECT_EQ(py->createOrGetContext(runtime.executable.c_str(), "/nonexistent/python", "",
                                     &runtime.version, context.out()),
              codes::invalid_argument);
    EXPECT_EQ(readRecordedError().text,
              "no Python standard library below the base prefix /nonexistent/python");

    // A valid request still succeeds after all the refused ones.
    ASSERT_EQ(createContext(context), 0) << readRecordedError().text;
}

TEST_F(PythonTest, ContextIsMadeOnceAndMakesThePackageImportable) {
    Handle again;
    // A second request gives back the same handle, not a new context.
    ASSERT_EQ(createContext(again), 0);
    EXPECT_EQ(again.get(), context.get());

    const std::string expected =
        std::to_string(runtime.version.major) + "." + std::to_string(runtime.version.minor);
    // Asking the interpreter itself shows which runtime was really loaded.
    Handle version = eval("'%d.%d' % __import__('sys').version_info[:2]");
    EXPECT_EQ(readText(version.get()), std::u16string(expected.begin(), expected.end()));

    Handle executable = eval("__import__('sys').executable");
    EXPECT_EQ(readText(executable.get()),
              std::u16string(runtime.executable.begin(), runtime.executable.end()));

    // canonical resolves links and relative parts, so the text can be compared exactly with the
    // folder Python reports for the imported package.
    const std::string packageFolder =
        fs::canonical(fs::path(ZR_APP_DIR) / "Lib" / "Python" / "zrb").string();
    Handle imported = eval("__import__('os').path.dirname(__import__('zrb').__file__)");
    EXPECT_EQ(readText(imported.get()), std::u16string(packageFolder.begin(), packageFolder.end()));
}

TEST_F(PythonTest, ImportsFromAnAppendedFolderAndCallsWithAndWithoutArguments) {
    const std::u16string folder = probeFolder().u16string();
    // Both the wide and the narrow entry are covered by appending the same folder through each.
    ASSERT_EQ(py->sysPathAppendW(context.get(), folder.c_str()), 0) << readRecordedError().text;
    // A second append of the same folder leaves sys.path as it was.
    ASSERT_EQ(py->sysPathAppend(context.get(), probeFolder().c_str()), 0);
    // Counting the entries that contain the folder's name shows that the duplicate append was
    // ignored.
    Handle count = eval("str(len([p for p in __import__('sys').path if 'zrb probe' in p]))");
    EXPECT_EQ(readText(count.get()), u"1");

    Handle module;
    ASSERT_EQ(py->importW(context.get(), u"zrb_probe", module.out()), 0)
        << readRecordedError().text;
    Handle sameModule;
    ASSERT_EQ(py->import(context.get(), "zrb_probe", sameModule.out()), 0);

    Handle value;
    ASSERT_EQ(py->getAttributeW(module.get(), u"VALUE", value.out()), 0);
    EXPECT_EQ(readText(value.get()), u"forty-one");

    Handle join;
    ASSERT_EQ(py->getAttribute(sameModule.get(), "join", join.out()), 0);
    // Uses characters beyond ASCII, including one beyond U+FFFF that takes a surrogate pair in
    // UTF-16, to check the text round trip in both directions.
    Handle left = text(u"\u00C4\u20AC");
    Handle right = text(u"\U0001F600");
    Handle arguments = tuple({left.get(), right.get()});
    EXPECT_EQ(readText(call(join.get(), arguments.get()).get()), u"\u00C4\u20AC+\U0001F600");

    Handle nothing;
    ASSERT_EQ(py->getAttribute(module.get(), "nothing", nothing.out()), 0);
    EXPECT_EQ(readText(call(nothing.get()).get()), u"no arguments");

    // A dotted name gives the innermost module.
    Handle path;
    ASSERT_EQ(py->import(context.get(), "os.path", path.out()), 0);
    Handle name;
    ASSERT_EQ(py->getAttribute(path.get(), "__name__", name.out()), 0);
    // Checks only that the name is not os, since the leaf module's __name__ depends on the
    // platform.
    EXPECT_NE(readText(name.get()), u"os");
}

TEST_F(PythonTest, EvaluatesStatementsAndExpressionsInTheContextOrGivenLocals) {
    // exec runs in the context's globals, so answer and twice stay defined for the next eval.
    exec("answer = 6 * 7\ndef twice(x):\n    return x * 2\n");
    EXPECT_EQ(readText(eval("str(twice(answer))").get()), u"84");

    Handle result;
    // A null locals argument evaluates in the context's globals alone.
    ASSERT_EQ(py->evalW(context.get(), u"'\u00FC' * 3", nullptr, result.out()), 0);
    EXPECT_EQ(readText(result.get()), u"\u00FC\u00FC\u00FC");

    Handle locals = eval("{'answer': 'local'}");
    // The given locals are searched before the globals, so answer reads 'local'.
    ASSERT_EQ(py->eval(context.get(), "answer", locals.get(), result.out()), 0);
    EXPECT_EQ(readText(result.get()), u"local");
    // A statement with given locals binds its names there and leaves the globals unchanged; a null
    // out-pointer is accepted.
    ASSERT_EQ(py->eval(context.get(), "shadow = 1", locals.get(), nullptr), 0);
    EXPECT_TRUE(readBool(eval("'shadow' not in globals()").get()));
}

// The way the script lab finds hasattr and reads a class's demo flag.
TEST_F(PythonTest, GetsContextItemsAndFallsBackToBuiltins) {
    ASSERT_EQ(py->sysPathAppend(context.get(), probeFolder().c_str()), 0);
    Handle module;
    ASSERT_EQ(py->import(context.get(), "zrb_probe", module.out()), 0);

    Handle builtins;
    // The test relies on __builtins__ being a dict here, since get is looked up on it below.
    ASSERT_EQ(py->getItemW(context.get(), u"__builtins__", builtins.out()), 0)
        << readRecordedError().text;
    Handle get;
    ASSERT_EQ(py->getAttribute(builtins.get(), "get", get.out()), 0) << readRecordedError().text;
    Handle name = text(u"hasattr");
    Handle hasattrArguments = tuple({name.get()});
    Handle hasattr = call(get.get(), hasattrArguments.get());

    Handle scriptClass;
    ASSERT_EQ(py->getAttributeW(module.get(), u"Script", scriptClass.out()), 0);
    Handle demo = text(u"demo");
    Handle question = tuple({scriptClass.get(), demo.get()});
    EXPECT_TRUE(readBool(call(hasattr.get(), question.get()).get()));
    Handle missing = text(u"missing");
    Handle otherQuestion = tuple({scriptClass.get(), missing.get()});
    EXPECT_FALSE(readBool(call(hasattr.get(), otherQuestion.get()).get()));

    Handle instance = call(scriptClass.get());
    Handle instanceName;
    ASSERT_EQ(py->getAttribute(instance.get(), "name", instanceName.out()), 0);
    EXPECT_EQ(readText(instanceName.get()), u"script");

    exec("context_value = 'mine'");
    Handle item;
    ASSERT_EQ(py->getItem(context.get(), "context_value", item.out()), 0);
    EXPECT_EQ(readText(item.get()), u"mine");
    // len is not in the globals, so it is found through the builtins.
    ASSERT_EQ(py->getItem(context.get(), "len", item.out()), 0);
    // A name in neither the globals nor the builtins gives out_of_range with a text of its own.
    EXPECT_EQ(py->getItem(context.get(), "no_such_name", item.out()), codes::out_of_range);
    EXPECT_EQ(readRecordedError().text, "name 'no_such_name' is not defined in the context");
}

struct Conversion {
    const char* name;
    int32_t type;
    std::vector<unsigned char> bytes;  // what CreateObj takes and ObjToBuffer gives back
};

// Raw bytes of any value, used as the expected buffer contents.
std::vector<unsigned char> bytesOf(const void* data, size_t size) {
    const auto* begin = static_cast<const unsigned char*>(data);
    return {begin, begin + size};
}

template <size_t N>
std::vector<unsigned char> doubles(const std::array<double, N>& values) {
    return bytesOf(values.data(), sizeof values);
}

std::vector<unsigned char> wide(const std::u16string& text) {
    // Includes the terminating zero, as toBuffer writes one; u"text" would give 5 units, 10 bytes.
    return bytesOf(text.c_str(), (text.size() + 1) * sizeof(char16_t));
}

TEST_F(PythonTest, ConvertsValueTypesBothWays) {
    const std::vector<Conversion> cases = {
        {"true", ZRPY_TYPE_BOOL, {1}},
        {"false", ZRPY_TYPE_BOOL, {0}},
        {"text", ZRPY_TYPE_WSTRING, wide(u"Gr\u00FC\u00DFe \U0001F600")},
        {"empty text", ZRPY_TYPE_WSTRING, wide(u"")},
        {"point", ZRPY_TYPE_POINT, doubles<2>({1.5, -2.25})},
        {"rectangle", ZRPY_TYPE_RECTLT, doubles<4>({1, 2, 30.5, 40})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Handle object;
        ASSERT_EQ(
            py->createObj(context.get(), c.type, c.bytes.data(), c.bytes.size(), object.out()), 0)
            << readRecordedError().text;

        // Both the type's own code and 0, which asks for the derived code, must give the same code
        // and bytes.
        for (const int32_t requested : {c.type, 0}) {
            int32_t type = requested;
            size_t size = 0;
            // A null buffer asks for the size only.
            ASSERT_EQ(py->toBuffer(object.get(), &type, nullptr, &size), 0)
                << readRecordedError().text;
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(size, c.bytes.size());
            // Three spare bytes filled with 0xEE show that size comes back as the bytes written,
            // not the capacity.
            std::vector<unsigned char> buffer(size + 3, 0xEE);
            size = buffer.size();
            ASSERT_EQ(py->toBuffer(object.get(), &type, buffer.data(), &size), 0);
            EXPECT_EQ(size, c.bytes.size());
            buffer.resize(size);
            EXPECT_EQ(buffer, c.bytes);
        }
    }

    // Points and rectangles are the package's own types.
    exec("import zrb");
    const auto point = doubles<2>({3, 4});
    Handle created;
    ASSERT_EQ(
        py->createObj(context.get(), ZRPY_TYPE_POINT, point.data(), point.size(), created.out()),
        0);
    Handle x;
    ASSERT_EQ(py->getAttribute(created.get(), "x", x.out()), 0) << readRecordedError().text;
    Handle pointClass = eval("zrb.Point2D");
    Handle isInstance = eval("isinstance");
    Handle question = tuple({created.get(), pointClass.get()});
    // isinstance against zrb.Point2D shows that createObj builds the package's own class.
    EXPECT_TRUE(readBool(call(isInstance.get(), question.get()).get()));

    // Plain tuples and objects with the named attributes serve as well.
    const auto expectDoubles = [&](const char* expression, int32_t type,
                                   std::vector<double> expected) {
        SCOPED_TRACE(expression);
        Handle object = eval(expression);
        std::vector<double> values(expected.size());
        // The capacity is exactly the byte count of the expected doubles.
        size_t size = values.size() * sizeof(double);
        ASSERT_EQ(py->toBuffer(object.get(), &type, values.data(), &size), 0)
            << readRecordedError().text;
        EXPECT_EQ(values, expected);
    };
    // A tuple of two numbers, a list of four, and a RectLT read through its named attributes.
    expectDoubles("(5, 6.5)", ZRPY_TYPE_POINT, {5, 6.5});
    expectDoubles("[1, 2, 3, 4]", ZRPY_TYPE_RECTLT, {1, 2, 3, 4});
    expectDoubles("zrb.RectLT(0, 1, 2, 3)", ZRPY_TYPE_RECTLT, {0, 1, 2, 3});

    // Any object answers as a bool by its truth value.
    EXPECT_TRUE(readBool(eval("[0]").get()));
    EXPECT_FALSE(readBool(eval("None").get()));
}

TEST_F(PythonTest, WideTextEndsAtItsFirstZero) {
    // sizeof covers all 8 units including the final zero, so the text stops at the first zero,
    // after abc.
    const char16_t data[] = u"abc\0def";
    Handle object;
    ASSERT_EQ(py->createObj(context.get(), ZRPY_TYPE_WSTRING, data, sizeof data, object.out()), 0);
    EXPECT_EQ(readText(object.get()), u"abc");
    // Without a terminator the size ends it.
    ASSERT_EQ(
        py->createObj(context.get(), ZRPY_TYPE_WSTRING, data, 2 * sizeof(char16_t), object.out()),
        0);
    EXPECT_EQ(readText(object.get()), u"ab");
}

TEST_F(PythonTest, TuplesAreFilledByIndexAndFrozenOncePythonHoldsThem) {
    Handle object;
    // For a tuple, the size argument is its element count, and data may be null.
    ASSERT_EQ(py->createObj(context.get(), ZRPY_TYPE_TUPLE, nullptr, 3, object.out()), 0);
    size_t count = 0;
    ASSERT_EQ(py->elementCount(object.get(), &count), 0);
    EXPECT_EQ(count, 3u);
    int32_t type = 0;
    // The 99 shows that the entry overwrites size with 0 rather than leaving it.
    size_t size = 99;
    ASSERT_EQ(py->toBuffer(object.get(), &type, nullptr, &size), 0);
    EXPECT_EQ(type, ZRPY_TYPE_TUPLE);
    EXPECT_EQ(size, 0u);  // a tuple has no buffer: its elements are read one by one

    Handle first = text(u"first");
    ASSERT_EQ(py->elementSet(object.get(), 0, first.get()), 0);
    Handle element;
    ASSERT_EQ(py->elementGet(object.get(), 0, element.out()), 0);
    EXPECT_EQ(readText(element.get()), u"first");
    ASSERT_EQ(py->elementGet(object.get(), 2, element.out()), 0);
    // None reads as false, which is how the untouched slot is seen to be unset.
    EXPECT_FALSE(readBool(element.get()));  // unset elements are None

    // Index 3 is one past the end of a three-element tuple.
    EXPECT_EQ(py->elementSet(object.get(), 3, first.get()), codes::out_of_range);
    EXPECT_EQ(py->elementGet(object.get(), 3, element.out()), codes::out_of_range);

    // Once Python code holds the tuple it must not change under it.
    Handle holder = eval("[]");
    Handle append;
    ASSERT_EQ(py->getAttribute(holder.get(), "append", append.out()), 0);
    Handle appendArguments = tuple({object.get()});
    // Appending the tuple to a list hands it to Python code, so elementSet afterwards must fail.
    call(append.get(), appendArguments.get());
    EXPECT_EQ(py->elementSet(object.get(), 1, first.get()), codes::invalid_state);

    // Lists and dictionaries take elements by index as well.
    Handle list = eval("[None, None]");
    ASSERT_EQ(py->elementSet(list.get(), 1, first.get()), 0);
    ASSERT_EQ(py->elementGet(list.get(), 1, element.out()), 0);
    EXPECT_EQ(readText(element.get()), u"first");
    // A dictionary's count is its number of keys.
    ASSERT_EQ(py->elementCount(eval("{1: 'a', 2: 'b'}").get(), &count), 0);
    EXPECT_EQ(count, 2u);
}

struct RaisedCase {
    const char* code;
    int32_t expected;
    const char* text;
};

TEST_F(PythonTest, PythonExceptionsGiveCodeTypeMessageAndLastTracebackLine) {
    ASSERT_EQ(py->sysPathAppend(context.get(), probeFolder().c_str()), 0);
    exec("import zrb_probe");
    // The probe file's real path replaces $probe in the expected text, since the path depends on
    // the scratch folder.
    const std::string probeFile = (probeFolder() / "zrb_probe.py").string();
    // ZeroDivisionError, SyntaxError and ModuleNotFoundError match none of the mapped Python bases
    // and so give fail. ValueError and TypeError give invalid_argument, KeyError and IndexError
    // give out_of_range.
    const std::vector<RaisedCase> cases = {
        {"1 / 0", codes::fail,
         "ZeroDivisionError: division by zero (File \"<string>\", line 1, in <module>)"},
        {"zrb_probe.fail('bad value')", codes::invalid_argument,
         "ValueError: bad value (File \"$probe\", line 11, in fail)"},
        {"{}['key']", codes::out_of_range,
         "KeyError: 'key' (File \"<string>\", line 1, in <module>)"},
        {"[][1]", codes::out_of_range, "IndexError: list index out of range"},
        {"len(5)", codes::invalid_argument, "TypeError: object of type 'int' has no len()"},
        {"(1 +", codes::fail, "SyntaxError: "},
        {"__import__('no_such_module_here')", codes::fail,
         "ModuleNotFoundError: No module named 'no_such_module_here'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Handle result;
        EXPECT_EQ(py->eval(context.get(), c.code, nullptr, result.out()), c.expected);
        std::string expected = c.text;
        if (const auto at = expected.find("$probe"); at != std::string::npos) {
            // 6 is the length of "$probe".
            expected.replace(at, 6, probeFile);
        }
        const RecordedError error = readRecordedError();
        EXPECT_EQ(error.code, c.expected);
        // Only a prefix is compared, so cases listed without a traceback part still match whatever
        // follows.
        EXPECT_EQ(error.text.substr(0, expected.size()), expected);
        // A failed entry leaves the out-handle null.
        EXPECT_EQ(result.get(), nullptr);
    }
}

TEST_F(PythonTest, BadInputGivesACodeAndAClearText) {
    Handle released = eval("object()");
    void* stale = released.get();
    // Only the pointer of the released handle is kept, to pass as a stale handle.
    released.reset();
    Handle number = eval("5");
    Handle function = eval("len");
    Handle textObject = text(u"text");
    void* out = nullptr;
    int32_t type = 0;
    size_t size = 0;
    unsigned char byte = 0;
    const double point[2] = {1, 2};
    // An eight-byte zero, for the null image handle case.
    const uint64_t nullHandle = 0;
    // Sets type and capacity before each call, so one case's outputs cannot carry into the next.
    const auto toBuffer = [&](void* object, int32_t requested, void* buffer, size_t capacity) {
        type = requested;
        size = capacity;
        return py->toBuffer(object, &type, buffer, &size);
    };

    struct Case {
        const char* name;
        std::function<int32_t()> call;
        int32_t expected;
        const char* text;  // the start of the recorded text
    };
    // Order matters for the final size check: "short buffer" is the last case to write size, and
    // "null size" leaves it alone. Its 10 is "text" in UTF-16, 8 bytes, plus 2 for the terminator.
    const std::vector<Case> cases = {
        {"null context", [&] { return py->eval(nullptr, "1", nullptr, &out); },
         codes::invalid_argument, "context must not be null"},
        {"object as context", [&] { return py->getItem(number.get(), "x", &out); }, codes::handle,
         "context is not a Python context"},
        {"context as object", [&] { return py->getAttribute(context.get(), "x", &out); },
         codes::handle, "object is not a Python object"},
        {"released handle", [&] { return py->run(stale, nullptr, &out); }, codes::handle,
         "callable is not a valid handle"},
        {"null name", [&] { return py->getAttribute(number.get(), nullptr, &out); },
         codes::invalid_argument, "attribute name must not be null"},
        {"null out-pointer", [&] { return py->import(context.get(), "os", nullptr); },
         codes::invalid_argument, "module must not be null"},
        {"not callable", [&] { return py->run(number.get(), nullptr, &out); },
         codes::invalid_argument, "an object of type 'int' is not callable"},
        {"arguments not a tuple", [&] { return py->run(function.get(), number.get(), &out); },
         codes::invalid_argument, "arguments must be a tuple, not 'int'"},
        {"unknown attribute", [&] { return py->getAttributeW(number.get(), u"nope", &out); },
         codes::fail, "AttributeError: 'int' object has no attribute 'nope'"},
        {"no length", [&] { return py->elementCount(number.get(), &size); },
         codes::invalid_argument, "TypeError: object of type 'int' has no len()"},
        {"unknown type code", [&] { return py->createObj(context.get(), 0x1234, &byte, 1, &out); },
         codes::invalid_argument, "unsupported type code 0x1234"},
        {"short data",
         [&] { return py->createObj(context.get(), ZRPY_TYPE_POINT, point, 8, &out); },
         codes::invalid_argument, "type code 0x1000026 needs 16 bytes of data, got 8"},
        {"null data",
         [&] { return py->createObj(context.get(), ZRPY_TYPE_BOOL, nullptr, 1, &out); },
         codes::invalid_argument, "data must not be null for type code 0x4"},
        {"odd text size",
         [&] { return py->createObj(context.get(), ZRPY_TYPE_WSTRING, u"ab", 3, &out); },
         codes::invalid_argument, "a wide string's size must be a whole number of UTF-16 units"},
        {"null image handle",
         [&] { return py->createObj(context.get(), ZRPY_TYPE_IMAGE, &nullHandle, 8, &out); },
         codes::invalid_argument, "handle must not be null"},
        {"number as text", [&] { return toBuffer(number.get(), ZRPY_TYPE_WSTRING, nullptr, 0); },
         codes::invalid_argument, "an object of type 'int' is not a string"},
        {"text as image", [&] { return toBuffer(textObject.get(), ZRPY_TYPE_IMAGE, nullptr, 0); },
         codes::invalid_argument, "an object of type 'str' is not an image"},
        {"text as device", [&] { return toBuffer(textObject.get(), ZRPY_TYPE_DEVICE, nullptr, 0); },
         codes::invalid_argument, "an object of type 'str' is not a device"},
        {"number as point", [&] { return toBuffer(number.get(), ZRPY_TYPE_POINT, nullptr, 0); },
         codes::invalid_argument, "an object of type 'int' is not a point"},
        {"no own type", [&] { return toBuffer(number.get(), 0, nullptr, 0); },
         codes::invalid_argument, "an object of type 'int' has no value type code"},
        {"short buffer", [&] { return toBuffer(textObject.get(), ZRPY_TYPE_WSTRING, &byte, 4); },
         codes::invalid_argument, "buffer of 4 bytes is too small for type code 0x9, 10 needed"},
        {"null size", [&] { return py->toBuffer(textObject.get(), &type, nullptr, nullptr); },
         codes::invalid_argument, "type and size must not be null"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // out is reset, so each case shows that its own entry left it null.
        out = nullptr;
        EXPECT_EQ(c.call(), c.expected);
        const RecordedError error = readRecordedError();
        EXPECT_EQ(error.code, c.expected);
        // Only the start of the recorded text is compared.
        EXPECT_EQ(error.text.substr(0, std::strlen(c.text)), c.text);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(size, 10u);  // a short buffer learns the size it needs
}

TEST_F(PythonTest, ReleasingEveryHandleLeavesNoPythonObjectBehind) {
    // A weak reference in probes watches the instance's lifetime without keeping it alive.
    exec("import weakref\nclass Tracked:\n    pass\nprobes = []\n");
    // Every handle made inside the scope must be gone once it closes.
    const size_t before = ZRBLiveHandleCount();
    {
        Handle trackedClass = eval("Tracked");
        Handle instance = call(trackedClass.get());
        Handle probes = eval("probes");
        Handle append;
        ASSERT_EQ(py->getAttribute(probes.get(), "append", append.out()), 0);
        Handle reference = eval("weakref.ref");
        Handle referenceArguments = tuple({instance.get()});
        Handle weak = call(reference.get(), referenceArguments.get());
        Handle appendArguments = tuple({weak.get()});
        call(append.get(), appendArguments.get());
        // The instance sits twice in a tuple and once more as a fetched element, so several
        // handles refer to the same object.
        Handle inTuple = tuple({instance.get(), instance.get()});
        Handle element;
        ASSERT_EQ(py->elementGet(inTuple.get(), 1, element.out()), 0);
        // While handles remain, the instance is alive.
        EXPECT_FALSE(readBool(eval("probes[0]() is None").get()));
        // The host lets go through the image library's generic release.
        EXPECT_EQ(ZRCImgRelease(instance.release()), 0);
    }
    EXPECT_EQ(ZRBLiveHandleCount(), before);
    // With every handle released, the instance is gone and the weak reference is dead.
    EXPECT_TRUE(readBool(eval("probes[0]() is None").get()));
}

TEST_F(PythonTest, ConvertsKitImagesBothWaysSharingTheHandle) {
    void* created = nullptr;
    // An 8 x 4 image with one plane of 8-bit data.
    ASSERT_EQ(ZRCImgCreate(8, 4, 1, ZRCIMG_DT_UINT8, ZRCIMG_LAYOUT_PLANAR, &created), 0);
    Handle image(created);
    Handle describe =
        eval("lambda image: '%s %d x %d' % (type(image).__name__, image.width, image.height)");

    for (const int32_t code : {ZRPY_TYPE_IMAGE, ZRPY_TYPE_STREAMIMAGE}) {
        SCOPED_TRACE(code);
        Handle object;
        // The data is the handle pointer itself, which createValue reads as a 64-bit integer.
        ASSERT_EQ(py->createObj(context.get(), code, &created, sizeof created, object.out()), 0)
            << readRecordedError().text;
        Handle arguments = tuple({object.get()});
        EXPECT_EQ(readText(call(describe.get(), arguments.get()).get()), u"Image 8 x 4");

        // Either image code is accepted and the actual one comes back.
        for (const int32_t requested : {ZRPY_TYPE_IMAGE, ZRPY_TYPE_STREAMIMAGE, 0}) {
            int32_t type = requested;
            void* handle = nullptr;
            size_t size = sizeof handle;
            ASSERT_EQ(py->toBuffer(object.get(), &type, &handle, &size), 0)
                << readRecordedError().text;
            EXPECT_EQ(type, code);
            EXPECT_EQ(handle, created);
            ZRBReleaseReference(handle);  // each one carries a reference of its own
        }
    }
    // Python holds no reference once its objects are gone: ours is the last.
    EXPECT_EQ(ZRBReleaseReference(image.release()), 0);

    // An image made in Python outlives its Python object through the handle.
    void* fromPython = nullptr;
    {
        Handle object = eval("__import__('zrb').Image(5, 2, 3, __import__('zrb').DataType.UInt16)");
        int32_t type = ZRPY_TYPE_IMAGE;
        size_t size = sizeof fromPython;
        // The Python object is released at the end of the scope, but the reference added by
        // toBuffer keeps the image alive.
        ASSERT_EQ(py->toBuffer(object.get(), &type, &fromPython, &size), 0)
            << readRecordedError().text;
    }
    // kept takes over that reference and releases it at the end of the test.
    Handle kept(fromPython);
    EXPECT_EQ(ZRCImgWidth(fromPython), 5);
    EXPECT_EQ(ZRCImgPlaneCount(fromPython), 3);
    EXPECT_EQ(ZRCImgPlaneDataType(fromPython, 0), ZRCIMG_DT_UINT16);

    // Handles of other kinds are refused.
    void* notAnImage = context.get();
    Handle object;
    // The context handle is a kit handle of another kind, refused with invalid_argument.
    EXPECT_EQ(
        py->createObj(context.get(), ZRPY_TYPE_IMAGE, &notAnImage, sizeof notAnImage, object.out()),
        codes::invalid_argument);
    EXPECT_NE(readRecordedError().text.find("the kit handle is not an image"), std::string::npos);
}
