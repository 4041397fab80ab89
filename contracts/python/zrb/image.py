"""Images of the kit: planes of samples with zero-copy access."""

import ctypes
import enum
import struct
import sys

from . import _native
from ._kit_object import KitObject, _register

IMAGE_TYPE = 0x1000003
STREAM_IMAGE_TYPE = 0x1000004


class DataType(enum.IntEnum):
    """Sample type of a plane: its bits in the low byte plus flags."""

    UInt8 = 8
    UInt16 = 16
    UInt32 = 32
    Int8 = 0x100 | 8
    Int16 = 0x100 | 16
    Int32 = 0x100 | 32
    Float32 = 0x200 | 32
    Float64 = 0x200 | 64


class Layout(enum.IntFlag):
    """How the planes lie in memory."""

    Planar = 0
    Interleaved = 1
    BottomUp = 2


_FORMATS = {
    DataType.UInt8: "B",
    DataType.UInt16: "H",
    DataType.UInt32: "I",
    DataType.Int8: "b",
    DataType.Int16: "h",
    DataType.Int32: "i",
    DataType.Float32: "f",
    DataType.Float64: "d",
}


# numpy is optional: imported on first use, so the package works without it.
def _numpy(needed_by: str):
    try:
        import numpy
    except ImportError as error:
        raise ImportError(f"{needed_by} needs numpy, which the Python at {sys.prefix} does not have "
                          "(Debian's Python gets it from the package python3-numpy)") from error
    return numpy


# What from_numpy takes: (kind, item size) of the array's dtype, in either
# byte order.
_NUMPY_DATA_TYPES = {("u", 1): DataType.UInt8, ("u", 2): DataType.UInt16}
_FROM_NUMPY_TAKES = "it takes a uint8 or uint16 array of shape (height, width) or (height, width, 3)"


def _image_memory(image: "Image", address: int, size: int) -> memoryview:
    """size bytes of the image's memory from address, writable, without a
    copy; the view keeps the image alive."""
    memory = (ctypes.c_ubyte * size).from_address(address)
    memory._owner = image  # the memory lives as long as any view of it
    return memoryview(memory).cast("B")


class ImagePlane:
    """One plane of an image. Sample (x, y) lies at byte
    offset + x * x_inc + y * y_inc of buffer(); the view shares the image's
    memory and keeps the image alive."""

    def __init__(self, image: "Image", index: int):
        data_type, bits, address, x_inc, y_inc = _native.image_plane_access(image.handle, index)
        self.image = image
        self.index = index
        self.data_type = DataType(data_type)
        self.bits_per_pixel = bits
        self.x_inc = x_inc
        self.y_inc = y_inc
        self.format = _FORMATS[self.data_type]
        self._sample_size = struct.calcsize(self.format)
        width, height = image.width, image.height
        low = min(0, (width - 1) * x_inc) + min(0, (height - 1) * y_inc)
        high = max(0, (width - 1) * x_inc) + max(0, (height - 1) * y_inc) + self._sample_size
        self.offset = -low
        self._view = _image_memory(image, address + low, high - low)

    @property
    def width(self) -> int:
        return self.image.width

    @property
    def height(self) -> int:
        return self.image.height

    def buffer(self) -> memoryview:
        """The plane's memory, writable, without a copy."""
        return self._view

    @property
    def is_contiguous(self) -> bool:
        return self.x_inc == self._sample_size and self.y_inc == self._sample_size * self.width

    def array(self) -> memoryview:
        """A (height, width) view of the samples without a copy; only for
        contiguous planes (see is_contiguous)."""
        if not self.is_contiguous:
            raise ValueError("the plane's samples are not contiguous; use buffer() with x_inc and y_inc")
        return self._view.cast(self.format, shape=[self.height, self.width])

    def numpy(self):
        """A (height, width) numpy array sharing the plane's memory, with
        the plane's strides: writes through it change the image (needs
        numpy)."""
        numpy = _numpy("ImagePlane.numpy()")

        return numpy.ndarray(
            shape=(self.height, self.width),
            dtype=numpy.dtype(self.format),
            buffer=self._view,
            offset=self.offset,
            strides=(self.y_inc, self.x_inc),
        )

    def _position(self, key) -> int:
        x, y = key
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError(f"pixel ({x}, {y}) lies outside the {self.width} x {self.height} image")
        return self.offset + x * self.x_inc + y * self.y_inc

    def __getitem__(self, key):
        return struct.unpack_from(self.format, self._view, self._position(key))[0]

    def __setitem__(self, key, value):
        struct.pack_into(self.format, self._view, self._position(key), value)

    def to_bytes(self) -> bytes:
        """The samples row by row, copied."""
        if self.is_contiguous:
            return self._view[self.offset : self.offset + self.y_inc * self.height].tobytes()
        size = self._sample_size
        rows = bytearray()
        for y in range(self.height):
            for x in range(self.width):
                at = self.offset + x * self.x_inc + y * self.y_inc
                rows += self._view[at : at + size]
        return bytes(rows)

    def __repr__(self):
        return f"ImagePlane({self.index}, {self.data_type.name}, {self.width} x {self.height})"


class Image(KitObject):
    """An image of the kit: width x height samples in 1 to 4 planes."""

    _kit_type = IMAGE_TYPE

    def __init__(self, width: int, height: int, planes: int = 1, data_type: DataType = DataType.UInt8,
                 layout: Layout = Layout.Planar):
        """Creates a new image with zeroed samples."""
        super().__init__(_native.image_create(width, height, planes, int(data_type), int(layout)),
                         adopt=True)
        self._read_geometry()

    @classmethod
    def from_numpy(cls, array) -> "Image":
        """A new image with the samples of a numpy array: a (height, width)
        array gives one plane; a (height, width, 3) array gives three
        (channel c in plane c), interleaved as the array's samples are.
        uint8 gives UInt8 samples, uint16 UInt16 ones. Any other dtype
        raises TypeError, any other shape ValueError.

        The samples are copied in one pass straight from the array's memory,
        whatever its strides or byte order: the image owns its samples and
        outlives the array, and later changes of either do not show in the
        other. (plane(i).numpy() of the new image, as of any image, is a view
        that shares the image's memory.)"""
        numpy = _numpy("Image.from_numpy()")
        if not isinstance(array, numpy.ndarray):
            raise TypeError(f"Image.from_numpy() got a {type(array).__name__}: {_FROM_NUMPY_TAKES}")
        data_type = _NUMPY_DATA_TYPES.get((array.dtype.kind, array.dtype.itemsize))
        if data_type is None:
            raise TypeError(f"Image.from_numpy() got a {array.dtype} array: {_FROM_NUMPY_TAKES}")
        if array.ndim == 2:
            planes, layout = 1, Layout.Planar
        elif array.ndim == 3 and array.shape[2] == 3:
            planes, layout = 3, Layout.Interleaved
        else:
            raise ValueError(f"Image.from_numpy() got an array of shape {array.shape}: "
                             f"{_FROM_NUMPY_TAKES}")
        height, width = array.shape[:2]
        if height == 0 or width == 0:
            raise ValueError(f"Image.from_numpy() got an empty array of shape {array.shape}: "
                             f"{_FROM_NUMPY_TAKES}, with at least one row and column")
        try:
            image = cls(width, height, planes, data_type, layout)
        except IndexError as error:  # more samples than the kit takes
            raise ValueError(f"Image.from_numpy() got an array of shape {array.shape}: "
                             f"{error}") from error
        # The new image's samples in the array's order, over its memory.
        _, _, address, x_inc, y_inc = _native.image_plane_access(image.handle, 0)
        sample = array.dtype.itemsize
        samples = numpy.ndarray(shape=array.shape, dtype=numpy.dtype(_FORMATS[data_type]),
                                buffer=_image_memory(image, address, y_inc * height),
                                strides=(y_inc, x_inc, sample)[:array.ndim])
        numpy.copyto(samples, array)
        return image

    @classmethod
    def _wrap(cls, handle: int, kit_type: int = IMAGE_TYPE, adopt: bool = False) -> "Image":
        if not _native.is_image(handle):
            raise TypeError("the kit handle is not an image")
        image = cls.__new__(cls)
        KitObject.__init__(image, handle, adopt=adopt)
        image._kit_type = kit_type
        image._read_geometry()
        return image

    def _read_geometry(self):
        self.width, self.height, self.plane_count, layout = _native.image_info(self.handle)
        self.layout = Layout(layout)

    # Planes are made on request and not kept: a plane holds its image, so a
    # kept plane would tie the image into a cycle that only the collector
    # breaks, and the image's kit object would outlive its last user.
    @property
    def planes(self):
        return [ImagePlane(self, i) for i in range(self.plane_count)]

    def plane(self, index: int) -> ImagePlane:
        if not 0 <= index < self.plane_count:
            raise IndexError(f"plane index {index} out of range ({self.plane_count} planes)")
        return ImagePlane(self, index)

    @property
    def data_type(self) -> DataType:
        return self.plane(0).data_type

    def copy(self) -> "Image":
        """A new image (planar) with the same size, data type and samples."""
        handle = _native.image_map(self.handle, 0, 0, self.width - 1, self.height - 1,
                                   self.width, self.height)
        return Image._wrap(handle, adopt=True)

    def map(self, left: int, top: int, right: int, bottom: int, width: int, height: int) -> "Image":
        """A new image of width x height showing the inclusive area, resampled."""
        return Image._wrap(_native.image_map(self.handle, left, top, right, bottom, width, height),
                           adopt=True)

    def __repr__(self):
        return f"Image({self.width} x {self.height}, {self.plane_count} plane(s))"


_register(IMAGE_TYPE, lambda handle: Image._wrap(handle, IMAGE_TYPE))
_register(STREAM_IMAGE_TYPE, lambda handle: Image._wrap(handle, STREAM_IMAGE_TYPE))
