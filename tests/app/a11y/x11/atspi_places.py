"""Prints, as JSON, where the AT-SPI tree of the process PID says its
showing objects are, and what it says of them: for each, its role, name,
states (selected, checked), extents on the desktop, whether it offers the
hyperlink interface, and the path of indexes from its window. Also the
showing objects drawn outside a scrolled box they are in ("hidden"), and
the links a hit test at the middle of their visible part does not find
("missed")."""
import json
import os
import sys

import pyatspi

# The app's late replies are waited for (tests/app/support/atspi_replies.py).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
import atspi_replies  # noqa: E402

SCROLLED = {pyatspi.ROLE_SCROLL_PANE, pyatspi.ROLE_VIEWPORT}


def extents(node):
    try:
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    except NotImplementedError:
        return None
    return (box.x, box.y, box.width, box.height)


def intersect(a, b):
    left, top = max(a[0], b[0]), max(a[1], b[1])
    right, bottom = min(a[0] + a[2], b[0] + b[2]), min(a[1] + a[3], b[1] + b[3])
    return (left, top, max(0, right - left), max(0, bottom - top))


def overlaps(a, b):
    part = intersect(a, b)
    return part[2] > 0 and part[3] > 0


def hyperlink(node):
    try:
        return node.queryHyperlink().getURI(0)
    except (NotImplementedError, AttributeError):
        return None


def hit(window, x, y):
    """The deepest object a hit test at (x, y) finds from `window`."""
    found = window
    for _ in range(60):
        try:
            inner = found.queryComponent().getAccessibleAtPoint(x, y, pyatspi.DESKTOP_COORDS)
        except NotImplementedError:
            return found
        if inner is None or inner == found:
            return found
        found = inner
    return found


def describe(node):
    return "%s '%s'" % (node.getRoleName(), node.name)


def walk(node, path, boxes, found, links, depth=0):
    if node is None or depth > 60:
        return
    states = node.getState()
    if not states.contains(pyatspi.STATE_SHOWING):
        return
    box = extents(node)
    found["nodes"].append({
        "path": path, "role": node.getRoleName(), "name": node.name,
        "selected": states.contains(pyatspi.STATE_SELECTED),
        "checked": states.contains(pyatspi.STATE_CHECKED),
        "extents": list(box) if box else None, "uri": hyperlink(node),
    })
    if box and box[2] > 0 and box[3] > 0:
        for scrolled in boxes:
            if not overlaps(box, scrolled[1]):
                found["hidden"].append("%s outside %s" % (describe(node), scrolled[0]))
                break
    inner = boxes + [(describe(node), box)] if node.getRole() in SCROLLED and box else boxes
    for index in range(node.childCount):
        walk(node.getChildAtIndex(index), path + [index], inner, found, links, depth + 1)
    if node.getRole() == pyatspi.ROLE_LINK and box and box[2] > 0 and box[3] > 0:
        for scrolled in boxes:
            box = intersect(box, scrolled[1])
        if box[2] > 0 and box[3] > 0:
            links.append((node, box))


def main():
    atspi_replies.wait_for_late_replies()
    pid = int(sys.argv[1])
    found = {"nodes": [], "hidden": [], "missed": []}
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for window in app:
            if window is None or not window.getState().contains(pyatspi.STATE_SHOWING):
                continue
            links = []
            walk(window, [], [], found, links)
            for link, box in links:
                at = hit(window, box[0] + box[2] // 2, box[1] + box[3] // 2)
                if at != link:
                    found["missed"].append("%s found %s" % (describe(link), describe(at)))
    json.dump(found, sys.stdout, ensure_ascii=False)


main()
