"""Node maps: a device's features (a camera's own, or the mock camera's) and
the parameters of streams, by name, with typed values."""

import enum
from typing import List

from . import _native
from ._kit_object import KitObject


class NodeType(enum.IntEnum):
    """The kind of a node."""

    Boolean = 1
    Category = 2
    Command = 3
    Enumeration = 4
    EnumEntry = 5
    Float = 6
    Integer = 7
    String = 8
    Port = 9
    Register = 10
    Other = 11


def _value_error(error: IndexError) -> ValueError:
    # The kit reports values beyond a node's limits as out of range.
    return ValueError(str(error))


class Node(KitObject):
    """One node of a node map: its name, kind and value."""

    def __init__(self, handle: int, name: str):
        super().__init__(handle, adopt=True)
        self.name = name
        try:
            self.type = NodeType(_native.node_type(handle))
        except ValueError:
            self.type = NodeType.Other

    @property
    def value(self):
        """The value: int, float, bool, str (an enumeration's entry by name),
        or for a category the names of its features."""
        kind = self.type
        if kind is NodeType.Integer:
            return _native.node_get_integer(self.handle)
        if kind is NodeType.Float:
            return _native.node_get_float(self.handle)
        if kind is NodeType.Boolean:
            return _native.node_get_boolean(self.handle)
        if kind is NodeType.Category:
            text = _native.node_to_string(self.handle)
            return text.split(",") if text else []
        if kind is NodeType.Command:
            raise TypeError(f"{self.name} is a command: it has no value; use execute()")
        return _native.node_to_string(self.handle)

    @value.setter
    def value(self, value):
        kind = self.type
        try:
            if kind is NodeType.Boolean and isinstance(value, bool):
                _native.node_set_boolean(self.handle, value)
            elif kind is NodeType.Integer and isinstance(value, int) and not isinstance(value, bool):
                _native.node_set_integer(self.handle, value)
            elif kind is NodeType.Float and isinstance(value, (int, float)) \
                    and not isinstance(value, bool):
                _native.node_set_float(self.handle, float(value))
            elif kind in (NodeType.Enumeration, NodeType.String) and isinstance(value, str):
                _native.node_from_string(self.handle, value)
            else:
                raise TypeError(f"{self.name} ({kind.name}) cannot take a value of type "
                                f"{type(value).__name__}")
        except IndexError as error:
            raise _value_error(error) from None

    def execute(self) -> None:
        """Runs a command node."""
        if self.type is not NodeType.Command:
            raise TypeError(f"{self.name} is no command")
        _native.node_execute(self.handle)

    def __str__(self):
        return _native.node_to_string(self.handle)

    def __repr__(self):
        return f"Node({self.name!r}, {self.type.name})"


class NodeMap(KitObject):
    """A named node map: nodes by name (node_map["Width"]), their names."""

    def __init__(self, handle: int, name: str):
        super().__init__(handle, adopt=True)
        self.name = name

    def __getitem__(self, name: str) -> Node:
        if not isinstance(name, str):
            raise TypeError("node names are str")
        try:
            return Node(_native.node(self.handle, name), name)
        except IndexError as error:
            raise KeyError(str(error)) from None

    def __contains__(self, name) -> bool:
        return isinstance(name, str) and name in self.names()

    def names(self) -> List[str]:
        """The names of all nodes, in the map's order."""
        return _native.node_names(self.handle)

    def __repr__(self):
        return f"NodeMap({self.name!r})"


def node_map_of(owner: KitObject, name: str) -> NodeMap:
    """The node map of that name of a device or stream."""
    try:
        return NodeMap(_native.node_map(owner.handle, name), name)
    except IndexError as error:
        raise KeyError(str(error)) from None
