#!/usr/bin/env python3
"""Two windows of the program in one channel of the local server, under a
real X server: what the user does in one (draw a line, type a chat line,
clear the board, send a file) shows in the other. Screenshots of both
windows stay in the output folder. Every wait is bounded.

usage: two_instances_x11.py PROGRAM SERVER OUTDIR
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

PROGRAM, SERVER, OUT = sys.argv[1:4]
os.makedirs(OUT, exist_ok=True)
work = tempfile.mkdtemp(prefix="kt_two_")
procs = []


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, timeout=20).stdout.strip()


def wait_for(what, check, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        value = check()
        if value:
            return value
        time.sleep(0.2)
    raise SystemExit(f"timed out waiting for {what}")


def window(nick):
    return wait_for(f"{nick}'s window",
                    lambda: run("xdotool", "search", "--name", f"User : {nick}\\. Channel : lobby").split("\n")[0])


def grab(win, name):
    """The window's pixels as (width, height, rgb bytes); a PNG copy stays."""
    subprocess.run(["import", "-window", win, os.path.join(OUT, name + ".png")], check=True, timeout=20)
    ppm = os.path.join(work, name + ".ppm")
    subprocess.run(["import", "-window", win, "-depth", "8", ppm], check=True, timeout=20)
    data = open(ppm, "rb").read()
    # P6 header: magic, width, height, maximum, one blank, then the bytes.
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    return int(fields[1]), int(fields[2]), data[pos + 1:]


def dark_pixels(image, x0, y0, x1, y1):
    w, h, rgb = image
    count = 0
    for y in range(max(0, y0), min(h, y1)):
        for x in range(max(0, x0), min(w, x1)):
            i = 3 * (y * w + x)
            if rgb[i] < 90 and rgb[i + 1] < 90 and rgb[i + 2] < 90:
                count += 1
    return count


def answer_questions():
    """Yes to every open question (the boxes carry the program's name)."""
    boxes = wait_for("a question", lambda: run("xdotool", "search", "--name", "^Kestrova$"), 10)
    for box in boxes.split("\n"):
        run("xdotool", "windowactivate", "--sync", box)
        run("xdotool", "key", "--window", box, "Return")


def key(win, *keys):
    run("xdotool", "windowactivate", "--sync", win)
    run("xdotool", "key", "--window", win, *keys)


try:
    port_file = os.path.join(work, "port")
    procs.append(subprocess.Popen([SERVER, "--port", "0", "--channel", "lobby", "--port-file", port_file]))
    port = wait_for("the server", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    wins = {}
    for i, nick in enumerate(["alice", "bob"]):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, nick), QT_QPA_PLATFORM="xcb")
        procs.append(subprocess.Popen([PROGRAM, f"kest://{nick}@127.0.0.1:{port}/join=lobby"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wins[nick] = window(nick)
        run("xdotool", "windowmove", "--sync", wins[nick], str(i * 820), "0")
    a, b = wins["alice"], wins["bob"]
    time.sleep(2)
    grab(a, "alice-joined")

    # The whiteboard lies below the bars and the advertisement strip; the
    # line goes well inside it, away from the palette at its right.
    y = 260
    run("xdotool", "mousemove", "--window", a, "60", str(y))
    run("xdotool", "mousedown", "1")
    for x in range(60, 361, 20):
        run("xdotool", "mousemove", "--window", a, str(x), str(y))
        time.sleep(0.02)
    run("xdotool", "mouseup", "1")
    wait_for("the line at bob's",
             lambda: dark_pixels(grab(b, "bob-line"), 80, y - 3, 340, y + 4) >= 200, 15)
    assert dark_pixels(grab(a, "alice-line"), 80, y - 3, 340, y + 4) >= 200, "the line is not on alice's board"

    # A chat line typed at alice's shows in bob's history.
    before = dark_pixels(grab(b, "bob-before-chat"), 6, 410, 540, 540)
    run("xdotool", "mousemove", "--window", a, "300", "557", "click", "1")
    run("xdotool", "type", "--window", a, "hello from alice")
    key(a, "Return")
    wait_for("the chat line at bob's", lambda: dark_pixels(grab(b, "bob-chat"), 6, 410, 540, 540) > before + 20, 15)

    # Clearing alice's board clears bob's too.
    run("xdotool", "mousemove", "--window", a, "400", "300", "click", "1")
    key(a, "ctrl+b")
    answer_questions()
    time.sleep(1)
    grab(a, "alice-cleared")
    # Bob is asked whether alice may clear his board.
    answer_questions()
    wait_for("the cleared board at bob's",
             lambda: dark_pixels(grab(b, "bob-cleared"), 80, y - 3, 340, y + 4) < 20, 15)

    # Alice sends a file through the Files menu's Send dialog; bob's file
    # list opens below the chat with the file's row.
    sample = os.path.join(work, "notes.txt")
    with open(sample, "w") as f:
        f.write("minutes of the meeting\n" * 50)
    before = dark_pixels(grab(b, "bob-before-file"), 6, 515, 400, 540)
    run("xdotool", "windowactivate", "--sync", a)
    run("xdotool", "mousemove", "--window", a, "485", "8", "click", "1")
    time.sleep(1)
    # Send is the menu's first item.
    run("xdotool", "mousemove", "--window", a, "495", "34", "click", "1")
    send = wait_for("the Send dialog", lambda: run("xdotool", "search", "--name", "^Send$").split("\n")[0], 10)

    def press_send():
        # The path goes into its field at the dialog's middle (typed again
        # when a busy machine lost it); Send, enabled once it has come
        # through, lies below at the left.
        run("xdotool", "windowactivate", "--sync", send)
        run("xdotool", "mousemove", "--window", send, "185", "51", "click", "1")
        run("xdotool", "key", "--window", send, "ctrl+a")
        run("xdotool", "type", "--window", send, sample)
        time.sleep(1)
        grab(send, "alice-send")
        run("xdotool", "mousemove", "--window", send, "60", "77", "click", "1")
        time.sleep(0.5)
        return not run("xdotool", "search", "--name", "^Send$")
    wait_for("the Send dialog to close", press_send, 15)
    wait_for("the file at bob's", lambda: dark_pixels(grab(b, "bob-file"), 6, 515, 400, 540) > before + 40, 20)
    print("two instances: line, chat, clear and a sent file shown in both")
finally:
    for p in reversed(procs):
        p.terminate()
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)
