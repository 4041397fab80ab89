"""The zrb package in a plain Python with a camera: Aravis's GigE Vision fake
camera ("arv-fake-gv-camera-0.8"), started by the tests on 127.0.0.1. Run
inside a network namespace that holds only loopback, with the package's
folder on PYTHONPATH; the mock camera's node maps take the same calls."""

import gc
import os
import subprocess
import tempfile
import time
import unittest

import zrb
from zrb import _native

TOKEN = "Aravis::GigEVision::Aravis-Fake-GV01"


def only_loopback():
    with open("/proc/self/net/dev") as table:
        names = [line.split(":")[0].strip() for line in table.readlines()[2:]]
    return names == ["lo"]


def control_port_bound():
    with open("/proc/net/udp") as table:
        return any(" 0100007F:0F74 " in line for line in table)


@unittest.skipUnless(only_loopback(), "run inside a network namespace that holds only loopback")
class CameraTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.camera = subprocess.Popen(["arv-fake-gv-camera-0.8", "-i", "127.0.0.1", "-s", "GV01"])
        deadline = time.monotonic() + 10
        while not control_port_bound():
            if time.monotonic() > deadline:
                cls.camera.kill()
                raise RuntimeError("the fake camera did not start")
            time.sleep(0.02)
        # The mock camera's default device, from an empty folder.
        cls.folder = tempfile.TemporaryDirectory()
        cls.previous = os.getcwd()
        os.chdir(cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        os.chdir(cls.previous)
        cls.folder.cleanup()
        cls.camera.terminate()
        cls.camera.wait()

    def setUp(self):
        gc.collect()
        self.handles_before = _native.live_handles()

    def tearDown(self):
        gc.collect()
        self.assertEqual(_native.live_handles(), self.handles_before)

    def open_fast(self, pixel_format="Mono8"):
        device = zrb.DeviceFactory.open(TOKEN)
        features = device.node_map()
        features["Width"].value = 64
        features["Height"].value = 48
        features["PixelFormat"].value = pixel_format
        features["AcquisitionFrameRate"].value = 200.0
        return device

    def test_discovery_reports_the_camera_after_the_mock_devices(self):
        found = zrb.DeviceFactory.discover_from_root(
            zrb.DiscoverFlags.IgnoreVins | zrb.DiscoverFlags.IncludeMockTL)
        self.assertEqual([info.interface_id for info in found], ["Default", "GigEVision"])
        camera = found[1]
        self.assertEqual((camera.access_token, camera.vendor, camera.model, camera.serial_number),
                         (TOKEN, "Aravis", "Fake", "GV01"))
        self.assertTrue(camera.version)
        self.assertEqual([info.access_token for info in zrb.DeviceFactory.discover_from_root()],
                         [TOKEN])
        device = zrb.DeviceFactory.open(camera)
        self.assertEqual((device.model, device.serial_number), ("Fake", "GV01"))
        del found, camera, device

    def test_features_are_read_and_written_by_name(self):
        device = zrb.DeviceFactory.open(TOKEN)
        features = device.node_map(name="Device")
        names = features.names()
        self.assertIn("Width", names)
        self.assertIn("EnumEntry_PixelFormat_Mono16", names)
        features["Width"].value = 320
        self.assertEqual(features["Width"].value, 320)
        features["AcquisitionFrameRate"].value = 12.5
        self.assertAlmostEqual(features["AcquisitionFrameRate"].value, 12.5, places=1)
        features["PixelFormat"].value = "Mono16"
        self.assertEqual(features["PixelFormat"].value, "Mono16")
        features["TestBoolean"].value = True
        self.assertIs(features["TestBoolean"].value, True)
        self.assertEqual(features["DeviceModelName"].value, "Fake")
        self.assertEqual(features["TriggerSoftware"].type, zrb.NodeType.Command)
        features["TriggerSoftware"].execute()
        self.assertIn("Width", features["ImageFormatControl"].value)
        del device, features

    def test_refused_writes_raise_and_keep_the_value(self):
        device = zrb.DeviceFactory.open(TOKEN)
        features = device.node_map()
        width = features["Width"].value
        cases = [
            ("SensorWidth", 10, ValueError, "node SensorWidth is not writable"),
            ("Width", 1 << 20, ValueError, "value out of range for node Width"),
            ("PixelFormat", "Mono42", ValueError, "no entry Mono42 in enumeration PixelFormat"),
            ("Width", "wide", TypeError, "Width"),
        ]
        for name, value, error, text in cases:
            with self.subTest(name=name, value=value):
                before = features[name].value
                with self.assertRaises(error) as caught:
                    features[name].value = value
                self.assertIn(text, str(caught.exception))
                self.assertEqual(features[name].value, before)
        with self.assertRaisesRegex(KeyError, "no node for name Zoom"):
            features["Zoom"]
        with self.assertRaisesRegex(TypeError, "command"):
            features["TriggerSoftware"].value
        self.assertEqual(features["Width"].value, width)
        del device, features, caught

    def test_the_mock_cameras_node_maps_take_the_same_calls(self):
        found = zrb.DeviceFactory.discover_from_root(zrb.DiscoverFlags.IncludeMockTL)
        device = zrb.DeviceFactory.open(found[0])
        features = device.node_map()
        features["Width"].value = 320
        self.assertEqual(features["Width"].value, 320)
        features["PixelFormat"].value = "RGB8"
        self.assertEqual(features["PixelFormat"].value, "RGB8")
        features["AcquisitionStart"].execute()
        stream = device.stream(zrb.ImageStream)
        self.assertEqual(stream.node_map()["StreamID"].value, "Stream0")
        with self.assertRaisesRegex(ValueError, "not writable"):
            features["DeviceModelName"].value = "Other"
        del found, device, features, stream

    def test_each_pixel_format_becomes_its_planes(self):
        cases = [("Mono8", 1, zrb.DataType.UInt8), ("Mono16", 1, zrb.DataType.UInt16),
                 ("RGB8", 3, zrb.DataType.UInt8), ("BayerGR8", 1, zrb.DataType.UInt8),
                 ("BayerBG8", 1, zrb.DataType.UInt8)]
        for pixel_format, planes, data_type in cases:
            with self.subTest(pixel_format=pixel_format):
                device = self.open_fast(pixel_format)
                stream = device.stream(zrb.ImageStream)
                stream.start()
                image, status = stream.wait_for(5000)
                self.assertEqual(status, zrb.WaitStatus.Ok)
                self.assertEqual((image.width, image.height, image.plane_count), (64, 48, planes))
                self.assertEqual(image.plane(0).data_type, data_type)
                stream.stop()
                del device, stream, image

    def test_start_stop_cycles_and_changing_images(self):
        device = self.open_fast()
        stream = device.stream(zrb.ImageStream)
        stream.register_managed_flow_set_pool(4)
        for _ in range(10):
            stream.start()
            first, status = stream.wait_for(5000)
            self.assertEqual(status, zrb.WaitStatus.Ok)
            second, status = stream.wait_for(5000)
            self.assertEqual(status, zrb.WaitStatus.Ok)
            self.assertNotEqual(first.plane(0).to_bytes(), second.plane(0).to_bytes())
            stream.stop()
        self.assertFalse(stream.is_running)
        del device, stream, first, second


if __name__ == "__main__":
    unittest.main()
