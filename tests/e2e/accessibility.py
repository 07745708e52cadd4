#!/usr/bin/python3
"""What a screen reader hears of Plenwick with Starter.qxv open, read through AT-SPI.

Drives the program with real keys (xdotool) and listens on the accessibility bus as a screen
reader does: focus changes, names and descriptions. Prints what it heard at each step; exits
non-zero at the first thing that is not as a listener needs it. Ends with the other puzzle open.

Starter.qxv: 5 rows of 7 columns; row 1 is "SAT POT", so 1 Across ("Took a seat") starts at the
top left, a block follows it, and 3 Across ("Pan for cooking soup") starts in column 5.
"""

import argparse
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

KEY_CODES = {"S": "39", "A": "38", "T": "28"}

parser = argparse.ArgumentParser()
parser.add_argument("--rows", type=int, required=True)
parser.add_argument("--columns", type=int, required=True)
parser.add_argument("--other", required=True, help="a puzzle to open after this one")
parser.add_argument("--other-rows", type=int, required=True)
parser.add_argument("--other-columns", type=int, required=True)
parser.add_argument("--patience", type=float, default=3)
args = parser.parse_args()

heard = []  # (event type, name, description) in the order they came


def fail(message):
    print("FAIL: " + message)
    print("events heard:")
    for event in heard:
        print("   ", event)
    sys.stdout.flush()
    sys.exit(1)


def pump(seconds, until=lambda: False):
    """Lets events arrive for at most `seconds` (times the patience), or until `until()`."""
    deadline = time.monotonic() + seconds * args.patience
    context = GLib.MainContext.default()
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        if until():
            return True
        time.sleep(0.02)
    return until()


def on_event(event):
    try:
        source = event.source
        name = source.name or ""
        description = source.description or ""
        role = source.getRoleName()
    except Exception:  # the object went away before we asked
        return
    if event.type.startswith("object:state-changed:focused") and not event.detail1:
        return
    heard.append((event.type, role, name, description))


def press(*keys):
    subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)


def find(root, role, depth=0, name=None):
    """The first object of `role` (and `name`) under root, not looking into tables."""
    try:
        if root.getRole() == role and (name is None or root.name == name):
            return root
        if root.getRole() == pyatspi.ROLE_TABLE or depth > 12:
            return None
        for i in range(root.childCount):
            found = find(root.getChildAtIndex(i), role, depth + 1, name)
            if found is not None:
                return found
    except Exception:
        return None
    return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and (app.name or "").lower() == "plenwick":
            return app
    return None


def heard_since(mark, kind, name_ends=None, name=None):
    for event in heard[mark:]:
        if not event[0].startswith(kind):
            continue
        if name_ends is not None and not event[2].endswith(name_ends):
            continue
        if name is not None and event[2] != name:
            continue
        return event
    return None


def wait_for(mark, kind, what, **match):
    if not pump(5, lambda: heard_since(mark, kind, **match) is not None):
        fail("no %s event %s" % (kind, what))
    return heard_since(mark, kind, **match)


# --- the application and its table ---------------------------------------------------------

app = None
if not pump(10, lambda: application() is not None):
    fail("no application named plenwick on the accessibility bus")
app = application()
grid = find(app, pyatspi.ROLE_TABLE)
if grid is None:
    fail("the application shows no table")
table = grid.queryTable()
print("table %r: %d rows, %d columns" % (grid.name, table.nRows, table.nColumns))
if (table.nRows, table.nColumns) != (args.rows, args.columns):
    fail("the table has %d rows and %d columns, the puzzle %d and %d"
         % (table.nRows, table.nColumns, args.rows, args.columns))

for kind in ("object:state-changed:focused", "object:property-change:accessible-name",
             "object:property-change:accessible-description"):
    pyatspi.Registry.registerEventListener(on_event, kind)
# The program learns of the new listeners through the bus's registry.
pump(1)


def cell(row, column):
    return table.getAccessibleAt(row, column)


first = cell(0, 0)
expected = "1 Across, 1 Down, row 1, column 1, blank"
if first.name != expected:
    fail("the cursor cell is named %r, not %r" % (first.name, expected))
if not first.getState().contains(pyatspi.STATE_FOCUSED):
    fail("the cursor cell is not the focused one")
print("before typing, the cursor cell: %r, described %r" % (first.name, first.description))

# --- typing a word: what a listener hears at each letter -------------------------------------

print("typing SAT into 1 Across:")
for step, letter in enumerate("SAT"):
    mark = len(heard)
    press(KEY_CODES[letter])
    typed = wait_for(mark, "object:property-change:accessible-name",
                     "for the typed letter %s" % letter, name_ends=", " + letter)
    # The cursor moves on to the next cell, which takes the focus.
    next_name = cell(0, step + 1).name
    focused = wait_for(mark, "object:state-changed:focused",
                       "for the next cell after %s" % letter, name=next_name)
    print("  %s: the typed cell is now %r" % (letter, typed[2]))
    print("     focus on %r, described %r" % (focused[2], focused[3]))
    if step < 2 and not focused[3].startswith("1 Across, 3 letters: "):
        fail("the cell after %s is not described by its clue: %r" % (letter, focused[3]))

if cell(0, 0).name != "1 Across, 1 Down, row 1, column 1, S":
    fail("after typing, the first cell is named %r" % cell(0, 0).name)

# --- an arrow key into another word ----------------------------------------------------------

mark = len(heard)
press("Right")
target = "3 Across, 3 Down, row 1, column 5, blank"
focused = wait_for(mark, "object:state-changed:focused", "after the Right arrow", name=target)
clue = "3 Across, 3 letters: blank, blank, blank. Pan for cooking soup"
if not pump(5, lambda: cell(0, 4).description == clue):
    fail("the clue of the new word is %r, not %r" % (cell(0, 4).description, clue))
described = heard_since(mark, "object:property-change:accessible-description")
print("Right arrow: focus on %r" % focused[2])
print("  description %r%s" % (cell(0, 4).description,
                              " (told as a change)" if described else ""))

# --- the menu from the keyboard ---------------------------------------------------------------

mark = len(heard)
press("shift+F10")
item = wait_for(mark, "object:state-changed:focused", "on the menu's first entry",
                name="Try another")
print("Shift+F10: the menu opens on %r (%s)" % (item[2], item[1]))
press("Escape")
pump(1)

# --- a solved puzzle: the "Try another?" box ---------------------------------------------------

# "Cheat the whole crossword" is the sixth entry; a key typed on the block left of the cursor
# then finds the puzzle solved, and after the blinking the box asks for another.
press("shift+F10")
pump(1)
press("Down", "Down", "Down", "Down", "Down", "Return")
pump(1)
press("Left", KEY_CODES["S"])
box = [None]


def box_shown():
    box[0] = find(app, pyatspi.ROLE_LABEL, name="Try another?")
    return box[0] is not None


if not pump(15, box_shown):
    fail("no readable \"Try another?\" box after the puzzle was solved")
dialog = box[0].parent
while dialog is not None and dialog.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
    dialog = dialog.parent
print("solved: a %s %r says %r" % (dialog.getRoleName() if dialog else "window",
                                    dialog.name if dialog else "", box[0].name))

# --- another puzzle: the table starts afresh ---------------------------------------------------

# OK, then the other puzzle's path in the file dialog.
old_cell = cell(2, 2)
press("Return")
pump(2)
subprocess.run(["xdotool", "type", "--delay", "20", args.other], check=True)
press("Return")
if not pump(10, lambda: table.nRows == args.other_rows and table.nColumns == args.other_columns):
    fail("after opening %s the table has %d rows and %d columns"
         % (args.other, table.nRows, table.nColumns))
try:
    gone = old_cell.name
except Exception:
    gone = None
if gone:
    fail("a cell of the previous puzzle still answers: %r" % gone)
print("another puzzle: %d rows, %d columns; the cursor cell %r"
      % (table.nRows, table.nColumns, cell(0, 0).name))
