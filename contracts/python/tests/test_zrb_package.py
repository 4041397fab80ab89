"""The zrb package in a plain Python: the calls of a new workspace's script
against the mock camera, images, and bad input. Run with the package's folder
on PYTHONPATH."""

import gc
import importlib.util
import os
import runpy
import shutil
import tempfile
import threading
import unittest

import zrb
from zrb import _native

# The mock camera's description, one 4 x 3 grey image and the vision script.
WORKSPACE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "workspace")

VisionScript = runpy.run_path(os.path.join(WORKSPACE, "zrb_vision_probe.py"))["ZrbVisionScript"]


class Workspace:
    """A copy of the workspace, made current: the mock camera reads from there."""

    def __enter__(self):
        self._folder = tempfile.TemporaryDirectory()
        self._previous = os.getcwd()
        copy = os.path.join(self._folder.name, "workspace")
        shutil.copytree(WORKSPACE, copy)
        os.chdir(copy)
        return self

    def __exit__(self, *exc):
        os.chdir(self._previous)
        self._folder.cleanup()


class PackageTest(unittest.TestCase):
    def setUp(self):
        gc.collect()
        self.handles_before = _native.live_handles()

    def assertNoHandleLeft(self):
        gc.collect()
        self.assertEqual(_native.live_handles(), self.handles_before)

    def test_script_calls_acquire_images_from_the_mock_camera(self):
        with Workspace():
            script = VisionScript()
            device = script.open_device()
            self.assertEqual((device.serial_number, device.model), ("12345", "Mock Camera (Default)"))
            stream = script.open_stream(device)
            self.assertIs(device.stream(zrb.ImageStream), stream)
            stream.start()
            self.assertTrue(stream.is_running)
            for _ in range(2):  # the folder's one image, cycling
                image, status = stream.wait_for(5000)
                self.assertEqual(status, zrb.WaitStatus.Ok)
                output, items = script.process(image)
                self.assertIs(output, image)
                self.assertEqual(items, [(zrb.Point2D(1, 2), "max 120"),
                                         (zrb.Point2D(3, 4), "box", zrb.RectLT(0, 0, 2, 2))])
                self.assertEqual((image.width, image.height, image.plane_count), (4, 3, 1))
                plane = image.planes[0]
                self.assertEqual(plane.data_type, zrb.DataType.UInt8)
                self.assertEqual((plane[0, 0], plane[3, 0], plane[3, 2]), (10, 40, 120))
                self.assertEqual(plane.to_bytes(), bytes(range(10, 130, 10)))
            stream.stop()
            self.assertFalse(stream.is_running)
            # Images taken before the stop may still come; then the wait ends at once.
            for _ in range(11):
                result = stream.wait_for(10)
                if result[1] != zrb.WaitStatus.Ok:
                    break
            self.assertEqual(result, (None, zrb.WaitStatus.Abort))
            del script, device, stream, image, output, plane
        self.assertNoHandleLeft()

    def test_abort_ends_a_pending_wait_on_another_thread(self):
        with Workspace():
            device = VisionScript().open_device()
            stream = device.stream(zrb.ImageStream)
            stream.start()
            stream.wait_for(5000)  # the wait below then finds no image ready at once
            results = []
            stopper = threading.Timer(0.2, stream.abort)
            stopper.start()
            while not results or results[-1][1] == zrb.WaitStatus.Ok:
                results.append(stream.wait_for(None))
            stopper.join()
            self.assertEqual(results[-1], (None, zrb.WaitStatus.Abort))
            del device, stream, results, stopper
        self.assertNoHandleLeft()

    def test_images_are_created_copied_and_shared_without_copies(self):
        image = zrb.Image(5, 4, 3, zrb.DataType.UInt16, zrb.Layout.Interleaved)
        self.assertEqual((image.width, image.height, image.plane_count), (5, 4, 3))
        green = image.plane(1)
        self.assertFalse(green.is_contiguous)
        green[4, 3] = 60000
        # The view is the image's own memory.
        view = green.buffer()
        at = green.offset + 4 * green.x_inc + 3 * green.y_inc
        self.assertEqual(int.from_bytes(view[at:at + 2], "little"), 60000)
        view[at:at + 2] = (1234).to_bytes(2, "little")
        self.assertEqual(green[4, 3], 1234)

        copy = image.copy()
        self.assertEqual(copy.layout, zrb.Layout.Planar)
        self.assertEqual(copy.plane(1)[4, 3], 1234)
        copy.plane(1)[4, 3] = 1
        self.assertEqual(green[4, 3], 1234)

        planar = zrb.Image(3, 2)
        rows = planar.planes[0].array()
        rows[1, 2] = 200
        self.assertEqual(rows.tolist(), [[0, 0, 0], [0, 0, 200]])
        half = planar.map(0, 0, 2, 1, 2, 1)
        self.assertEqual((half.width, half.height), (2, 1))

        # A view keeps its image alive after the image object is gone.
        del image, planar
        gc.collect()
        self.assertEqual(view[at:at + 2].tobytes(), (1234).to_bytes(2, "little"))
        self.assertEqual(rows[1, 2], 200)
        del green, view, copy, rows, half
        self.assertNoHandleLeft()

    def test_geometry(self):
        rect = zrb.RectLT(1, 2, 11, 7)
        self.assertEqual((rect.width, rect.height, tuple(rect)), (10, 5, (1.0, 2.0, 11.0, 7.0)))
        self.assertEqual(rect.top_left, zrb.Point2D(1, 2))

    def test_bad_input_raises_clear_errors(self):
        image = zrb.Image(2, 2)
        cases = [
            (lambda: image.plane(1), IndexError, "plane index 1 out of range"),
            (lambda: image.planes[0][2, 0], IndexError, "pixel (2, 0) lies outside"),
            (lambda: zrb.Image(0, 2), Exception, "width"),
            (lambda: image.map(0, 0, 1, 1, 0, 0), Exception, ""),
            (lambda: zrb.DeviceFactory.open("no::such::device"), Exception, "no::such::device"),
            (lambda: zrb._from_kit_handle(zrb.device.DEVICE_TYPE, image.handle), TypeError,
             "not a device"),
            (lambda: zrb._from_kit_handle(0x1234, image.handle), TypeError, "no Python type"),
        ]
        for call, error, text in cases:
            with self.subTest(text=text):
                with self.assertRaises(error) as caught:
                    call()
                self.assertIn(text, str(caught.exception))
        image.close()
        with self.assertRaisesRegex(ValueError, "has been closed"):
            image.handle
        del image, cases, caught
        self.assertNoHandleLeft()

    @unittest.skipIf(importlib.util.find_spec("numpy"), "this Python has numpy")
    def test_without_numpy_its_calls_say_what_is_missing(self):
        image = zrb.Image(2, 2)
        for name, call in [("Image.from_numpy()", lambda: zrb.Image.from_numpy([[1]])),
                           ("ImagePlane.numpy()", lambda: image.plane(0).numpy())]:
            with self.subTest(name):
                with self.assertRaises(ImportError) as caught:
                    call()
                self.assertIn(name + " needs numpy", str(caught.exception))
                self.assertIn("python3-numpy", str(caught.exception))
        del image, caught
        self.assertNoHandleLeft()

    def test_device_errors(self):
        with Workspace():
            device = VisionScript().open_device()
            with self.assertRaisesRegex(TypeError, "unsupported stream type"):
                device.stream(int)
            with self.assertRaisesRegex(IndexError, "stream index 1 out of range"):
                device.stream(zrb.ImageStream, 1)
            stream = device.stream(zrb.ImageStream)
            with self.assertRaises(Exception):
                stream.stop()  # not running
            del device, stream
        self.assertNoHandleLeft()

    def test_a_pipeline_stream_delivers_its_frames_until_its_end(self):
        # Blue in three planes R, G, B; two frames, then the end of the stream.
        description = (
            '{ "Interfaces": [ { "ID": "Pipelines", "Devices": [ { "ID": "Blue", '
            '"PixelFormat": "RGB8", "AcquisitionFrameRate": 0, "Streams": [ { "Pipeline": '
            '"videotestsrc pattern=solid-color foreground-color=0xff0000ff num-buffers=2 '
            '! video/x-raw,format=ARGB,width=8,height=4" } ] } ] } ] }')
        with Workspace():
            with open("ZRMockTL.json", "w") as file:
                file.write(description)
            found = zrb.DeviceFactory.discover_from_root(zrb.DiscoverFlags.IncludeMockTL)
            self.assertEqual(found[0].access_token, "ZRMockTL.cti::Pipelines::Blue")
            self.assertNotIn("V4L2", [info.interface_id for info in found])  # no webcam here
            device = zrb.DeviceFactory.open(found[0])
            stream = device.stream(zrb.ImageStream)
            stream.start()
            for _ in range(2):
                image, status = stream.wait_for(5000)
                self.assertEqual(status, zrb.WaitStatus.Ok)
                self.assertEqual((image.width, image.height, image.plane_count), (8, 4, 3))
                self.assertEqual([image.plane(p).to_bytes() for p in range(3)],
                                 [bytes(32), bytes(32), bytes([255] * 32)])
            with self.assertRaisesRegex(Exception, "end of stream"):
                stream.wait_for(5000)
            stream.stop()
            del found, device, stream, image
        self.assertNoHandleLeft()


if __name__ == "__main__":
    unittest.main()
