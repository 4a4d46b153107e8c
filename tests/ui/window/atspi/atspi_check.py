#!/usr/bin/env python3
"""The iZEL window as a screen reader meets it, through AT-SPI.

On a demo home with two songs selected, starts `izel gui` on a private X
display (Xvfb) and session bus, then, as an AT-SPI client: finds the iZEL
window's push buttons by name, reads the status lines, presses "Enhance
Selected Songs" with its press action and reads the status until the run is
over and the songs are enhanced.

    atspi_check.py IZEL_BINARY

Exits 77 (skipped) when Xvfb, dbus-run-session or pyatspi is missing. A manual
check for now (not in ctest): run it with the Python that has pyatspi.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
SONGS = ["Morning Drive", "Coastline"]


def skip(why):
    print("skipped: " + why)
    return SKIPPED


def wait_for(what, seconds, probe):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("gave up waiting for " + what)


def demo_environment(izel, home):
    subprocess.run([izel, "demo", home], check=True, stdout=subprocess.DEVNULL)
    dump = subprocess.run(
        ["bash", "-c", '. "$0/demo.env" && env -0', home],
        check=True,
        capture_output=True,
    ).stdout
    env = dict(item.split("=", 1) for item in dump.decode().split("\0") if "=" in item)
    return env


def find_izel_app(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is not None and app.name == "izel":
            return app
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def izel_window(app):
    for window in app:
        if window is not None and window.name == "iZEL":
            return window
    return None


def by_name(window, role_name, name):
    for node in descendants(window):
        if node.getRoleName() == role_name and node.name == name:
            return node
    return None


def texts(window):
    return [n.name for n in descendants(window) if n.getRoleName() == "label" and n.name]


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("Press", "press", "click"):
            action.doAction(i)
            return
    raise AssertionError("no press action on " + node.name)


def inner(izel):
    import pyatspi  # noqa: E402 (imported inside the private session)

    home = tempfile.mkdtemp(prefix="izel-atspi-")
    display = ":%d" % (40 + os.getpid() % 50)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24"],
                            stderr=subprocess.DEVNULL)
    gui = None
    try:
        time.sleep(1.0)
        env = demo_environment(izel, home)
        subprocess.run([izel, "library", "select"] + SONGS, env=env, check=True,
                       stdout=subprocess.DEVNULL)
        env.update({"DISPLAY": display, "QT_QPA_PLATFORM": "xcb",
                    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "IZEL_SOUND": "off",
                    "QT_ACCESSIBILITY": "1"})
        gui = subprocess.Popen([izel, "gui"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
        app = wait_for("the iZEL application on the accessibility bus", 60,
                       lambda: find_izel_app(pyatspi))
        window = wait_for("the iZEL window", 30, lambda: izel_window(app))
        enhance = wait_for(
            "an available Enhance Selected Songs button", 60,
            lambda: (lambda b: b if b is not None and b.getState().contains(
                pyatspi.STATE_ENABLED) else None)(by_name(window, "push button",
                                                          "Enhance Selected Songs")))
        for name in ("Enhance Entire Library", "Rip and Enhance CD", "Stop Processing", "Menu"):
            assert by_name(window, "push button", name) is not None, name
        status = wait_for("the status lines", 30,
                          lambda: [t for t in texts(window) if t.startswith("Press ENHANCE")])
        print("status read:", " / ".join(texts(window)))
        assert status, texts(window)
        press(enhance)
        wait_for("the run to start", 30,
                 lambda: any(t.startswith("Processing") or t.startswith("Enhancing")
                             for t in texts(window))
                 or by_name(window, "push button", "Stop Processing").getState().contains(
                     pyatspi.STATE_ENABLED))
        print("during the run:", " / ".join(texts(window)))
        wait_for("the run to end", 180,
                 lambda: not by_name(window, "push button", "Stop Processing").getState()
                 .contains(pyatspi.STATE_ENABLED))
        print("after the run:", " / ".join(texts(window)))
        made = [f for _, _, files in os.walk(home) for f in files if " iZEL." in f]
        assert len(made) == len(SONGS), made
        print("enhanced through AT-SPI:", ", ".join(sorted(made)))
        return 0
    finally:
        if gui is not None:
            gui.terminate()
            try:
                gui.wait(20)
            except subprocess.TimeoutExpired:
                gui.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    izel = os.path.abspath(sys.argv[1])
    if len(sys.argv) > 2 and sys.argv[2] == "--inner":
        return inner(izel)
    for tool in ("Xvfb", "dbus-run-session"):
        if shutil.which(tool) is None:
            return skip(tool + " is not installed")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        return skip("pyatspi is not installed (python3-pyatspi)")
    return subprocess.call(["dbus-run-session", "--", sys.executable, __file__, izel, "--inner"])


if __name__ == "__main__":
    sys.exit(main())
