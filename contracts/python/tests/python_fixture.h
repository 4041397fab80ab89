// A test with the runtime chosen by ZRB_TEST_PYTHON loaded and a context
// created, plus small helpers over the entries.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>

#include "ZRBase.h"
#include "python_runtime.h"
#include "zrbBase/exception.h"
#include "zrbBase/handle.h"
#include "zrbBase/recorded_error.h"

namespace Contracts::Python::Test {

using zrbBase::Handle;
using zrbBase::readRecordedError;
using zrbBase::RecordedError;
namespace codes = zrbBase::codes;

class PythonTest : public ::testing::Test {
protected:
    // Loads the runtime and the module; the context is left to the test.
    void loadOnly() {
        // These statics run discovery once per process, on the first test. Every later test reuses
        // the stored result, and a failure is reported again without querying a second time.
        static Runtime found;
        static std::string reason;
        static const bool available = findRuntime(found, reason);
        if (!available) {
            // A missing runtime skips the test when ZRB_TEST_PYTHON names a version or "venv", and
            // fails it when the active Python is used.
            if (versionMayBeMissing()) {
                GTEST_SKIP() << reason;
            }
            FAIL() << reason;
        }
        runtime = found;
        // loadEntries loads only once per process and throws std::runtime_error if the runtime,
        // the module or an entry cannot be found.
        py = &loadEntries(runtime);
    }

    void SetUp() override {
        loadOnly();
        // GTEST_SKIP and FAIL return only from loadOnly, so SetUp has to stop here itself;
        // otherwise it would go on with py still null.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_EQ(createContext(context), 0) << readRecordedError().text;
    }

    int32_t createContext(Handle& into) {
        return py->createOrGetContext(runtime.executable.c_str(), runtime.basePrefix.c_str(),
                                      runtime.prefix.c_str(), &runtime.version, into.out());
    }

    // Evaluates an expression in the context; fails the test on error.
    Handle eval(const char* expression) {
        Handle result;
        // If evaluation fails, the test records a failure and gets back an empty Handle.
        EXPECT_EQ(py->eval(context.get(), expression, nullptr, result.out()), 0)
            << expression << ": " << readRecordedError().text;
        return result;
    }
    void exec(const char* statements) {
        // Passing nullptr as the result pointer drops whatever the statements produce.
        EXPECT_EQ(py->eval(context.get(), statements, nullptr, nullptr), 0)
            << statements << ": " << readRecordedError().text;
    }

    Handle text(const std::u16string& value) {
        Handle object;
        // The byte size counts the terminating null: u"ab" gives (2 + 1) * 2 = 6 bytes.
        EXPECT_EQ(py->createObj(context.get(), ZRPY_TYPE_WSTRING, value.c_str(),
                                (value.size() + 1) * sizeof(char16_t), object.out()),
                  0)
            << readRecordedError().text;
        return object;
    }

    Handle tuple(std::initializer_list<void*> elements) {
        Handle object;
        // The tuple is created with its length first, then each slot is set in order from index 0.
        EXPECT_EQ(
            py->createObj(context.get(), ZRPY_TYPE_TUPLE, nullptr, elements.size(), object.out()),
            0)
            << readRecordedError().text;
        size_t index = 0;
        for (void* element : elements) {
            EXPECT_EQ(py->elementSet(object.get(), index++, element), 0)
                << readRecordedError().text;
        }
        return object;
    }

    Handle call(void* callable, void* arguments = nullptr) {
        Handle result;
        EXPECT_EQ(py->run(callable, arguments, result.out()), 0) << readRecordedError().text;
        return result;
    }

    std::u16string readText(void* object) {
        int32_t type = ZRPY_TYPE_WSTRING;
        size_t size = 0;
        // The first call passes no buffer, to learn the size in bytes. The second fills size / 2
        // characters, and everything from the first null onward is cut off.
        EXPECT_EQ(py->toBuffer(object, &type, nullptr, &size), 0) << readRecordedError().text;
        std::u16string value(size / sizeof(char16_t), u'\0');
        EXPECT_EQ(py->toBuffer(object, &type, value.data(), &size), 0) << readRecordedError().text;
        return value.substr(0, value.find(u'\0'));
    }

    bool readBool(void* object) {
        int32_t type = ZRPY_TYPE_BOOL;
        // With a one-byte buffer, any nonzero byte written reads as true.
        unsigned char value = 0xFF;
        size_t size = 1;
        EXPECT_EQ(py->toBuffer(object, &type, &value, &size), 0) << readRecordedError().text;
        return value != 0;
    }

    Runtime runtime;
    // Points into the process-wide table that loadEntries returns; it stays null if loading was
    // skipped or failed.
    const Entries* py = nullptr;
    Handle context;
};

}  // namespace Contracts::Python::Test
