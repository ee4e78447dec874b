"""Reads back, as a picture, the ZPL a label printer received.

A page printed on a label printer arrives as one or more labels, `^XA` to
`^XZ`, whose dots are graphic fields (`^GF`). `decode()` draws each label as
a printer would: `^PW` and `^LL` give its size, `^LH` and `^FO` where each
field goes, and a field's ASCII hex data is expanded with the row
shorthands (`:` the row before again, `,` and `!` the rest of the row white
or black, G to Y and g to z counts of 1 to 19 and 20 to 400 before a hex
digit, added up). The labels are stacked top to bottom in one `Labels`
picture, each also on its own in `Labels.labels`. Text fields (`^FD` with a
printer font) are not drawn, and every other command is passed over.
Data this reader would have to guess at (a run past the end of its row, `:`
before a field's first row, a field shorter than its size says, sizes that
disagree, the binary and encoded forms) is an error, not a guess.

`has_status_query(data)` says whether bytes hold an ESC/POS status query
(DLE EOT n), which a label printer must never be sent.

Run as `python3 zpl_image.py received.zpl label.pgm [scale]` to look at what
a printer got."""
import re
import sys

from escpos_image import Raster

STATUS_QUERY = re.compile(rb"\x10\x04", re.S)
# A command: its caret or tilde, its two-character name, and its parameters
# up to the next command.
COMMAND = re.compile(rb"([\^~])(..)([^\^~]*)", re.S)
HEX = b"0123456789ABCDEF"
LARGEST_FIELD = 99999


class ZplError(ValueError):
    """The bytes hold something this reader cannot follow; the message says
    where and why."""


def has_status_query(data):
    """Whether `data` asks a printer its state in ESC/POS: DLE EOT n, with
    any n (a printer was asked something all the same), or cut short after
    DLE EOT."""
    return STATUS_QUERY.search(bytes(data)) is not None


class Label:
    """One label: `width` dots by `height` rows; `bits` the rows of
    `row_bytes` bytes each (leftmost dot in the top bit, 1 = black)."""

    def __init__(self, width, height, bits):
        self.width = width
        self.height = height
        self.bits = bytes(bits)

    @property
    def row_bytes(self):
        return (self.width + 7) // 8

    def dot(self, x, y):
        """Whether the dot at column `x` of row `y` is black."""
        return bool(self.bits[y * self.row_bytes + x // 8] & (0x80 >> (x % 8)))

    def black_dots(self):
        return sum(bin(byte).count("1") for byte in self.bits)

    def to_pgm(self, border=16, scale=1):
        """A binary PGM of the picture, as escpos_image's: each dot `scale`
        pixels square, inside `border` pixels of white."""
        return Raster(self.width, self.height, self.bits, [], None, False).to_pgm(border, scale)

    def save_pgm(self, path, border=16, scale=1):
        with open(path, "wb") as out:
            out.write(self.to_pgm(border, scale))


class Labels(Label):
    """The labels of a stream one under another, as they leave the printer;
    as wide as the widest. `labels` holds each `Label` on its own."""

    def __init__(self, labels):
        width = max((label.width for label in labels), default=0)
        row_bytes = (width + 7) // 8
        bits = bytearray()
        for label in labels:
            for y in range(label.height):
                row = label.bits[y * label.row_bytes:(y + 1) * label.row_bytes]
                bits += row + bytes(row_bytes - len(row))
        super().__init__(width, sum(label.height for label in labels), bits)
        self.labels = list(labels)


def _numbers(parameters, count, where):
    """The first `count` comma-separated whole numbers of a command; missing
    ones are None."""
    fields = parameters.split(b",")
    values = []
    for i in range(count):
        text = fields[i].strip() if i < len(fields) else b""
        if text and not text.isdigit():
            raise ZplError("%s: %r is no number" % (where, text))
        values.append(int(text) if text else None)
    return values


def _count(letter):
    """The repeat count a letter stands for, 0 for one that is none."""
    if ord("G") <= letter <= ord("Y"):
        return letter - ord("G") + 1
    if ord("g") <= letter <= ord("z"):
        return (letter - ord("g") + 1) * 20
    return 0


def expand_ascii(data, rows, row_bytes, where="^GFA"):
    """The bytes of `rows` rows of `row_bytes` bytes that an ASCII graphic
    field's `data` stands for. Digits past the last row are ignored, as a
    printer does."""
    row_digits = 2 * row_bytes
    out = bytearray()
    row = bytearray()
    count = 0

    def end_row():
        out.extend(bytes.fromhex(row.decode()))
        row.clear()

    for at, char in enumerate(bytes(data)):
        if len(out) == rows * row_bytes:
            break
        letter = _count(char)
        if letter:
            count += letter
        elif char in HEX:
            times = count or 1
            if len(row) + times > row_digits:
                raise ZplError("%s: a run past the end of row %d (data byte %d)"
                               % (where, len(out) // row_bytes, at))
            row += bytes([char]) * times
            count = 0
            if len(row) == row_digits:
                end_row()
        elif count:
            raise ZplError("%s: a count with no hex digit after it (data byte %d)" % (where, at))
        elif char in b"\r\n":
            pass
        elif char in b",!":
            row += (b"0" if char == ord(",") else b"F") * (row_digits - len(row))
            end_row()
        elif char == ord(":"):
            if row or not out:
                raise ZplError("%s: ':' with no whole row before it (data byte %d)" % (where, at))
            out += out[-row_bytes:]
        else:
            raise ZplError("%s: %r is no graphic data (data byte %d)" % (where, chr(char), at))
    if len(out) != rows * row_bytes:
        raise ZplError("%s: data for %d of %d bytes" % (where, len(out), rows * row_bytes))
    return bytes(out)


class _Canvas:
    """The fields of one label as they are drawn, before its size is known."""

    def __init__(self):
        self.fields = []  # (x, y, row_bytes, rows, bits)

    def draw(self, width, height):
        if width is None:
            width = max((x + 8 * d for x, _, d, _, _ in self.fields), default=0)
        if height is None:
            height = max((y + rows for _, y, _, rows, _ in self.fields), default=0)
        row_bytes = (width + 7) // 8
        row_bits = 8 * row_bytes
        # The columns a label has: dots past ^PW are not printed.
        inside = ((1 << width) - 1) << (row_bits - width)
        rows_drawn = [0] * height
        for x, y, d, rows, field in self.fields:
            shift = row_bits - x - 8 * d
            for row in range(max(0, -y), min(rows, height - y)):
                dots = int.from_bytes(field[row * d:(row + 1) * d], "big")
                rows_drawn[y + row] |= dots << shift if shift >= 0 else dots >> -shift
        bits = b"".join((dots & inside).to_bytes(row_bytes, "big") for dots in rows_drawn)
        return Label(width, height, bits)


def decode(data):
    """The `Labels` that `data` (bytes) prints; ZplError when a graphic field
    cannot be read, or a label has no ^XZ."""
    data = bytes(data)
    labels = []
    canvas = None
    width = height = None
    home = origin = (0, 0)
    for match in COMMAND.finditer(data):
        name = match.group(2).upper()
        parameters = match.group(3)
        where = "%s at byte %d" % ((match.group(1) + name).decode("latin-1"), match.start())
        if name == b"XA":
            canvas, width, height, home, origin = _Canvas(), None, None, (0, 0), (0, 0)
        elif canvas is None:
            continue  # outside a label: a printer setting, not part of a picture
        elif name == b"XZ":
            labels.append(canvas.draw(width, height))
            canvas = None
        elif name == b"PW":
            width = _numbers(parameters, 1, where)[0]
        elif name == b"LL":
            height = _numbers(parameters, 1, where)[0]
        elif name == b"LH":
            x, y = _numbers(parameters, 2, where)
            home = (x or 0, y or 0)
        elif name == b"FO":
            x, y = _numbers(parameters, 2, where)
            origin = (home[0] + (x or 0), home[1] + (y or 0))
        elif name == b"GF":
            canvas.fields.append(origin + _graphic_field(parameters, where))
    if canvas is not None:
        raise ZplError("a label from byte %d has no ^XZ" % data.rfind(b"^XA"))
    return Labels(labels)


def _graphic_field(parameters, where):
    """(row_bytes, rows, bits) of a ^GF command's `parameters`."""
    head = parameters.split(b",", 4)
    if len(head) < 5:
        raise ZplError("%s: no a,b,c,d before the data" % where)
    kind = head[0].strip().upper() or b"A"
    b, c, d = _numbers(b",".join(head[1:4]), 3, where)
    if None in (b, c, d) or not (1 <= c <= LARGEST_FIELD and 1 <= d <= LARGEST_FIELD):
        raise ZplError("%s: sizes b=%s c=%s d=%s" % (where, b, c, d))
    if c % d:
        raise ZplError("%s: %d bytes are no whole number of %d-byte rows" % (where, c, d))
    rows = c // d
    if kind == b"A":
        if b != c:
            raise ZplError("%s: b=%d is not c=%d" % (where, b, c))
        if head[4].startswith(b":"):
            raise ZplError("%s: encoded data (%r) is not read here" % (where, head[4][:5]))
        return d, rows, expand_ascii(head[4], rows, d, where)
    raise ZplError("%s: format %r is not read here" % (where, kind))


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: zpl_image.py received.zpl label.pgm [scale]\n")
        return 2
    with open(argv[1], "rb") as received:
        received_bytes = received.read()
    labels = decode(received_bytes)
    labels.save_pgm(argv[2], scale=int(argv[3]) if len(argv) == 4 else 1)
    print("%d x %d dots in %d labels: %s" % (
        labels.width, labels.height, len(labels.labels),
        ", ".join("%d x %d" % (label.width, label.height) for label in labels.labels)))
    print("status query: %s" % ("yes" if has_status_query(received_bytes) else "no"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
