"""The kit's Python module: cameras, their streams and images, and the
geometry of processing results."""

from .geometry import Point2D, RectLT
from ._kit_object import _from_kit_handle

__all__ = ["Point2D", "RectLT"]
