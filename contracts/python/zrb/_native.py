"""The kit functions behind the package: the extension module matching this
Python (the same binary that a host embedding Python has already loaded)."""

import sys

if sys.version_info >= (3, 12):
    from . import _zrb as _ext
else:
    from . import _zrb_311 as _ext

share = _ext.share
release = _ext.release
live_handles = _ext.live_handles
is_image = _ext.is_image
image_create = _ext.image_create
image_info = _ext.image_info
image_plane_access = _ext.image_plane_access
image_map = _ext.image_map
