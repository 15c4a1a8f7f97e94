"""The super-administrator's side of a remote session over the stand-in's
HTTP paths, with another WebRTC implementation: signs in, waits for the one
support device to report, creates a session for it (on the whole desktop
when SCOPE is "desktop", after switching the device's policy on; else on
the application's window, with the policy off), waits
until the point computer has accepted, offers a receive-only video and the
control channel, sends CONTROL_MESSAGE (one command, or a JSON list of
them sent in order; each one's session id replaced by the session's) once
the channel opens, and prints
one JSON line once FRAMES frames came and the server holds the audit of
every command: their count, the last one's size, the session id and the audit
rows; then ends the session. Only ADDRESS (127.0.0.1 unless given) is
gathered.

The stand-in's paths are read as the application's own controller reads
them, by polling at a pace; no wait has a budget of real time: each lasts
until what it waits for is there, and the test ends the controller when
the point computer ends.

Usage: standin_controller.py BASE_URL LOGIN PASSWORD CONTROL_MESSAGE FRAMES SCOPE [ADDRESS]
"""

import asyncio
import json
import sys
import urllib.request
import uuid

import aioice.ice
from aiortc import RTCConfiguration, RTCPeerConnection, RTCSessionDescription
from aiortc.sdp import candidate_from_sdp

GATHERED = sys.argv[7] if len(sys.argv) > 7 else "127.0.0.1"
aioice.ice.get_host_addresses = lambda use_ipv4, use_ipv6: [GATHERED]


class Server:
    def __init__(self, base):
        self.base = base
        self.token = None

    def call(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        if self.token:
            request.add_header("Authorization", "Bearer " + self.token)
        with urllib.request.urlopen(request) as answer:
            return json.loads(answer.read() or b"null")


# The pace of the polls, not a limit.
POLL_SECONDS = 0.5


async def until(read):
    while True:
        value = read()
        if value:
            return value
        await asyncio.sleep(POLL_SECONDS)


async def main(base, login, password, message, frames, scope):
    server = Server(base)
    server.token = server.call("POST", "/api/auth/login", {"login": login, "password": password})["access_token"]
    devices = await until(lambda: server.call("GET", "/api/support/devices")["devices"])
    device = devices[0]["id"]
    server.call("PUT", "/api/support/devices/%s/remote-access-policy" % device, {"enabled": scope == "desktop"})
    session = server.call("POST", "/api/support/devices/%s/remote-sessions" % device,
                          {"request_id": str(uuid.uuid4()), "active_ttl_seconds": 600})
    path = "/api/support/remote-sessions/" + session["id"]
    commands = json.loads(message)
    if isinstance(commands, dict):
        commands = [commands]
    for command in commands:
        command["session_id"] = session["id"]
    messages = [json.dumps(command) for command in commands]
    await until(lambda: server.call("GET", path)["session"].get("status") == "active")

    peer = RTCPeerConnection(RTCConfiguration(iceServers=[]))
    channel = peer.createDataChannel("karisto-control-v1", ordered=True, protocol="karisto-control-v1")
    peer.addTransceiver("video", direction="recvonly")
    done = asyncio.get_running_loop().create_future()
    channel.on("open", lambda: [channel.send(text) for text in messages])

    @peer.on("track")
    def on_track(track):
        async def receive_frames():
            for _ in range(frames):
                frame = await track.recv()
            done.set_result({"width": frame.width, "height": frame.height, "frames": frames, "session": session["id"]})

        asyncio.ensure_future(receive_frames())

    await peer.setLocalDescription(await peer.createOffer())
    server.call("POST", path + "/signals",
                {"signal_type": "offer", "request_id": str(uuid.uuid4()), "sdp": peer.localDescription.sdp})
    after = 0
    while not done.done():
        answer = server.call("GET", path + "/signals?after_sequence=%d" % after)
        for row in answer["signals"]:
            after = max(after, row["sequence"])
            payload = row["payload"]
            if row["signal_type"] == "answer":
                await peer.setRemoteDescription(RTCSessionDescription(payload["sdp"], "answer"))
            elif row["signal_type"] == "ice":
                text = payload["candidate"]
                candidate = candidate_from_sdp(text.split(":", 1)[1] if text.startswith("candidate:") else text)
                candidate.sdpMid = payload["sdp_mid"]
                candidate.sdpMLineIndex = payload["sdp_mline_index"]
                await peer.addIceCandidate(candidate)
            elif row["signal_type"] == "hangup":
                raise SystemExit("the point computer hung up")
        await asyncio.wait([done], timeout=POLL_SECONDS)
    # Every command's audit reaches the server before the session ends: the
    # point computer applies each one after its audit is queued.
    def audited():
        rows = [e for e in server.call("GET", path)["audit"] if e.get("event_type") == "control_action"]
        return rows if sum(row.get("action_count", 0) for row in rows) >= len(messages) else None

    audit = await until(audited)
    print(json.dumps(dict(done.result(), audit=audit)), flush=True)
    server.call("POST", path + "/end", {"request_id": str(uuid.uuid4()), "reason": "user_finished"})
    await peer.close()


if __name__ == "__main__":
    asyncio.run(main(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), sys.argv[6]))
