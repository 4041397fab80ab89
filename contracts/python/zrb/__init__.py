"""The kit's Python module: cameras, their streams and images, and the
geometry of processing results."""

from .geometry import Point2D, RectLT
from .image import DataType, Image, ImagePlane, Layout
from .device import (AcquisitionStack, DeviceFactory, DiscoverFlags, DiscoveryInfo, GenICamDevice,
                     ImageStream, WaitStatus)
from .genapi import Node, NodeMap, NodeType
from ._kit_object import _from_kit_handle

__all__ = [
    "AcquisitionStack", "DataType", "DeviceFactory", "DiscoverFlags", "DiscoveryInfo",
    "GenICamDevice", "Image", "ImagePlane", "ImageStream", "Layout", "Node", "NodeMap", "NodeType",
    "Point2D", "RectLT", "WaitStatus",
]
