"""Positions and rectangles of processing results."""


class Point2D:
    """A position in image coordinates."""

    __slots__ = ("x", "y")

    def __init__(self, x: float = 0.0, y: float = 0.0):
        self.x = float(x)
        self.y = float(y)

    def __iter__(self):
        return iter((self.x, self.y))

    def __eq__(self, other):
        return isinstance(other, Point2D) and (self.x, self.y) == (other.x, other.y)

    def __repr__(self):
        return f"Point2D({self.x!r}, {self.y!r})"


class RectLT:
    """A rectangle given by its left, top, right and bottom edges."""

    __slots__ = ("left", "top", "right", "bottom")

    def __init__(self, left: float = 0.0, top: float = 0.0, right: float = 0.0, bottom: float = 0.0):
        self.left = float(left)
        self.top = float(top)
        self.right = float(right)
        self.bottom = float(bottom)

    @property
    def width(self) -> float:
        return self.right - self.left

    @property
    def height(self) -> float:
        return self.bottom - self.top

    @property
    def top_left(self) -> Point2D:
        return Point2D(self.left, self.top)

    def __iter__(self):
        return iter((self.left, self.top, self.right, self.bottom))

    def __eq__(self, other):
        return isinstance(other, RectLT) and tuple(self) == tuple(other)

    def __repr__(self):
        return f"RectLT({self.left!r}, {self.top!r}, {self.right!r}, {self.bottom!r})"
