#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots of a page in headless Chromium at given times after it starts to load, for animations:
chromium_at_times.py URL OUT-PATTERN WIDTH HEIGHT SECONDS... writes OUT-PATTERN % i for the i-th time.
Chromium is driven through its DevTools protocol on a pipe (file descriptors 3 and 4), since its
--screenshot option takes the first frame of an animation whenever it runs."""
import base64
import json
import os
import subprocess
import sys
import tempfile
import time

url, pattern, width, height = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
times = [float(t) for t in sys.argv[5:]]
to_chromium, commands = os.pipe()
replies, from_chromium = os.pipe()


def give_pipes():
    # Through fresh descriptors, so that neither pipe end lies on 3 or 4 already when the other moves there.
    commands_end, replies_end = os.dup(to_chromium), os.dup(from_chromium)
    os.dup2(commands_end, 3, inheritable=True)
    os.dup2(replies_end, 4, inheritable=True)


profile = tempfile.TemporaryDirectory()
# The pages are the tests' own. The sandbox cannot start as root, nor for another user where there are
# no user namespaces (in a chroot).
chromium = subprocess.Popen(
    ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
     "--disable-background-networking", "--disable-component-update", "--disable-sync",
     "--user-data-dir=" + profile.name, "--hide-scrollbars", "--force-device-scale-factor=1",
     "--window-size=%s,%s" % (width, height), "--remote-debugging-pipe", "about:blank"],
    preexec_fn=give_pipes, close_fds=False, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
    stderr=subprocess.DEVNULL)
os.close(to_chromium)
os.close(from_chromium)
writer = os.fdopen(commands, "wb")
reader = os.fdopen(replies, "rb")
pending = b""
last_id = 0


def call(method, params=None, session=None):
    """Sends a command and returns its result, skipping the events that come before it."""
    global last_id, pending
    last_id += 1
    message = {"id": last_id, "method": method, "params": params or {}}
    if session:
        message["sessionId"] = session
    writer.write(json.dumps(message).encode() + b"\0")
    writer.flush()
    while True:
        while b"\0" not in pending:
            data = reader.read1(1 << 16)
            if not data:
                sys.exit("chromium ended before answering " + method)
            pending += data
        text, pending = pending.split(b"\0", 1)
        reply = json.loads(text)
        if reply.get("id") == last_id:
            if "error" in reply:
                sys.exit("%s: %s" % (method, reply["error"]))
            return reply["result"]


try:
    targets = call("Target.getTargets")["targetInfos"]
    page = next(t["targetId"] for t in targets if t["type"] == "page")
    session = call("Target.attachToTarget", {"targetId": page, "flatten": True})["sessionId"]
    call("Page.bringToFront", None, session)
    call("Page.navigate", {"url": url}, session)
    start = time.monotonic()
    for i, seconds in enumerate(times):
        time.sleep(max(0.0, start + seconds - time.monotonic()))
        shot = call("Page.captureScreenshot", {"format": "png"}, session)
        with open(pattern % i, "wb") as out:
            out.write(base64.b64decode(shot["data"]))
    call("Browser.close")
except SystemExit:
    raise
finally:
    try:
        chromium.wait(timeout=20)
    except subprocess.TimeoutExpired:
        chromium.kill()
        chromium.wait()
