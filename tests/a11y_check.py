"""The running window as a screen reader sees it over AT-SPI: roles, names, focus, actions.

a11y_check.py DESCRIPTION REPORT OPENED-FILE
a11y_check.py --focused   prints the role and name of the window's control with the focus
Run with Debian's python3 (pyatspi). Prints a line per failed check; exit status 1 if any.
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

failures = []


def fail(what):
    print("FAIL:", what, flush=True)
    failures.append(what)


def pump():
    """Delivers the AT-SPI events that have arrived."""
    context = GLib.MainContext.default()
    while context.pending():
        context.iteration(False)


def poll(seconds, test):
    until = time.monotonic() + seconds
    while True:
        pump()
        if test():
            return True
        if time.monotonic() > until:
            return False
        time.sleep(0.05)


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Tarnwick" and app.childCount > 0:
            return app
    return None


def descendants(node):
    for child in node:
        yield child
        yield from descendants(child)


def states(node):
    return set(node.getState().getStates())


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return None, []
    return action, [action.getName(i) for i in range(action.nActions)]


def memo_text(memo):
    text = memo.queryText()
    return text.getText(0, text.characterCount)


def opened():
    try:
        return open(opened_file, encoding="utf-8").read().splitlines()
    except FileNotFoundError:
        return []


if sys.argv[1:] == ["--focused"]:
    app = application()
    focused = [node for node in descendants(app.getChildAtIndex(0)) if pyatspi.STATE_FOCUSED in states(node)] if app else []
    print(" / ".join(f"{node.getRoleName()} {node.name}" for node in focused) or "nothing")
    sys.exit(0)

description_file, report_file, opened_file = sys.argv[1:4]
description = open(description_file, encoding="utf-8").read()
report = open(report_file, encoding="utf-8").read()

# Events are recorded from before anything is done to the window.
events = []


def record(event):
    events.append((event.type, event.source, event.detail1, event.any_data))


for kind in ("object:state-changed:focused", "object:text-changed:insert"):
    pyatspi.Registry.registerEventListener(record, kind)

if not poll(20, lambda: application() is not None):
    fail("no application named Tarnwick on the accessibility bus")
    sys.exit(1)
app = application()

# Roles and names: the window first, then each control once, in the window.
window = app.getChildAtIndex(0)
if app.childCount != 1:
    fail(f"the application has {app.childCount} top-level objects, want 1")
if window.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) or window.name != "Tarnwick":
    fail(f"the top level is {window.getRoleName()} {window.name!r}, want a frame named 'Tarnwick'")
if not poll(5, lambda: pyatspi.STATE_ACTIVE in states(window)):
    fail("the window is not active after the window manager's focus")

want = [  # each once in the window: role, name
    ("link", "Tarnwick, made by the Tarnwick project: tarnwick.example"),
    ("panel", ""),
    ("push button", "Search"),
    ("text", "Puzzle and results"),
]
found = {role: [] for role, _ in want}
for node in descendants(window):
    role = node.getRoleName()
    if role in ("frame", "window", "dialog"):
        fail(f"{role} {node.name!r} inside the window takes a window's role")
    if role == "label":
        fail(f"label {node.name!r}: a plain label, want the credit line as a link")
    if (role, node.name) in want:
        found[role].append(node)
for role, name in want:
    if len(found[role]) != 1:
        fail(f"{len(found[role])} {role} named {name!r}, want 1")
if failures:
    sys.exit(1)
link, panel, button, memo = (found[role][0] for role, _ in want)

if panel.parent != window:
    fail("the panel is not the window's child")
if not button.description:
    fail("the Search button has no description of what it does")
if {pyatspi.STATE_EDITABLE, pyatspi.STATE_MULTI_LINE} - states(memo):
    fail("the memo is not exposed as multi-line editable text")
if pyatspi.STATE_FOCUSABLE not in states(link):
    fail("the credit line takes no focus; a keyboard cannot reach it")

# Focus at start: on Search.
if pyatspi.STATE_FOCUSED not in states(button):
    fail("Search does not have the focus at start")
if pyatspi.STATE_FOCUSED in states(memo):
    fail("the memo has the focus at start")


# Tab round the chain, Search, the memo, the credit line, and back: each change reaches the
# bus as a focus gained.
def focus_gains():
    return [e[1] for e in events if e[0] == "object:state-changed:focused" and e[2] == 1]


for key, target, name in (("Tab", memo, "the memo"), ("Tab", link, "the credit line"),
                          ("Tab", button, "Search"), ("shift+Tab", link, "the credit line"),
                          ("shift+Tab", memo, "the memo"), ("shift+Tab", button, "Search")):
    before = len(focus_gains())
    subprocess.run(["xdotool", "key", key], check=True)
    if not poll(5, lambda: len(focus_gains()) > before and focus_gains()[-1] == target):
        fail(f"{key}: no focus event for {name} (gains: {[o.name for o in focus_gains()[before:]]})")
    elif pyatspi.STATE_FOCUSED not in states(target):
        fail(f"{key}: {name} does not report the focus")
    elif any(o != target for o in focus_gains()[before:]):
        fail(f"{key}: the focus passed through {[o.name for o in focus_gains()[before:]]}")

# The memo's whole text through its text interface.
if memo_text(memo) != description:
    fail(f"the memo's text reads {memo_text(memo)[:80]!r}..., want the description")


def inserted():
    """The text the memo announced as inserted since the events were last cleared.

    Qt's text edit announces its line breaks as paragraph separators (U+2029); its text
    interface reads them as line feeds, at the same offsets.
    """
    return "".join(e[3] for e in events
                   if e[0] == "object:text-changed:insert" and e[1] == memo).replace("\u2029", "\n")


# Search's press action appends exactly the report, announced as inserted text.
action, names = actions(button)
if "Press" not in names:
    fail(f"Search's actions are {names}, want Press")
else:
    for press in ("first", "second"):
        want_text = description + report * (2 if press == "second" else 1)
        del events[:]
        action.doAction(names.index("Press"))
        if not poll(5, lambda: memo_text(memo) == want_text):
            fail(f"after the {press} press the memo reads ...{memo_text(memo)[-80:]!r}")
        if not poll(2, lambda: inserted() == report):
            fail(f"the {press} press announced {inserted()!r} as inserted, want the report")
        notices = [node for node in descendants(window) if node.getRoleName() == "notification"]
        if [node.name for node in notices] != [report.strip("\n")]:
            fail(f"after the {press} press the notifications are {[node.name for node in notices]}")
        elif {pyatspi.STATE_SHOWING} - states(notices[0]) or pyatspi.STATE_FOCUSABLE in states(notices[0]):
            fail(f"the notification is not shown, or takes the focus: {states(notices[0])}")

# The link's action opens the address once, as a click does, and leaves the memo alone.
before_text = memo_text(memo)
action, names = actions(link)
if "Press" not in names:
    fail(f"the credit link's actions are {names}, want Press")
else:
    action.doAction(names.index("Press"))
    if not poll(10, lambda: len(opened()) >= 1):
        fail("the link's action made no open request")
    time.sleep(0.5)  # a second request would be here by now
    if opened() != ["https://tarnwick.example/"]:
        fail(f"open requests after the link's action: {opened()}")
    if memo_text(memo) != before_text:
        fail("the link's action changed the memo")
    if pyatspi.STATE_FOCUSED not in states(button):
        fail("the link's action moved the focus off Search")

sys.exit(1 if failures else 0)
