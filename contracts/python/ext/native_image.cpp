// Images for the zrb package: creation, geometry, linear plane access for
// zero-copy pixel views, and resampled copies.
#include "native_image.h"

#include "ZRCImg.h"
#include "ZRCUtilities.h"
#include "native_support.h"
#include "zrbBase/exception.h"

namespace Contracts::Python {
namespace {

// False with the Python error set when the handle is no image.
bool isImageHandle(void* handle) {
    // A zero answer from ZRCImgIsImage means the handle is not an image; ValueError is set.
    if (ZRCImgIsImage(handle) == 0) {
        PyErr_SetString(PyExc_ValueError, "the handle is not an image");
        return false;
    }
    return true;
}

// The handle check runs first. A null or non-int argument fails there, before the image test.
bool imageOf(PyObject* argument, void** image) {
    return handleOf(argument, image) && isImageHandle(*image);
}

PyObject* create(PyObject*, PyObject* args) {
    int width = 0;
    int height = 0;
    int planes = 0;
    unsigned int dataType = 0;
    unsigned int layout = 0;
    // The data type and layout are parsed with "I", which does not check for overflow. Width,
    // height and planes are checked ints.
    if (!PyArg_ParseTuple(args, "iiiII", &width, &height, &planes, &dataType, &layout)) {
        return nullptr;
    }
    void* image = nullptr;
    const int32_t status = ZRCImgCreate(width, height, planes, dataType, layout, &image);
    // A negative status raises the kit error; otherwise the new image handle is returned.
    return handleOrKitError(status, image);
}

PyObject* info(PyObject*, PyObject* argument) {
    void* image = nullptr;
    if (!imageOf(argument, &image)) {
        return nullptr;
    }
    // The handle was checked to be an image, so the geometry is read with no status checks.
    return Py_BuildValue("(iiiI)", ZRCImgWidth(image), ZRCImgHeight(image), ZRCImgPlaneCount(image),
                         ZRCImgLayout(image));
}

PyObject* planeAccess(PyObject*, PyObject* args) {
    void* image = nullptr;
    int plane = 0;
    if (!handleAndNumberOf(args, &image, &plane) || !isImageHandle(image)) {
        return nullptr;
    }
    void* base = nullptr;
    ptrdiff_t xinc = 0;
    ptrdiff_t yinc = 0;
    // A zero from linear access is reported as out_of_range, which support maps to IndexError.
    if (ZRCUtilitiesLinearAccess(image, plane, &base, &xinc, &yinc) == 0) {
        return raiseKitError(zrbBase::codes::out_of_range);
    }
    const uint32_t dataType = ZRCImgPlaneDataType(image, plane);
    // The base address goes out as an int, for pixel views without copying. "N" steals that int's
    // reference.
    return Py_BuildValue("(IiNnn)", dataType, ZRCImgBitsPerPixel(dataType),
                         PyLong_FromVoidPtr(base), static_cast<Py_ssize_t>(xinc),
                         static_cast<Py_ssize_t>(yinc));
}

PyObject* map(PyObject*, PyObject* args) {
    PyObject* handle = nullptr;
    ZRCImgRect area{};
    int width = 0;
    int height = 0;
    void* image = nullptr;
    if (!PyArg_ParseTuple(args, "Oiiiiii", &handle, &area.left, &area.top, &area.right,
                          &area.bottom, &width, &height) ||
        !imageOf(handle, &image)) {
        return nullptr;
    }
    void* result = nullptr;
    // A zero from the mapping is reported as invalid_argument, which raises ValueError.
    if (ZRCImgCreateImageMap(image, &area, width, height, &result) == 0) {
        return raiseKitError(zrbBase::codes::invalid_argument);
    }
    // The resampled copy is a new handle owned by the caller.
    return handleObject(result);
}

}  // namespace

PyMethodDef imageFunctions[] = {
    {"is_image", kitFlag<ZRCImgIsImage>, METH_O,
     "is_image(handle): whether the kit object is an image."},
    {"image_create", create, METH_VARARGS,
     "image_create(width, height, planes, data_type, layout): a new image handle."},
    {"image_info", info, METH_O, "image_info(handle): (width, height, planes, layout)."},
    {"image_plane_access", planeAccess, METH_VARARGS,
     "image_plane_access(handle, plane): (data_type, bits, address, x_inc, y_inc)."},
    {"image_map", map, METH_VARARGS,
     "image_map(handle, left, top, right, bottom, width, height): a resampled copy."},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace Contracts::Python
