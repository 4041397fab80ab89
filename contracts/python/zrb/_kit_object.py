"""Python objects over kit handles."""

from . import _native


class KitObject:
    """Holds one reference to a kit object, dropped by close() or when the
    Python object goes away."""

    _kit_type = 0

    def __init__(self, handle: int, *, adopt: bool = False):
        if not handle:
            raise ValueError("handle must not be null")
        if not adopt:
            _native.share(handle)
        self._kit_handle = handle

    @property
    def handle(self) -> int:
        if not self._kit_handle:
            raise ValueError(f"the {type(self).__name__} has been closed")
        return self._kit_handle

    def close(self):
        handle, self._kit_handle = getattr(self, "_kit_handle", 0), 0
        if handle:
            _native.release(handle)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def __del__(self):
        try:
            self.close()
        except Exception:
            pass


_factories = {}


def _register(type_code: int, factory):
    _factories[type_code] = factory


def _from_kit_handle(type_code: int, handle: int):
    """Wraps a kit handle that the host passes in (the caller keeps its own
    reference)."""
    factory = _factories.get(type_code)
    if factory is None:
        raise TypeError(f"no Python type for kit type code {type_code:#x}")
    return factory(handle)
