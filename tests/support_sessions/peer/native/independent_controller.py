"""An independent controller for the point computer's session: another WebRTC
implementation offers the control channel and a receive-only video, sends
one control message once the channel opens and reports the video once it
has received FRAMES frames (1 unless given): their count and the last one's
size. Signals travel as JSON lines: the host's on stdin, ours on stdout.
Only 127.0.0.1 is gathered, so nothing leaves the machine.

Usage: independent_controller.py CONTROL_MESSAGE [FRAMES]
"""

import asyncio
import json
import sys

import aioice.ice
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

# The library leaves loopback out of its host candidates; here it is the
# only address.
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: ["127.0.0.1"]


def emit(kind, payload):
    sys.stdout.write(json.dumps({"kind": kind, "payload": payload}) + "\n")
    sys.stdout.flush()


async def main(message, frames):
    peer = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    channel = peer.createDataChannel("karisto-control-v1", ordered=True, protocol="karisto-control-v1")
    peer.addTransceiver("video", direction="recvonly")

    @channel.on("open")
    def on_open():
        channel.send(message)

    @peer.on("track")
    def on_track(track):
        async def receive_frames():
            for _ in range(frames):
                frame = await track.recv()
            emit("video", {"width": frame.width, "height": frame.height, "frames": frames})

        asyncio.ensure_future(receive_frames())

    offer = await peer.createOffer()
    await peer.setLocalDescription(offer)
    emit("offer", {"sdp": peer.localDescription.sdp})

    reader = asyncio.StreamReader()
    await asyncio.get_running_loop().connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while True:
        line = await reader.readline()
        if not line:
            break
        signal = json.loads(line)
        payload = signal["payload"]
        if signal["kind"] == "answer":
            await peer.setRemoteDescription(RTCSessionDescription(payload["sdp"], "answer"))
        elif signal["kind"] == "ice":
            text = payload["candidate"]
            candidate = candidate_from_sdp(text.split(":", 1)[1] if text.startswith("candidate:") else text)
            candidate.sdpMid = payload["sdp_mid"]
            candidate.sdpMLineIndex = payload["sdp_mline_index"]
            await peer.addIceCandidate(candidate)
        elif signal["kind"] == "hangup":
            break
    await peer.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 1))
