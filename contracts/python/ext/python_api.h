// The one way this module sees Python: the stable ABI of 3.8, so one binary
// serves every later runtime. Include this before any standard header
// (Python.h sets feature macros).
#pragma once

#ifndef Py_LIMITED_API
#define Py_LIMITED_API 0x03080000
#endif
#define PY_SSIZE_T_CLEAN
#include <Python.h>
