"""Reading a running program through AT-SPI, the way a screen reader or an automation tool
does: the helpers that the outside checks share (tests/accessibility/screen_check.py,
tests/package/program_check.py). They run inside a private D-Bus session on a virtual screen
(tests/support/virtual_screen.sh)."""
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

TIMEOUT = 90


def log(text):
    print(text, flush=True)


def nodes(root, depth=0):
    """Every accessible below root (depth first), tolerating objects that vanish."""
    if root is None or depth > 40:
        return
    yield root
    try:
        count = root.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = root.getChildAtIndex(i)
        except Exception:
            continue
        yield from nodes(child, depth + 1)


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == "SURK_QZ3":
                return app
        except Exception:
            pass
    return None


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, probe, program):
    """Polls probe until it gives something (returned) or TIMEOUT passes (None); exits when the
    program ends meanwhile."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        pump()
        if program.poll() is not None:
            sys.exit(f"FAIL: Das Programm endete vorzeitig ({program.returncode}), während auf {what} gewartet wurde")
        try:
            found = probe()
        except Exception:
            found = None
        if found:
            return found
        time.sleep(0.5)
    return None


def role(node):
    try:
        return node.getRole()
    except Exception:
        return None


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


def enabled(node):
    return node is not None and node.getState().contains(pyatspi.STATE_ENABLED)


def named(app, name, wanted_role=None):
    for n in nodes(app):
        try:
            if n.name == name and (wanted_role is None or role(n) == wanted_role):
                return n
        except Exception:
            pass
    return None


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return True
    return False


def status_texts(app):
    out = []
    for n in nodes(app):
        if role(n) == pyatspi.ROLE_STATUS_BAR:
            out += [c.name for c in nodes(n) if c is not n]
    return out


def start(program, work):
    """Starts a window manager and the program from its folder, with its output in
    work/program.log. Returns both processes."""
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    wm = subprocess.Popen(["openbox"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(0.5)
    with open(os.path.join(work, "program.log"), "w") as out:
        running = subprocess.Popen([program], cwd=os.path.dirname(os.path.realpath(program)), env=env,
                                   stdout=out, stderr=subprocess.STDOUT)
    return wm, running


def stop(wm, running):
    """Ends the program as a session end does (SIGTERM), then the window manager."""
    running.terminate()
    try:
        running.wait(10)
    except subprocess.TimeoutExpired:
        running.kill()
        running.wait()
    wm.terminate()
    wm.wait()


def app_of(running):
    """The program's accessible application, with every value read afresh instead of from the
    client-side cache; exits when it never appears."""
    app = wait_for("das Programm im AT-SPI-Baum", find_app, running)
    if app is None:
        sys.exit("FAIL: Das Programm erscheint nicht auf dem AT-SPI-Bus")
    app.set_cache_mask(Atspi.Cache.NONE)
    return app


def report(failures, work):
    """Prints the failures with the program's output and exits 1, or prints OK."""
    if failures:
        for f in failures:
            print("FAIL: " + f)
        with open(os.path.join(work, "program.log")) as f:
            print("--- Programmausgabe ---\n" + f.read())
        sys.exit(1)
    log("OK")
