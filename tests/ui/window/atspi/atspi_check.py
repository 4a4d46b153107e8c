#!/usr/bin/python3
"""The AT-SPI client side of run.sh: what a screen reader finds in the iZEL
window, and ENHANCE pressed through the accessible action.

    atspi_check.py DEMO_HOME SELECTED_SONGS

Expects `izel gui` to be starting on the desktop run.sh set up, on a demo home
with SELECTED_SONGS songs selected. Finds the iZEL application on the
accessibility bus, lists the window's controls with role and name, reads the
status lines, presses "Enhance Selected Songs" with its press action, and
waits for the status to change, the run to end and the enhanced files to be
written. Run it with the system Python, which has pyatspi.
"""

import os
import sys
import time

import pyatspi
from gi.repository import GLib

# Events the iZEL window sent while the check ran: (event type, source role,
# source name, detail), as a screen reader receives them.
EVENTS = []
EVENT_TYPES = [
    "object:property-change:accessible-name",
    "object:property-change:accessible-value",
    "object:text-changed",
    "object:state-changed:enabled",
]

BUTTONS = [
    "Enhance Selected Songs",
    "Enhance Entire Library",
    "Rip and Enhance CD",
    "Stop Processing",
    "Menu",
]


def pump_events():
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def wait_for(what, seconds, probe):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        pump_events()
        found = probe()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError("gave up waiting for " + what)


def izel_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "iZEL":
            return app
    return None


def izel_window(app):
    # The iZEL window, not the media host's window (also an application
    # window of the same process, titled "iZEL Media Host").
    for window in app:
        if window is None or window.name != "iZEL":
            continue
        if window.getState().contains(pyatspi.STATE_SHOWING):
            return window
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def is_on(node, state):
    return node.getState().contains(state)


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def value(node):
    try:
        return node.queryValue().currentValue
    except NotImplementedError:
        return None


def describe(node):
    states = [
        word
        for word, state in (
            ("showing", pyatspi.STATE_SHOWING),
            ("enabled", pyatspi.STATE_ENABLED),
            ("focusable", pyatspi.STATE_FOCUSABLE),
        )
        if is_on(node, state)
    ]
    line = "%-13s %-26r" % (node.getRoleName(), node.name)
    if node.description:
        line += " description=%r" % node.description
    if actions(node):
        line += " actions=%s" % ",".join(actions(node))
    if value(node) is not None:
        line += " value=%g" % value(node)
    return line + " [" + " ".join(states) + "]"


def by_name(window, role_name, name):
    for node in descendants(window):
        if node.getRoleName() == role_name and node.name == name:
            return node
    return None


def status_lines(window):
    # What a screen reader reads out: the shown labels' names (their text).
    return [
        n.name
        for n in descendants(window)
        if n.getRoleName() == "label" and n.name and is_on(n, pyatspi.STATE_SHOWING)
    ]


def press(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i).lower() in ("press", "click"):
            action.doAction(i)
            return
    raise AssertionError("no press action on %r" % node.name)


def top_level(node):
    while node is not None:
        parent = node.parent
        if parent is None or parent.getRoleName() == "application":
            return node
        node = parent
    return None


def listen(window):
    def heard(event):
        try:
            source = event.source
            if source is None or top_level(source) != window:
                return
            if event.type.startswith("object:state-changed"):
                detail = "on" if event.detail1 else "off"
            elif event.type.endswith("accessible-value"):
                detail = "%g" % value(source)
            else:
                detail = ""
            EVENTS.append((event.type, source.getRoleName(), source.name, detail))
        except Exception:  # the source may be gone already
            pass

    for event_type in EVENT_TYPES:
        pyatspi.Registry.registerEventListener(heard, event_type)


def announced(role_name):
    seen = []
    for event_type, role, name, detail in EVENTS:
        if role != role_name:
            continue
        line = ("%s %r %s" % (event_type, name, detail)).rstrip()
        if not seen or seen[-1] != line:
            seen.append(line)
    return seen


def enhanced_files(home):
    return sorted(f for _, _, files in os.walk(home) for f in files if " iZEL." in f)


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    home, selected = sys.argv[1], int(sys.argv[2])

    app = wait_for("the iZEL application on the accessibility bus", 60, izel_app)
    window = wait_for("the iZEL window", 30, lambda: izel_window(app))
    enhance = wait_for(
        "an available Enhance Selected Songs button",
        60,
        lambda: next(
            (b for b in [by_name(window, "push button", BUTTONS[0])]
             if b is not None and is_on(b, pyatspi.STATE_ENABLED)),
            None,
        ),
    )
    before = wait_for("the status lines", 30, lambda: status_lines(window))

    print("application: %r (%s)" % (app.name, app.getRoleName()))
    for top in app:
        if top is not None:
            print("  top level: " + describe(top))
    print("window:      " + describe(window))
    for node in descendants(window):
        print("  " + describe(node))
    missing = [name for name in BUTTONS if by_name(window, "push button", name) is None]
    assert not missing, "push buttons not found: %s" % missing
    progress = next(n for n in descendants(window) if n.getRoleName() == "progress bar")
    stop = by_name(window, "push button", "Stop Processing")
    print("status read: " + " / ".join(before))

    # The progress display only shows the run: its value actions change nothing.
    for name in ("Increase", "Decrease"):
        if name in actions(progress):
            progress.queryAction().doAction(actions(progress).index(name))
    pump_events()
    assert value(progress) == 0, "the progress display moved: %g" % value(progress)

    listen(window)

    print("pressing %r through its AT-SPI action" % enhance.name)
    press(enhance)
    during = wait_for(
        "the status to change", 30,
        lambda: (lambda now: now if now != before else None)(status_lines(window)))
    print("status read: " + " / ".join(during))
    print("stop:        " + describe(stop))
    wait_for("the run to end", 180,
             lambda: len(enhanced_files(home)) == selected
             and not is_on(stop, pyatspi.STATE_ENABLED))
    after = wait_for(
        "the closing status", 30,
        lambda: (lambda now: now if now != during else None)(status_lines(window)))
    print("status read: " + " / ".join(after))
    print("progress:    " + describe(progress))
    print("after the run:")
    for node in descendants(window):
        if node.getRoleName() in ("push button", "label") and is_on(node, pyatspi.STATE_SHOWING):
            print("  " + describe(node))
    print("enhanced through AT-SPI: " + ", ".join(enhanced_files(home)))

    # After a run the playback window opens; the ENHANCE buttons wait for it.
    playback = wait_for("the playback window", 30, lambda: next(
        (w for w in app if w is not None and w != window and w.name == "iZEL"
         and is_on(w, pyatspi.STATE_SHOWING)), None))
    print("playback window: " + describe(playback))
    for node in descendants(playback):
        print("  " + describe(node))
    press(by_name(playback, "push button", "Close"))
    entire = by_name(window, "push button", "Enhance Entire Library")
    wait_for("the buttons available again after the playback window closed", 30,
             lambda: is_on(entire, pyatspi.STATE_ENABLED))
    print("playback window closed through AT-SPI; now:")
    for name in BUTTONS:
        print("  " + describe(by_name(window, "push button", name)))
    print("  status read: " + " / ".join(status_lines(window)))

    for role in ("label", "progress bar", "push button"):
        heard = announced(role)
        print("announced by %s (%d events, %d distinct in a row):" % (
            role, sum(1 for e in EVENTS if e[1] == role), len(heard)))
        for line in heard[:10]:
            print("    " + line)
        if len(heard) > 10:
            print("    ... (%d more)" % (len(heard) - 11))
            print("    " + heard[-1])
    assert announced("label"), "no status change was announced"
    return 0


if __name__ == "__main__":
    sys.exit(main())
