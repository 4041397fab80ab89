"""The smallest vision script of the script lab's protocol, run by the tests
in a copy of this workspace: it opens the mock camera, hands back its stream
and labels each image with its brightest sample."""

import zrb
from typing import List, Optional, Tuple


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
        brightest = max(image.planes[0].to_bytes())
        return image, [(zrb.Point2D(1, 2), 'max %d' % brightest),
                       (zrb.Point2D(3, 4), 'box', zrb.RectLT(0, 0, 2, 2))]
