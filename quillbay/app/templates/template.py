import zrb
from typing import List, Optional, Tuple


class ZrbVisionScript:
    # True: the script lab shows Demo.qml full screen and acquires at once.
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
        # Return the image to show and, for each finding, its position, a
        # label and optionally the box around it.
        return image, []
