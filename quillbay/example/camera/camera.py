"""Shows the live image of the first GigE Vision or USB3 Vision camera that
discovery finds, labelled with its size and pixel format. Sets the frame rate
and the exposure time from the script when the camera has those features."""

import zrb
from typing import List, Tuple

# What the script asks of the camera; features it lacks are left alone.
FRAME_RATE = 30.0        # images per second
EXPOSURE_TIME_US = 10000.0

CAMERA_INTERFACES = ("GigEVision", "USB3Vision")


def _set(features: zrb.NodeMap, name: str, value) -> bool:
    """Writes a feature when the camera has it and takes the value."""
    if name not in features:
        return False
    try:
        features[name].value = value
        return True
    except (ValueError, TypeError) as error:
        print(f"camera.py: {name} stays {features[name].value}: {error}")
        return False


class ZrbVisionScript:
    demo = False

    def __init__(self):
        self.pixel_format = ""

    def open_device(self) -> zrb.GenICamDevice:
        found = [info for info in zrb.DeviceFactory.discover_from_root()
                 if info.interface_id in CAMERA_INTERFACES]
        if not found:
            raise RuntimeError(
                "no camera found: connect a GigE Vision or USB3 Vision camera "
                "(README, \"Using a camera\", tells the host settings it needs)")
        device = zrb.DeviceFactory.open(found[0].access_token, zrb.AcquisitionStack.GenTL)
        features = device.node_map(name="Device")

        # Many cameras take a frame rate only once it is enabled.
        _set(features, "AcquisitionFrameRateEnable", True)
        _set(features, "AcquisitionFrameRate", FRAME_RATE) or \
            _set(features, "AcquisitionFrameRateAbs", FRAME_RATE)
        # A fixed exposure: the automatic one off first.
        _set(features, "ExposureAuto", "Off")
        _set(features, "ExposureTime", EXPOSURE_TIME_US) or \
            _set(features, "ExposureTimeAbs", EXPOSURE_TIME_US)
        self.pixel_format = features["PixelFormat"].value if "PixelFormat" in features else ""
        return device

    def open_stream(self, device: zrb.GenICamDevice) -> zrb.ImageStream:
        stream = device.stream(zrb.ImageStream)
        stream.register_managed_flow_set_pool(8)
        return stream

    def process(self, image: zrb.Image) -> Tuple[zrb.Image, List[Tuple[zrb.Point2D, str]]]:
        label = f"{image.width} x {image.height} {self.pixel_format}".rstrip()
        return image, [(zrb.Point2D(10, 20), label)]
