#!/usr/bin/python3
"""What a screen reader reads of tavrelo, over AT-SPI.

  atspi.py wait APP WINDOW [SECONDS]   until APP shows a window named WINDOW
  atspi.py dump APP WINDOW             the window's tree, one JSON object a line:
                                       index, parent (its index), depth, role,
                                       name, description, states, children
  atspi.py check APP WINDOW            the tree; exit 1 naming every interactive
                                       object without a name
  atspi.py press APP WINDOW NAME       the first object named NAME does its
                                       first action (Press)
  atspi.py editor DUMP DESCRIPTION TABS the editor's dump holds a frame, a page tab
                                       list of TABS page tabs (one selected), each
                                       with its close button as its one child,
                                       and a canvas described as DESCRIPTION
  atspi.py cycle DUMP EVENTS           the focus events in EVENTS hold one whole
                                       Tab cycle through the window of DUMP: it
                                       reaches every enabled control shown, and
                                       follows the screen (the top bar left to
                                       right, then the rail, the canvas, the
                                       style bar, the zoom pill)
  atspi.py listen FILE                 the events a screen reader listens to, one
                                       JSON line each in FILE, until killed; a
                                       line {"listening": true} first. Focus
                                       events carry the object's extents.

Run with Debian's python3 (pyatspi comes from python3-pyatspi).
"""
import json
import sys
import time

import pyatspi

# The roles a user acts on: each needs a name a screen reader can say.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_PAGE_TAB,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM,
    pyatspi.ROLE_RADIO_MENU_ITEM, pyatspi.ROLE_LINK, pyatspi.ROLE_TREE_ITEM,
    pyatspi.ROLE_TABLE_CELL,
}
# Read-only text is reading matter, not a control.
EDITABLE_ONLY = {pyatspi.ROLE_TEXT, pyatspi.ROLE_TABLE_CELL}


def role_name(o):
    return o.getRoleName()


def states(o):
    s = o.getState()
    return sorted(pyatspi.stateToString(x) for x in s.getStates())


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        try:
            if a is not None and a.name == name:
                return a
        except Exception:
            pass
    return None


def window_named(app, title):
    if app is None:
        return None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        try:
            if w is not None and w.name == title and pyatspi.STATE_SHOWING in w.getState().getStates():
                return w
        except Exception:
            pass
    return None


def find(app, title, seconds=30.0):
    end = time.monotonic() + seconds
    while True:
        w = window_named(app_named(sys.argv[2]), title)
        if w is not None or time.monotonic() > end:
            return w
        time.sleep(0.1)


def walk(o, depth=0, parent=-1, counter=None):
    """(index, parent index, depth, object) for `o` and everything below it."""
    counter = counter if counter is not None else [0]
    index = counter[0]
    counter[0] += 1
    yield index, parent, depth, o
    for i in range(o.childCount):
        c = o.getChildAtIndex(i)
        if c is not None:
            yield from walk(c, depth + 1, index, counter)


def extents(o):
    try:
        e = o.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:
        return None


def line(index, parent, depth, o):
    return {
        "index": index, "parent": parent, "depth": depth, "role": role_name(o), "name": o.name,
        "description": o.description, "states": states(o), "children": o.childCount, "extents": extents(o),
    }


def unnamed(o):
    role = o.getRole()
    if role not in INTERACTIVE or o.name:
        return False
    st = o.getState()
    if role in EDITABLE_ONLY and not st.contains(pyatspi.STATE_EDITABLE):
        return False
    # Only what is on the screen: a hidden page's controls are not reached.
    return st.contains(pyatspi.STATE_SHOWING)


def load(path):
    return [json.loads(l) for l in open(path) if l.strip()]


def expect_editor(dump, description, tabs):
    """Faults in the editor's tree, as sentences."""
    faults = []
    if dump[0]["role"] != "frame":
        faults.append(f"the window is a {dump[0]['role']}, not a frame")
    lists = [o for o in dump if o["role"] == "page tab list"]
    if len(lists) != 1:
        faults.append(f"{len(lists)} page tab lists")
    else:
        pages = [o for o in dump if o["parent"] == lists[0]["index"]]
        if len(pages) != tabs or any(p["role"] != "page tab" for p in pages):
            faults.append(f"the page tab list holds {[(p['role'], p['name']) for p in pages]}, not {tabs} page tabs")
        if sum("selected" in p["states"] for p in pages) != 1:
            faults.append("not exactly one page tab selected")
        for p in pages:
            kids = [o for o in dump if o["parent"] == p["index"]]
            if [(k["role"], k["name"]) for k in kids] != [("push button", "Close tab")]:
                faults.append(f"page tab {p['name']!r} holds {[(k['role'], k['name']) for k in kids]}")
            if not p["name"] or "selectable" not in p["states"]:
                faults.append(f"page tab {p['name']!r}: no name or not selectable")
    canvases = [o for o in dump if o["name"] == "Screenshot canvas"]
    if len(canvases) != 1 or canvases[0]["role"] != "canvas":
        faults.append(f"the canvas is {[(c['role'], c['name']) for c in canvases]}")
    elif canvases[0]["description"] != description:
        faults.append(f"the canvas is described {canvases[0]['description']!r}, not {description!r}")
    return faults


def centre(extents):
    x, y, w, h = extents
    return x + w / 2, y + h / 2


def tab_cycle(dump, events):
    """Faults of the Tab cycle the focus events show, as sentences."""
    focused = [e for e in events if e.get("type", "").startswith("object:state-changed:focused")
               and e.get("detail1") == 1 and e.get("role") != "frame"]
    first = next((e for e in focused if e["role"] == "page tab"), None)
    starts = [i for i, e in enumerate(focused) if first and (e["role"], e["name"]) == (first["role"], first["name"])]
    if len(starts) < 2:
        return [f"no whole cycle from the first page tab: {[(e['role'], e['name']) for e in focused]}"]
    cycle = focused[starts[0]:starts[1]]
    names = [e["name"] for e in cycle]
    print("Tab order: " + " → ".join(f"{e['name']} ({e['role']})" for e in cycle))
    faults = []
    # Every enabled control shown is reached.
    reached = [(e["role"], e["name"]) for e in cycle]
    for o in dump:
        st = o["states"]
        if "focusable" in st and "enabled" in st and "showing" in st and o["role"] not in ("filler", "label"):
            if (o["role"], o["name"]) not in reached:
                faults.append(f"Tab never reaches {o['role']} {o['name']!r}")
    # The top bar, left to right, before anything below it.
    canvas = next((o for o in dump if o["name"] == "Screenshot canvas"), None)
    if canvas is None or not canvas["extents"]:
        return faults + ["no canvas in the window"]
    top = canvas["extents"][1]
    bar = [i for i, e in enumerate(cycle) if e.get("extents") and centre(e["extents"])[1] < top]
    if bar != list(range(len(bar))):
        faults.append(f"the top bar's controls are not first: {[names[i] for i in bar]}")
    xs = [centre(cycle[i]["extents"])[0] for i in bar]
    if xs != sorted(xs):
        faults.append(f"the top bar is not walked left to right: {[names[i] for i in bar]}")
    # Then the rail, the canvas, the style bar and the zoom pill.
    order = ["Select and move", "Screenshot canvas", "Red", "Zoom Out"]
    at = [names.index(n) if n in names else -1 for n in order]
    if -1 in at or at != sorted(at) or (bar and at[0] < len(bar)):
        faults.append(f"the content is not walked rail, canvas, style bar, zoom: {dict(zip(order, at))}")
    return faults


def main():
    verb = sys.argv[1]
    if verb in ("editor", "cycle"):
        dump = load(sys.argv[2])
        faults = (expect_editor(dump, sys.argv[3], int(sys.argv[4])) if verb == "editor"
                  else tab_cycle(dump, load(sys.argv[3])))
        for f in faults:
            print(f"FAULT {f}", file=sys.stderr)
        return 1 if faults else 0
    if verb == "listen":
        out = open(sys.argv[2], "w", buffering=1)

        def record(e):
            try:
                src = e.source
                record = {
                    "type": e.type, "detail1": e.detail1, "detail2": e.detail2,
                    "role": role_name(src) if src else None, "name": src.name if src else None,
                }
                if e.type.startswith("object:state-changed:focused") and src:
                    record["extents"] = extents(src)
                out.write(json.dumps(record) + "\n")
            except Exception as x:  # an object gone before it was read
                out.write(json.dumps({"type": e.type, "error": str(x)}) + "\n")

        for kind in ("object:state-changed:showing", "object:property-change:accessible-name",
                     "object:announcement", "object:state-changed:focused", "window:activate"):
            pyatspi.Registry.registerEventListener(record, kind)
        out.write(json.dumps({"listening": True}) + "\n")
        pyatspi.Registry.start()
        return 0

    app, title = sys.argv[2], sys.argv[3]
    if verb == "wait":
        seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 30.0
        return 0 if find(app, title, seconds) is not None else 1
    w = find(app, title, 10)
    if w is None:
        print(f"no window {title!r} of {app!r}", file=sys.stderr)
        return 2
    if verb == "dump":
        for index, parent, depth, o in walk(w):
            print(json.dumps(line(index, parent, depth, o)))
        return 0
    if verb == "check":
        bad = 0
        for index, parent, depth, o in walk(w):
            print(json.dumps(line(index, parent, depth, o)))
            if unnamed(o):
                print(f"UNNAMED {role_name(o)} #{index} (description {o.description!r}; parent: "
                      f"{o.parent.getRoleName()} {o.parent.name!r})", file=sys.stderr)
                bad += 1
        return 1 if bad else 0
    if verb == "press":
        for _, _, _, o in walk(w):
            if o.name == sys.argv[4]:
                action = o.queryAction()
                action.doAction(0)
                return 0
        print(f"nothing named {sys.argv[4]!r}", file=sys.stderr)
        return 1
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
