# GStreamer's RTSP server with one test-pattern stream at /ch1, for the
# engine's tests. Usage: rtsp_test_server.py PORT jpeg|h264
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402

PIPELINES = {
    "jpeg": "( videotestsrc is-live=true ! video/x-raw,format=I420,width=704,height=576,framerate=25/1"
            " ! jpegenc ! rtpjpegpay name=pay0 pt=26 )",
    "h264": "( videotestsrc is-live=true ! video/x-raw,format=I420,width=704,height=576,framerate=25/1"
            " ! x264enc tune=zerolatency speed-preset=ultrafast key-int-max=25"
            " ! rtph264pay name=pay0 pt=96 config-interval=1 )",
}

Gst.init(None)
server = GstRtspServer.RTSPServer()
server.set_address("127.0.0.1")
server.set_service(sys.argv[1])
factory = GstRtspServer.RTSPMediaFactory()
factory.set_launch(PIPELINES[sys.argv[2]])
factory.set_shared(True)
server.get_mount_points().add_factory("/ch1", factory)
server.attach(None)
GLib.MainLoop().run()
