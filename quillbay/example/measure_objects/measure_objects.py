"""Finds the bright objects on the dark background of the mock camera's
images with OpenCV and measures each from its outline: its box, its area
and its centroid. The image it returns is the camera's image in colour with the
objects' outlines and centroids drawn over it.

Needs numpy and OpenCV (the module cv2) in the Python that the script lab
runs: Debian's Python has them from the packages python3-numpy and
python3-opencv. The camera's samples reach OpenCV without a copy
(ImagePlane.numpy()), and the drawn image goes back with one
(zrb.Image.from_numpy())."""

import importlib
import sys
from typing import List, Optional, Tuple

import zrb


def _require(module: str, package: str, what: str = ""):
    """The module, or an ImportError that says how to get it."""
    try:
        return importlib.import_module(module)
    except ImportError as error:
        raise ModuleNotFoundError(
            f"this script needs the module '{module}'{f' ({what})' if what else ''}, which the "
            f"Python at {sys.prefix} does not have. Debian's Python gets it from the package "
            f"{package} (apt install {package}); a pyenv Python does not see Debian's packages, "
            "so start the script lab with pyenv out of effect (PYENV_ROOT unset, pyenv's shims "
            "off PATH) to run Debian's Python, or install the module into this Python.",
            name=module) from error


numpy = _require("numpy", "python3-numpy")
cv2 = _require("cv2", "python3-opencv", "OpenCV")

# Samples at or above this are part of an object.
THRESHOLD = 128
# Objects whose outline encloses less than this (in square pixels) are noise.
MIN_AREA = 20
# Drawn over the image (red, green, blue: the script lab shows plane 0 as red).
OUTLINE = (0, 255, 0)
CENTROID = (255, 0, 0)


def describe(width: int, height: int, area: float) -> str:
    # The outline runs through the centres of the border samples, so it
    # encloses (width - 1) x (height - 1) of a rectangle, and pi/4 of that
    # of a disc.
    fill = area / max(1, (width - 1) * (height - 1))
    shape = "disc" if fill < 0.9 else ("square" if abs(width - height) <= 2 else "bar")
    return f"{shape}, area {area:.0f}"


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
        grey = image.plane(0).numpy()  # the camera's samples, not copied
        _, bright = cv2.threshold(grey, THRESHOLD - 1, 255, cv2.THRESH_BINARY)
        outlines, _ = cv2.findContours(bright, cv2.RETR_EXTERNAL, cv2.CHAIN_APPROX_SIMPLE)
        output = cv2.cvtColor(grey, cv2.COLOR_GRAY2RGB)
        results = []
        for outline in outlines:
            moments = cv2.moments(outline)
            area = moments["m00"]
            if area < MIN_AREA:
                continue
            left, top, width, height = cv2.boundingRect(outline)
            centre = (moments["m10"] / area, moments["m01"] / area)
            results.append((zrb.Point2D(*centre), describe(width, height, area),
                            zrb.RectLT(left, top, left + width, top + height)))
            cv2.drawContours(output, [outline], 0, OUTLINE, 1)
            cv2.drawMarker(output, (round(centre[0]), round(centre[1])), CENTROID, cv2.MARKER_CROSS, 7)
        return zrb.Image.from_numpy(output), results
