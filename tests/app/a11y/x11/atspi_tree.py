"""Prints, as JSON, what the AT-SPI tree of the process PID shows: for each
showing window its name and the interactive elements that have no name, and
the texts of its text objects. With a second argument "X,Y,W,H" (a panel's
place on the screen), also the focusable elements outside the object of
that place of which it leaves no useful part (of the part that shows): less
than half of it each way, or for a list or its row less than a third of its
width or half its height."""
import json
import os
import sys

import pyatspi

# The app's late replies are waited for (tests/app/support/atspi_replies.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_replies  # noqa: E402

INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_LIST,
}


def interactive(node, states):
    return node.getRole() in INTERACTIVE or states.contains(pyatspi.STATE_FOCUSABLE)


def extents(node):
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, max(0, right - left), max(0, bottom - top))


LISTS = {pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_ITEM}


def largest_left(cover, box):
    """The largest of the four strips of `box` around `cover`, as (w, h)."""
    over = intersect(cover, box)
    if over[2] == 0 or over[3] == 0:
        return box[2], box[3]
    return max([(over[0] - box[0], box[3]),
                (box[0] + box[2] - over[0] - over[2], box[3]),
                (box[2], over[1] - box[1]),
                (box[2], box[1] + box[3] - over[1] - over[3])],
               key=lambda strip: strip[0] * strip[1])


def under(cover, box, role):
    width, height = largest_left(cover, box)
    if role in LISTS:
        return width * 3 < box[2] or height * 2 < box[3]
    return width * 2 < box[2] or height * 2 < box[3]


def check_covered(node, states, found, cover, clip):
    """The part of the screen `node` leaves its children to draw in; None
    when the walk goes no further below it: not into the cover."""
    if cover is None:
        return clip
    try:
        box = extents(node)
    except NotImplementedError:
        return clip
    if box == cover:
        return None
    # What shows of it is what its ancestors leave it, as with its drawing.
    shown = box if clip is None else intersect(box, clip)
    if (states.contains(pyatspi.STATE_FOCUSABLE) and shown[2] > 0 and shown[3] > 0
            and under(cover, shown, node.getRole())):
        found["covered"].append("%s '%s'" % (node.getRoleName(), node.name))
    return shown


def walk(node, found, cover, clip=None, depth=0):
    if node is None or depth > 60:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    if interactive(node, states) and not (node.name or "").strip():
        found["unnamed"].append("%s (%s)" % (node.getRoleName(), node.description))
    clip = check_covered(node, states, found, cover, clip)
    if cover is not None and clip is None:
        return
    try:
        text = node.queryText()
        found["texts"].append(text.getText(0, text.characterCount))
    except NotImplementedError:
        pass
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), found, cover, clip, depth + 1)


def main():
    atspi_replies.wait_for_late_replies()
    pid = int(sys.argv[1])
    cover = tuple(int(n) for n in sys.argv[2].split(",")) if len(sys.argv) > 2 else None
    windows = []
    desktop = pyatspi.Registry.getDesktop(0)
    for app in desktop:
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            found = {"name": window.name, "unnamed": [], "texts": [], "covered": []}
            walk(window, found, cover)
            if window.getState().contains(pyatspi.STATE_SHOWING):
                windows.append(found)
    json.dump({"windows": windows}, sys.stdout)


main()
