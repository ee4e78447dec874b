"""Markers for claims that something did NOT happen: instead of waiting a
while and looking, the test makes a later event that is ordered after the one
that must not happen, waits for it, and only then looks."""
from harness import xdotool
from shell_support import page, wait_for

# Key events reach the page one at a time: the web view sends the next only
# when the page has answered the last, and the window's own shortcuts act on
# that answer. A key press the page sees therefore comes after everything the
# keys before it caused in the program.
MARKER_KEY, MARKER_KEY_NAME = "Pause", "Pause"  # the X key and the page's name for it


def key_marker(server):
    """Presses the marker key and waits until the page saw it (the page must
    record keydown events in `window.seen`)."""
    seen = "return window.seen.filter(e => e.type === 'keydown' && e.key === %r).length" % MARKER_KEY_NAME
    count = page(server, seen)
    xdotool("key", MARKER_KEY)
    if not wait_for(lambda: page(server, seen) > count):
        raise TimeoutError("the page never saw the marker key")


def page_marker(server, script=""):
    """Runs `script`, then a script dialog: the page's messages to the program
    are handled in order, and the dialog's answer comes only after all those
    sent before it were handled."""
    return page(server, script + "; alert('marker'); return 0")
