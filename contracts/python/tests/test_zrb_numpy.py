"""The zrb package with numpy: images made from arrays of every accepted
kind, the arrays refused, and plane views that share an image's memory. Run
in a Python that has numpy (Debian's, with python3-numpy), with the
package's folder on PYTHONPATH."""

import gc
import unittest

import numpy

import zrb
from zrb import _native


def samples(image):
    """The image's samples as a new (height, width) or (height, width,
    planes) array, read through the kit's own pixel access."""
    planes = [numpy.array([[plane[x, y] for x in range(image.width)] for y in range(image.height)])
              for plane in image.planes]
    return planes[0] if len(planes) == 1 else numpy.stack(planes, axis=2)


class FromNumpyTest(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.handles_before = _native.live_handles()

    def tearDown(self):
        gc.collect()
        self.assertEqual(_native.live_handles(), self.handles_before)

    def test_accepted_arrays_keep_their_samples_whatever_their_layout(self):
        rng = numpy.random.default_rng(7)
        grey8 = rng.integers(0, 256, (5, 7), dtype=numpy.uint8)
        grey16 = rng.integers(0, 65536, (6, 9), dtype=numpy.uint16)
        colour8 = rng.integers(0, 256, (4, 6, 3), dtype=numpy.uint8)
        colour16 = rng.integers(0, 65536, (8, 5, 3), dtype=numpy.uint16)
        cases = {
            "uint8 (h, w)": (grey8, zrb.DataType.UInt8),
            "uint16 (h, w)": (grey16, zrb.DataType.UInt16),
            "uint8 (h, w, 3)": (colour8, zrb.DataType.UInt8),
            "uint16 (h, w, 3)": (colour16, zrb.DataType.UInt16),
            "every other row and column": (grey16[::2, ::3], zrb.DataType.UInt16),
            "transposed": (grey8.T, zrb.DataType.UInt8),
            "upside down and mirrored": (colour8[::-1, ::-1], zrb.DataType.UInt8),
            "channels reversed (BGR to RGB)": (colour8[:, :, ::-1], zrb.DataType.UInt8),
            "Fortran order": (numpy.asfortranarray(colour16), zrb.DataType.UInt16),
            "one channel of three": (colour8[:, :, 1], zrb.DataType.UInt8),
            "big-endian": (grey16.astype(">u2"), zrb.DataType.UInt16),
            "read-only": (numpy.broadcast_to(numpy.arange(4, dtype=numpy.uint8), (3, 4)),
                          zrb.DataType.UInt8),
            "one sample": (numpy.full((1, 1), 9, dtype=numpy.uint8), zrb.DataType.UInt8),
        }
        for name, (array, data_type) in cases.items():
            with self.subTest(name):
                image = zrb.Image.from_numpy(array)
                self.assertEqual((image.width, image.height), (array.shape[1], array.shape[0]))
                self.assertEqual(image.plane_count, 1 if array.ndim == 2 else 3)
                layout = zrb.Layout.Planar if array.ndim == 2 else zrb.Layout.Interleaved
                self.assertEqual(image.layout, layout)
                self.assertEqual(image.data_type, data_type)
                numpy.testing.assert_array_equal(samples(image), array)

    def test_the_image_owns_a_copy_and_plane_views_share_its_memory(self):
        array = numpy.arange(12, dtype=numpy.uint8).reshape(3, 4)
        image = zrb.Image.from_numpy(array)
        array[0, 0] = 99
        self.assertEqual(image.plane(0)[0, 0], 0)

        view = image.plane(0).numpy()
        view[2, 1] = 200
        self.assertEqual(image.plane(0)[1, 2], 200)
        image.plane(0)[3, 0] = 77
        self.assertEqual(view[0, 3], 77)
        # The view keeps the image's memory after the image is gone.
        del image
        gc.collect()
        self.assertEqual(view[2, 1], 200)
        del view

    def test_plane_views_of_interleaved_images_write_through_their_strides(self):
        image = zrb.Image(4, 2, 3, zrb.DataType.UInt16, zrb.Layout.Interleaved)
        green = image.plane(1).numpy()
        self.assertEqual(green.strides, (4 * 3 * 2, 3 * 2))
        green[1, 3] = 4321
        self.assertEqual((image.plane(0)[3, 1], image.plane(1)[3, 1], image.plane(2)[3, 1]),
                         (0, 4321, 0))
        del green

    def test_other_arrays_are_refused_with_what_is_accepted(self):
        accepted = "uint8 or uint16 array of shape (height, width) or (height, width, 3)"
        cases = {
            "int8": (numpy.zeros((2, 2), numpy.int8), TypeError),
            "int16": (numpy.zeros((2, 2), numpy.int16), TypeError),
            "uint32": (numpy.zeros((2, 2), numpy.uint32), TypeError),
            "float32": (numpy.zeros((2, 2), numpy.float32), TypeError),
            "bool": (numpy.zeros((2, 2), bool), TypeError),
            "object": (numpy.zeros((2, 2), object), TypeError),
            "a list": ([[1, 2], [3, 4]], TypeError),
            "bytes": (b"\x00\x01", TypeError),
            "1-D": (numpy.zeros(4, numpy.uint8), ValueError),
            "0-D": (numpy.uint8(3), TypeError),
            "two channels": (numpy.zeros((2, 2, 2), numpy.uint8), ValueError),
            "four channels": (numpy.zeros((2, 2, 4), numpy.uint8), ValueError),
            "4-D": (numpy.zeros((2, 2, 3, 1), numpy.uint8), ValueError),
            "no rows": (numpy.zeros((0, 5), numpy.uint8), ValueError),
            "no columns": (numpy.zeros((5, 0, 3), numpy.uint16), ValueError),
        }
        for name, (array, error) in cases.items():
            with self.subTest(name):
                with self.assertRaises(error) as caught:
                    zrb.Image.from_numpy(array)
                self.assertIn(accepted, str(caught.exception))
        # Wider than the kit's images may be; no memory behind it.
        too_wide = numpy.broadcast_to(numpy.uint8(0), (1, (1 << 20) + 1))
        with self.assertRaisesRegex(ValueError, "between 1 and 1048576"):
            zrb.Image.from_numpy(too_wide)
        del caught


if __name__ == "__main__":
    unittest.main()
