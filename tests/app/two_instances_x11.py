#!/usr/bin/env python3
"""Two windows of the program in one channel of the local server, under a
real X server: what the user does in one (draw a line, type a chat line,
clear the board, send a file, record a line as a macro and play it) shows
in the other. Screenshots of both windows stay in the output folder. Every
wait is bounded.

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


def draw_line(win, y):
    """Drags the pointer across the board from x 60 to 360 at y."""
    run("xdotool", "mousemove", "--window", win, "60", str(y))
    run("xdotool", "mousedown", "1")
    for x in range(60, 361, 20):
        run("xdotool", "mousemove", "--window", win, str(x), str(y))
        time.sleep(0.02)
    run("xdotool", "mouseup", "1")


def line_at(image, y):
    """A drawn line across the board at y: dark along it, light just above
    and below (a window's black remnant is dark all over)."""
    return (dark_pixels(image, 80, y - 3, 340, y + 4) >= 200 and dark_pixels(image, 80, y - 14, 340, y - 7) < 20
            and dark_pixels(image, 80, y + 8, 340, y + 15) < 20)


def answer_questions():
    """Yes to every open question (the boxes carry the program's name; the
    search ignores case, and the program's own hidden windows are named in
    lower case), each gone before this returns."""
    def boxes():
        found = run("xdotool", "search", "--name", "^Kestrova$").split()
        return [w for w in found if run("xdotool", "getwindowname", w) == "Kestrova"]
    for box in wait_for("a question", boxes, 10):
        def press():
            # Again while it stands: a busy machine may lose the key.
            key(box, "Return")
            time.sleep(0.5)
            return box not in boxes()
        wait_for("the question to close", press, 10)


def key(win, *keys):
    # Without a window manager, activating leaves the input focus where a
    # closed dialog had it. The keys go through the server's keyboard: Qt
    # may miss the modifiers of keys sent to a window.
    run("xdotool", "windowactivate", "--sync", win)
    run("xdotool", "windowfocus", "--sync", win)
    run("xdotool", "key", *keys)


def recording_buttons(image):
    """The centres of Record, Play, Stop and Pause on the recording bar:
    Record's red dot, then the dark icons to its right."""
    w, h, rgb = image
    for y in range(20, 56):
        reds = [x for x in range(w) if rgb[3 * (y * w + x)] > 150 and max(rgb[3 * (y * w + x) + 1:3 * (y * w + x) + 3]) < 60]
        if reds:
            break
    else:
        raise SystemExit("no recording bar")
    record, row = sum(reds) // len(reds), y
    dark = [x for x in range(record + 8, min(w, record + 200))
            if any(max(rgb[3 * (yy * w + x):3 * (yy * w + x) + 3]) < 90 for yy in range(row - 8, row + 9))]
    icons, start = [], None
    for i, x in enumerate(dark):
        if start is None:
            start = x
        if i + 1 == len(dark) or dark[i + 1] - x > 8:
            icons.append((start + x) // 2)
            start = None
    if len(icons) < 3:
        raise SystemExit(f"recording bar icons not found: {icons}")
    return record, icons[0], icons[1], row


def name_record(title, name):
    """Types the name into the record-name dialog of that caption and
    presses OK (again when a busy machine lost the keys)."""
    dialog = wait_for(f"the dialog {title!r}", lambda: run("xdotool", "search", "--name", f"^{title}$").split("\n")[0], 10)

    def answer():
        key(dialog, "ctrl+a")
        run("xdotool", "type", name)
        time.sleep(0.5)
        key(dialog, "Return")
        time.sleep(0.5)
        return not run("xdotool", "search", "--name", f"^{title}$")
    wait_for(f"the dialog {title!r} to close", answer, 15)


try:
    port_file = os.path.join(work, "port")
    procs.append(subprocess.Popen([SERVER, "--port", "0", "--channel", "lobby", "--port-file", port_file, "--recorder"]))
    port = wait_for("the server", lambda: os.path.exists(port_file) and open(port_file).read().strip())
    wins = {}
    for i, nick in enumerate(["alice", "bob"]):
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, nick), QT_QPA_PLATFORM="xcb")
        procs.append(subprocess.Popen([PROGRAM, f"kest://{nick}@127.0.0.1:{port}/join=lobby"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        wins[nick] = window(nick)
        # Wide enough for every tool bar in one row, the recording bar's
        # buttons included.
        run("xdotool", "windowsize", "--sync", wins[nick], "1180", "600")
        run("xdotool", "windowmove", "--sync", wins[nick], str(i * 1200), "0")
    a, b = wins["alice"], wins["bob"]
    time.sleep(2)
    grab(a, "alice-joined")

    # The whiteboard lies below the bars and the advertisement strip; the
    # line goes well inside it, away from the palette at its right.
    y = 260
    draw_line(a, y)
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

    # Alice records a line through the recording bar (the local server's
    # recorder member is in the channel). Bob's client keeps what she sends
    # while recording instead of showing it, until she plays the record.
    run("xdotool", "windowactivate", "--sync", a)
    time.sleep(0.5)
    record, play, stop, bar = recording_buttons(grab(a, "alice-recording-bar"))
    run("xdotool", "mousemove", "--window", a, str(record), str(bar), "click", "1")
    name_record("Start recording the session", "talk")
    time.sleep(1)
    y2 = 330
    draw_line(a, y2)
    # The drawing leaves before the Stop line, which would overtake it.
    time.sleep(1.5)
    run("xdotool", "mousemove", "--window", a, str(stop), str(bar), "click", "1")
    time.sleep(1.5)
    wait_for("the recorded line on alice's board", lambda: line_at(grab(a, "alice-recorded"), y2), 10)
    # Retried only while what a closed dialog left on the screen is redrawn.
    wait_for("bob's board without the recorded line",
             lambda: dark_pixels(grab(b, "bob-recorded"), 80, y2 - 14, 340, y2 + 15) < 20, 10)

    # Alice clears her board, then plays the record: the line arrives at bob's.
    run("xdotool", "mousemove", "--window", a, "400", "300", "click", "1")
    key(a, "ctrl+b")
    answer_questions()
    answer_questions()
    wait_for("alice's board cleared", lambda: dark_pixels(grab(a, "alice-cleared-again"), 80, y2 - 3, 340, y2 + 4) < 20, 15)
    run("xdotool", "mousemove", "--window", a, str(play), str(bar), "click", "1")
    name_record("Play the record", "talk")
    wait_for("the played line at bob's", lambda: line_at(grab(b, "bob-played"), y2), 15)
    print("two instances: line, chat, clear, a sent file and a played macro shown in both")
finally:
    for p in reversed(procs):
        p.terminate()
    for p in procs:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)
