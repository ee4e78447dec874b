"""A two-line customer pole display's screen, as the display itself would
draw the bytes it was sent: Epson's customer-display commands (ESC @, the
cursor moves, US $ x y, code table selection, overwrite mode) with its
characters in CP866. A test compares what the customer would read."""


class PoleScreen:
    def __init__(self, columns=20, rows=2, codec="cp866"):
        self.columns = columns
        self.rows = rows
        self.codec = codec
        self.clear()

    def clear(self):
        self.cells = [[" "] * self.columns for _ in range(self.rows)]
        self.x = 0
        self.y = 0

    def lines(self):
        return ["".join(row) for row in self.cells]

    def feed(self, data):
        """Draws `data`; an unknown command raises, so that bytes the display
        would print as text are never mistaken for a screen."""
        at = 0
        while at < len(data):
            byte = data[at]
            if data[at:at + 2] == b"\x1b@":  # initialise: clear and home
                self.clear()
                at += 2
            elif data[at:at + 2] == b"\x1bt":  # code table n
                at += 3
            elif data[at:at + 2] == b"\x1f\x01":  # overwrite mode
                at += 2
            elif data[at:at + 2] == b"\x1fC":  # cursor on or off
                at += 3
            elif data[at:at + 2] == b"\x1f$":  # cursor to column x, line y
                self.x, self.y = data[at + 2] - 1, data[at + 3] - 1
                at += 4
            elif byte == 0x0C:  # clear
                self.clear()
                at += 1
            elif byte == 0x0B:  # home
                self.x = self.y = 0
                at += 1
            elif byte < 0x20 or byte == 0x7F:
                raise ValueError("a command the display does not know: %r" % data[at:at + 4])
            else:
                if self.x < self.columns and self.y < self.rows:
                    self.cells[self.y][self.x] = bytes([byte]).decode(self.codec)
                self.x += 1
                at += 1
        return self
