"""Draws the example's camera images: bright discs, squares and bars that
move across a dark, slightly noisy background, as 8-bit PGM files.

    python3 make_images.py <folder>"""

import random
import sys
from pathlib import Path

WIDTH, HEIGHT, FRAMES = 320, 240, 12
BACKGROUND, OBJECT = 24, 220


def draw(frame: int) -> bytearray:
    random.seed(frame)
    pixels = bytearray(random.randrange(BACKGROUND - 8, BACKGROUND + 8) for _ in range(WIDTH * HEIGHT))

    def fill(left, top, right, bottom, inside):
        for y in range(max(0, top), min(HEIGHT, bottom)):
            for x in range(max(0, left), min(WIDTH, right)):
                if inside(x, y):
                    pixels[y * WIDTH + x] = OBJECT - ((x + y) % 16)

    step = frame * 8
    # A disc sliding to the right.
    cx, cy, r = 40 + step, 60, 22
    fill(cx - r, cy - r, cx + r + 1, cy + r + 1, lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r)
    # A square sinking.
    fill(220, 20 + step, 256, 56 + step, lambda x, y: True)
    # A bar moving to the left.
    fill(250 - step, 180, 310 - step, 196, lambda x, y: True)
    # A small disc that stays.
    fill(140, 150, 161, 171, lambda x, y: (x - 150) ** 2 + (y - 160) ** 2 <= 100)
    return pixels


def main() -> None:
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    for frame in range(FRAMES):
        header = f"P5\n{WIDTH} {HEIGHT}\n255\n".encode()
        (folder / f"frame{frame:02d}.pgm").write_bytes(header + draw(frame))


if __name__ == "__main__":
    main()
