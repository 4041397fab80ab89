"""Cameras of the kit: discovery, opening, streams and acquisition."""

import datetime
import enum
import weakref
from typing import List, Optional, Tuple, Type

from . import _native
from ._kit_object import KitObject, _register
from .genapi import NodeMap, node_map_of
from .image import STREAM_IMAGE_TYPE, Image

DEVICE_TYPE = 0x1000009
STREAM_TYPE = 0x100000B


class DiscoverFlags(enum.IntFlag):
    """What discovery looks for."""

    Default = 0
    IgnoreVins = 0x1
    IncludeMockTL = 0x2


class AcquisitionStack(enum.Enum):
    """The driver stack a device is opened with."""

    GenTL = "GenTL"


class WaitStatus(enum.IntEnum):
    """The outcome of ImageStream.wait_for."""

    Ok = 0
    Abort = 1
    Timeout = 2


class DiscoveryInfo:
    """One device found by discovery."""

    __slots__ = ("access_token", "device_id", "serial_number", "user_name", "model", "version",
                 "vendor", "interface_id", "transport_layer_id")

    def __init__(self, *items: str):
        for name, value in zip(self.__slots__, items):
            setattr(self, name, value)

    def __repr__(self):
        return f"DiscoveryInfo({self.access_token!r}, model={self.model!r})"


class DeviceFactory:
    """Finds and opens devices."""

    @staticmethod
    def discover_from_root(flags: DiscoverFlags = DiscoverFlags.IgnoreVins) -> List[DiscoveryInfo]:
        """The devices reachable from the system root."""
        return [DiscoveryInfo(*items) for items in _native.discover(int(flags))]

    @staticmethod
    def open(access_token: str, stack: AcquisitionStack = AcquisitionStack.GenTL) -> "GenICamDevice":
        """Opens the device of an access token that discovery reported."""
        if stack is not AcquisitionStack.GenTL:
            raise ValueError(f"unsupported acquisition stack {stack!r}")
        if isinstance(access_token, DiscoveryInfo):
            access_token = access_token.access_token
        return GenICamDevice._wrap(_native.open_device(access_token), adopt=True)


def _milliseconds(timeout) -> int:
    if timeout is None:
        return -1
    if isinstance(timeout, datetime.timedelta):
        return max(0, int(timeout.total_seconds() * 1000))
    return max(0, int(timeout))


class ImageStream(KitObject):
    """The image stream of a device: start it, wait for images, stop it."""

    _kit_type = STREAM_TYPE

    @classmethod
    def _wrap(cls, handle: int, device: Optional["GenICamDevice"] = None, adopt: bool = False):
        if not _native.is_stream(handle):
            raise TypeError("the kit handle is not a stream")
        stream = cls.__new__(cls)
        KitObject.__init__(stream, handle, adopt=adopt)
        stream.device = device  # keeps the device open while the stream is used
        return stream

    def register_managed_flow_set_pool(self, buffer_count: int) -> None:
        """Adds a pool of buffer_count buffers that the stream manages."""
        _native.register_flow_set_pool(self.handle, buffer_count)

    def start(self) -> None:
        _native.acquisition_start(self.handle)

    def stop(self) -> None:
        _native.acquisition_stop(self.handle)

    def abort(self) -> None:
        """Stops at once, ending a pending wait_for with WaitStatus.Abort."""
        _native.acquisition_abort(self.handle)

    @property
    def is_running(self) -> bool:
        return _native.stream_is_running(self.handle)

    def node_map(self, name: str = "TLDatastream") -> NodeMap:
        """The stream's node map of that name."""
        return node_map_of(self, name)

    def wait_for(self, timeout=None) -> Tuple[Optional[Image], WaitStatus]:
        """Waits for the next image: timeout as a datetime.timedelta or in
        milliseconds, None without limit. Returns the image (None unless the
        status is Ok) and the status."""
        status, composite = _native.stream_wait(self.handle, _milliseconds(timeout))
        image = Image._wrap(composite, STREAM_IMAGE_TYPE, adopt=True) if composite else None
        return image, WaitStatus(status)


class GenICamDevice(KitObject):
    """An opened camera."""

    _kit_type = DEVICE_TYPE

    @classmethod
    def _wrap(cls, handle: int, adopt: bool = False) -> "GenICamDevice":
        if not _native.is_device(handle):
            raise TypeError("the kit handle is not a device")
        device = cls.__new__(cls)
        KitObject.__init__(device, handle, adopt=adopt)
        # Weak: a stream holds its device, and a cycle would keep both kit
        # objects alive until the collector runs.
        device._streams = weakref.WeakValueDictionary()
        return device

    def _info(self, item: int) -> str:
        return _native.device_info(self.handle, item)

    access_token = property(lambda self: self._info(0))
    device_id = property(lambda self: self._info(1))
    serial_number = property(lambda self: self._info(2))
    user_name = property(lambda self: self._info(3))
    model = property(lambda self: self._info(4))
    version = property(lambda self: self._info(5))
    vendor = property(lambda self: self._info(6))

    def node_map(self, name: str = "Device") -> NodeMap:
        """The device's node map of that name: "Device" holds its features
        (a camera's own GenICam features)."""
        return node_map_of(self, name)

    @property
    def stream_count(self) -> int:
        return _native.stream_count(self.handle)

    def stream(self, stream_type: Type[ImageStream] = ImageStream, index: int = 0) -> ImageStream:
        """The stream of an index, as stream_type; the same object each time."""
        if not (isinstance(stream_type, type) and issubclass(stream_type, ImageStream)):
            raise TypeError(f"unsupported stream type {stream_type!r}")
        count = self.stream_count
        if not 0 <= index < count:
            raise IndexError(f"stream index {index} out of range ({count} streams)")
        stream = self._streams.get(index)
        if stream is None or not stream._kit_handle:
            stream = stream_type._wrap(_native.get_stream(self.handle, index), self, adopt=True)
            self._streams[index] = stream
        return stream

    def __repr__(self):
        return f"GenICamDevice({self.model!r}, serial {self.serial_number!r})"


_register(DEVICE_TYPE, lambda handle: GenICamDevice._wrap(handle))
_register(STREAM_TYPE, lambda handle: ImageStream._wrap(handle))
