"""Finds the bright objects on the dark background of the mock camera's
images and reports each with its box and a label saying what it looks like.

Pure Python: each row is thresholded in one bytes.translate call and cut
into runs of bright samples; runs that touch runs of the row above join the
same object. That keeps up with 30 images per second of 320 x 240."""

import zrb
from typing import List, Optional, Tuple

# Samples at or above this are part of an object.
THRESHOLD = 128
# Objects smaller than this (in pixels) are noise.
MIN_AREA = 30

_BRIGHT = bytes(1 if value >= THRESHOLD else 0 for value in range(256))


def _runs(row: bytes) -> List[Tuple[int, int]]:
    """The [start, end) column ranges of bright samples in a thresholded row."""
    runs = []
    start = row.find(1)
    while start >= 0:
        end = row.find(0, start)
        if end < 0:
            end = len(row)
        runs.append((start, end))
        start = row.find(1, end)
    return runs


class _Blob:
    __slots__ = ("left", "top", "right", "bottom", "area", "parent")

    def __init__(self, start: int, end: int, y: int):
        self.left, self.right, self.top, self.bottom = start, end, y, y + 1
        self.area = end - start
        self.parent = self

    def root(self) -> "_Blob":
        blob = self
        while blob.parent is not blob:
            blob.parent = blob.parent.parent
            blob = blob.parent
        return blob

    def absorb(self, other: "_Blob") -> None:
        self.left = min(self.left, other.left)
        self.top = min(self.top, other.top)
        self.right = max(self.right, other.right)
        self.bottom = max(self.bottom, other.bottom)
        self.area += other.area
        other.parent = self


def find_objects(samples: bytes, width: int, height: int) -> List[_Blob]:
    """The connected bright regions (4-neighbourhood) of a row-major plane."""
    blobs: List[_Blob] = []
    above: List[Tuple[int, int, _Blob]] = []
    for y in range(height):
        row = samples[y * width:(y + 1) * width].translate(_BRIGHT)
        current = []
        i = 0
        for start, end in _runs(row):
            blob: Optional[_Blob] = None
            # Runs of the row above that end before this one starts cannot
            # touch it or any later run.
            while i < len(above) and above[i][1] <= start:
                i += 1
            j = i
            while j < len(above) and above[j][0] < end:
                other = above[j][2].root()
                if blob is None:
                    blob = other
                elif other is not blob:
                    blob.absorb(other)
                j += 1
            if blob is None:
                blob = _Blob(start, end, y)
                blobs.append(blob)
            else:
                blob.left = min(blob.left, start)
                blob.right = max(blob.right, end)
                blob.bottom = y + 1
                blob.area += end - start
            current.append((start, end, blob))
        above = current
    return [blob for blob in blobs if blob.parent is blob and blob.area >= MIN_AREA]


def describe(blob: _Blob) -> str:
    width, height = blob.right - blob.left, blob.bottom - blob.top
    fill = blob.area / float(width * height)
    # A disc fills pi/4 of its box, a rectangle all of it.
    shape = "disc" if fill < 0.9 else ("square" if abs(width - height) <= 2 else "bar")
    return f"{shape} {width}x{height}"


class ZrbVisionScript:
    demo = False

    def __init__(self):
        pass

    def open_device(self) -> zrb.GenICamDevice:
        discovery = zrb.DeviceFactory.discover_from_root(
            zrb.DiscoverFlags.IgnoreVins | zrb.DiscoverFlags.IncludeMockTL)
        return zrb.DeviceFactory.open(discovery[0].access_token, zrb.AcquisitionStack.GenTL)

    def open_stream(self, device: zrb.GenICamDevice) -> zrb.ImageStream:
        stream = device.stream(zrb.ImageStream)
        stream.register_managed_flow_set_pool(6)
        return stream

    def process(self, image: zrb.Image) -> Tuple[zrb.Image, List[Tuple[zrb.Point2D, str, Optional[zrb.RectLT]]]]:
        plane = image.plane(0)
        found = find_objects(plane.to_bytes(), image.width, image.height)
        results = []
        for blob in found:
            box = zrb.RectLT(blob.left, blob.top, blob.right, blob.bottom)
            centre = zrb.Point2D((blob.left + blob.right) / 2.0, (blob.top + blob.bottom) / 2.0)
            results.append((centre, describe(blob), box))
        return image, results
