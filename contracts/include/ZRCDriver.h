/* The kit's driver library with its mock transport layer, the cameras
 * that Aravis reaches and GStreamer's pipelines and webcams: discovery and
 * opening of devices, node maps of devices, streams and delivered buffers,
 * device notifications, and acquisition (engine and data stream) with a
 * wait that delivers composites.
 *
 * Conventions as in ZRGenApi.h: status entries return 0 or a negative error
 * code with the text in the calling thread's error store; "bool" entries
 * return non-zero for true; texts use the two-call pattern. Every handle
 * handed out carries one reference for the caller: release it with
 * ZRCImgRelease (or ZRBReleaseReference).
 *
 * The mock transport layer is described by "ZRMockTL.json" in the current
 * folder at discovery time:
 *
 *   { "ID": "ZRMockTL.cti",
 *     "Interfaces": [ { "ID": "MyInterface0",
 *       "Devices": [ { "ID": "MyDevice0", "SerialNumber": "12345",
 *         "UserName": "MockDevice", "Model": "Mock Camera (Default)",
 *         "Version": "1.0",
 *         "Streams": [ { "ID": "MyStream0",
 *                        "ImageDirectoryPath": "./images" } ] } ] } ] }
 *
 * Keys are matched without regard to case. Optional device keys: "Vendor",
 * "Width", "Height" (test pattern size, default 640 x 480), "PixelFormat"
 * ("Mono8" (default), "Mono16", "RGB8"), "AcquisitionFrameRate" (default
 * 30, 0 = as fast as possible), "LegacyNodeMap" (true: one legacy node map
 * instead of enumerable ones). "UserDefinedName" and "ModelName" are
 * accepted for "UserName" and "Model". A stream delivers the PNG, BMP,
 * PGM/PPM, JPEG, TGA and GIF files of its image folder (relative paths are
 * taken from the current folder at discovery) in name order, cycling; with
 * no such folder, no image files in it, or no "ImageDirectoryPath", it
 * delivers a moving test pattern. Without a ZRMockTL.json, discovery with
 * ZRCDRIVER_DISCOVER_INCLUDE_MOCK offers one default mock device showing
 * the pattern.
 *
 * Pipelines: a stream may name, instead of "ImageDirectoryPath", a
 * GStreamer "Pipeline" (its source part in gst-launch syntax, e.g.
 * "v4l2src device=/dev/video0"; the driver adds conversion, scaling and
 * its application sink) or a "VideoFile" (relative to the current folder
 * at discovery; decoded by the installed decoders). Each frame becomes the
 * device's "PixelFormat" at a start (Mono8: one 8-bit plane, Mono16: one
 * 16-bit plane, RGB8: three 8-bit planes R, G, B) and, where the
 * description gives "Width" or "Height" or they are written later, that
 * size (square pixels; one side alone keeps the aspect ratio); otherwise
 * the source's own size. Live sources deliver at their own rate, files at
 * their frame rate; with "AcquisitionFrameRate" 0 at a start, frames come
 * as fast as the consumer takes them, none dropped. "Loop" (true or false;
 * default true for "VideoFile", false otherwise): at the end a looping
 * stream starts again at its first frame; otherwise the waits after the
 * last frame fail with "end of stream ..." until the next start. A
 * pipeline that does not parse, names an element that is not installed,
 * a video file that is not there, a device that is busy or gone fail the
 * start naming the cause; an element that fails later ends the run with
 * GStreamer's message (element name first), as a camera that goes away.
 *
 * Webcams: every discovery also lists, after the cameras, the video
 * capture devices that GStreamer's device monitor finds (class
 * "Video/Source") with a V4L2 device path: transport layer "GStreamer",
 * interface "V4L2", the display name as model, the path as serial number
 * and id, and the access token "GStreamer::V4L2::<path>", which opens a
 * device (RGB8 by default) whose one stream runs "v4l2src device=<path>".
 *
 * Cameras: every discovery (with or without the mock flag) also lists the
 * GigE Vision and USB3 Vision cameras that Aravis finds, after the mock
 * devices: transport layer "Aravis", interface "GigEVision" or
 * "USB3Vision", the camera's own serial number, user-defined name and
 * version, and the access token "Aravis::<interface>::<Aravis device id>".
 * GigE Vision discovery sends broadcasts out of every network interface
 * and waits about a second for answers. A camera's node map "Device" is
 * its GenICam feature tree (enumeration entries as
 * "EnumEntry_<enumeration>_<symbol>"); writes outside a feature's access
 * mode or limits fail naming the feature. Its one stream delivers Mono8
 * and 8-bit Bayer (raw) as one 8-bit plane; Mono10 to Mono16, Mono10p,
 * Mono12p, Mono10Packed and Mono12Packed (unpacked) as one 16-bit plane;
 * RGB8 and BGR8 as three 8-bit planes R, G, B; a start with another pixel
 * format fails naming it. Incomplete frames are not delivered: each
 * raises ZRCDRIVER_EVENT_FRAME_LOST. A camera that goes away ends the run:
 * the pending and later waits fail with the reason until the next start.
 * With the environment variable ZRCDRIVER_ARAVIS_FAKE set, discovery also
 * lists Aravis's in-process fake camera (interface "Fake"; for tests). */
/* Windows ordinals: 1030 ZRCDriverHasNodeMaps, 990 ZRCDriverHasLegacyNodeMap,
 * 1020 ZRCDriverHasNotifications, 1031 ZRCDriverNodeMapCount,
 * 1032 ZRCDriverNodeMapName, 1033 NMH2GetNodeMap (= ZRCDriverGetNodeMap),
 * 1034 ZRCDriverNodeMapDescription, 1021 ZRCDriverObjectDescription,
 * 1024 ZRCDriverCanDescribeNodeMaps, 1101 ZRCDriverStreamCount,
 * 1102 ZRCDriverGetStream, 1023 ZRCDriverRegisterNotification,
 * 1022 ZRCDriverUnregisterNotification, 1406 ZRCDriverEngineStart,
 * 1407 ZRCDriverEngineStop, 1410 ZRCDriverStreamStart,
 * 1411 ZRCDriverStreamStop, 1412 ZRCDriverStreamTryAbort,
 * 1408 ZRCDriverEngineTryAbort, 1409 ZRCDriverStreamWait. */
#ifndef ZRCDRIVER_H
#define ZRCDRIVER_H

#include <stddef.h>
#include <stdint.h>

#include "ZRBase.h"

#ifdef __cplusplus
extern "C" {
#endif

#define ZRCDRIVER_API __attribute__((visibility("default")))

/* Discovery flags. */
#define ZRCDRIVER_DISCOVER_IGNORE_VINS 0x1u
#define ZRCDRIVER_DISCOVER_INCLUDE_MOCK 0x2u

/* Information items of a discovered or opened device. */
#define ZRCDRIVER_INFO_ACCESS_TOKEN 0
#define ZRCDRIVER_INFO_ID 1
#define ZRCDRIVER_INFO_SERIAL_NUMBER 2
#define ZRCDRIVER_INFO_USER_NAME 3
#define ZRCDRIVER_INFO_MODEL 4
#define ZRCDRIVER_INFO_VERSION 5
#define ZRCDRIVER_INFO_VENDOR 6
#define ZRCDRIVER_INFO_INTERFACE_ID 7
#define ZRCDRIVER_INFO_TRANSPORT_LAYER_ID 8

/* Access token of a mock device that has one legacy node map ("Device")
 * and no enumerable ones. */
#define ZRCDRIVER_LEGACY_MOCK_TOKEN "ZRMockTL.cti::Legacy::LegacyDevice0"

/* Wait results. */
#define ZRCDRIVER_WAIT_OK 0
#define ZRCDRIVER_WAIT_ABORT 1
#define ZRCDRIVER_WAIT_TIMEOUT 2

/* Device notification events. */
#define ZRCDRIVER_EVENT_ACQUISITION_STARTED 1
#define ZRCDRIVER_EVENT_ACQUISITION_STOPPED 2
#define ZRCDRIVER_EVENT_FRAME_LOST 3
#define ZRCDRIVER_EVENT_IMAGE_FILE_SKIPPED 4

typedef void (*ZRCDriverNotifyCallback)(void* context, int32_t event, const char* text);

/* --- Discovery and opening --------------------------------------------- */

/* status. A discovery result (a kit object) listing the devices found. */
ZRCDRIVER_API int32_t ZRCDriverDiscover(uint32_t flags, ZRBHandle* discovery);
ZRCDRIVER_API int32_t ZRCDriverDiscoveryCount(ZRBHandle discovery, size_t* count);
ZRCDRIVER_API int32_t ZRCDriverDiscoveryInfo(ZRBHandle discovery, size_t index, int32_t item,
                                             char* buffer, size_t* size);
/* status. Opens the device of an access token (as discovery reports it). */
ZRCDRIVER_API int32_t ZRCDriverOpenDevice(const char* accessToken, ZRBHandle* device);
ZRCDRIVER_API int32_t ZRCDriverDeviceInfo(ZRBHandle device, int32_t item, char* buffer,
                                          size_t* size);

/* --- Capabilities and node maps (devices, streams, composites) --------- */

/* bool. A handle of another kind answers false. */
ZRCDRIVER_API int32_t ZRCDriverHasNodeMaps(ZRBHandle object);
ZRCDRIVER_API int32_t ZRCDriverHasLegacyNodeMap(ZRBHandle object);
ZRCDRIVER_API int32_t ZRCDriverHasNotifications(ZRBHandle object);
ZRCDRIVER_API int32_t ZRCDriverCanDescribeNodeMaps(ZRBHandle object);

/* Number of node maps; negative = failure. */
ZRCDRIVER_API int32_t ZRCDriverNodeMapCount(ZRBHandle object);
ZRCDRIVER_API int32_t ZRCDriverNodeMapName(ZRBHandle object, int32_t index, char* buffer,
                                           size_t* size);
/* status. A node-map handle by name. */
ZRCDRIVER_API int32_t ZRCDriverGetNodeMap(ZRBHandle object, const char* name, ZRBHandle* nodeMap);
/* The same entry under its established name. */
ZRCDRIVER_API int32_t NMH2GetNodeMap(ZRBHandle object, const char* name, ZRBHandle* nodeMap);
/* status. The single node map of a legacy device. */
ZRCDRIVER_API int32_t ZRCDriverGetLegacyNodeMap(ZRBHandle object, ZRBHandle* nodeMap);
ZRCDRIVER_API int32_t ZRCDriverNodeMapDescription(ZRBHandle object, const char* name, char* buffer,
                                                  size_t* size);
/* A short description of a device or stream object. */
ZRCDRIVER_API int32_t ZRCDriverObjectDescription(ZRBHandle object, char* buffer, size_t* size);

/* --- Notifications -------------------------------------------------------- */

/* status. Start, stop and skipped-file events reach the callback on the
 * thread that started or stopped, after the stream's own work is done, so
 * the callback may control the stream; lost-frame events come from the
 * acquisition thread, whose callback must not stop the acquisition. No
 * callback runs after unregistering returns. */
ZRCDRIVER_API int32_t ZRCDriverRegisterNotification(ZRBHandle device,
                                                    ZRCDriverNotifyCallback callback, void* context,
                                                    uint64_t* cookie);
ZRCDRIVER_API int32_t ZRCDriverUnregisterNotification(ZRBHandle device, uint64_t cookie);

/* --- Streams and acquisition --------------------------------------------- */

/* Number of streams of a device; negative = failure. */
ZRCDRIVER_API int32_t ZRCDriverStreamCount(ZRBHandle device);
/* status. The stream of an index (the same stream for every call). */
ZRCDRIVER_API int32_t ZRCDriverGetStream(ZRBHandle device, int32_t index, ZRBHandle* stream);
/* status. The acquisition engine of a stream. */
ZRCDRIVER_API int32_t ZRCDriverGetEngine(ZRBHandle stream, ZRBHandle* engine);

/* status. Adds a pool of buffers (1 to 1024) to the stream; without any
 * pool a stream holds 4 undelivered images. Throttled acquisition drops
 * the oldest undelivered image when all are taken; unthrottled
 * acquisition waits for the consumer. */
ZRCDRIVER_API int32_t ZRCDriverRegisterFlowSetPool(ZRBHandle stream, int32_t bufferCount);

/* Images flow while both the engine and the data stream run. Start fails
 * when already running and Stop when not running; the abort and try
 * entries always succeed on a valid handle (try entries: bool). Stopping
 * or aborting the data stream ends pending and later waits with
 * ZRCDRIVER_WAIT_ABORT (an abort also discards undelivered images) until
 * the next start. */
ZRCDRIVER_API int32_t ZRCDriverEngineStart(ZRBHandle engine);
ZRCDRIVER_API int32_t ZRCDriverEngineStop(ZRBHandle engine);
ZRCDRIVER_API int32_t ZRCDriverEngineAbort(ZRBHandle engine);
ZRCDRIVER_API int32_t ZRCDriverEngineTryStop(ZRBHandle engine);
ZRCDRIVER_API int32_t ZRCDriverEngineTryAbort(ZRBHandle engine);
ZRCDRIVER_API int32_t ZRCDriverStreamStart(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverStreamStop(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverStreamAbort(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverStreamTryStop(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverStreamTryAbort(ZRBHandle stream);
/* bool. Whether the data stream is started. */
ZRCDRIVER_API int32_t ZRCDriverStreamIsRunning(ZRBHandle stream);

/* Engine and data stream together, in the usual order (start: engine
 * first; stop and abort: data stream first). status. */
ZRCDRIVER_API int32_t ZRCDriverAcquisitionStart(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverAcquisitionStop(ZRBHandle stream);
ZRCDRIVER_API int32_t ZRCDriverAcquisitionAbort(ZRBHandle stream);

/* Waits up to timeoutMs milliseconds (negative or above a year: without
 * limit) for the next image. Returns ZRCDRIVER_WAIT_OK with the composite (an image with a
 * "VinBuffer" node map whose integer node "SizeFilled" is its byte size),
 * ZRCDRIVER_WAIT_ABORT or ZRCDRIVER_WAIT_TIMEOUT with *composite null, or a
 * negative error code, also when the stream's source failed (a camera that
 * went away) and no image is left: then until the next start. */
ZRCDRIVER_API int32_t ZRCDriverStreamWait(ZRBHandle stream, int64_t timeoutMs,
                                          ZRBHandle* composite);

#ifdef __cplusplus
}
#endif

#endif
