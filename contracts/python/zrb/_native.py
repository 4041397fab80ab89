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
discover = _ext.discover
open_device = _ext.open_device
device_info = _ext.device_info
is_device = _ext.is_device
is_stream = _ext.is_stream
stream_count = _ext.stream_count
get_stream = _ext.get_stream
register_flow_set_pool = _ext.register_flow_set_pool
acquisition_start = _ext.acquisition_start
acquisition_stop = _ext.acquisition_stop
acquisition_abort = _ext.acquisition_abort
stream_is_running = _ext.stream_is_running
stream_wait = _ext.stream_wait
node_map = _ext.node_map
node_names = _ext.node_names
node = _ext.node
node_type = _ext.node_type
node_get_integer = _ext.node_get_integer
node_set_integer = _ext.node_set_integer
node_get_float = _ext.node_get_float
node_set_float = _ext.node_set_float
node_get_boolean = _ext.node_get_boolean
node_set_boolean = _ext.node_set_boolean
node_execute = _ext.node_execute
node_to_string = _ext.node_to_string
node_from_string = _ext.node_from_string
