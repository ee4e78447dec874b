"""Reads back, as a picture, the ESC/POS bytes a receipt printer received.

A receipt printed as one image arrives as ESC @, GS v 0 raster bands, a feed
and a cut. `decode()` walks such a stream as a printer would: it joins the
bands top to bottom into one `Raster`, notes whether a cut followed the last
band, and passes over status queries (DLE EOT n), drawer pulses (ESC p), a
few fixed-length text-style commands and plain text. A command it cannot
measure is an error rather than a guess, since a wrong guess would read the
bytes after it as something else. `Raster.to_pgm()` gives a binary PGM (0
black, 255 white) with a white border, scaled up by a whole factor if asked,
which a test hands to `tesseract receipt.pgm stdout`.

Run as `python3 escpos_image.py received.bin receipt.pgm [scale]` to look at
what a printer got."""
import sys

ESC, GS, DLE, FS = 0x1B, 0x1D, 0x10, 0x1C

# Commands of a fixed length that carry nothing of the picture: the length,
# command bytes included, by the byte after ESC or GS.
ESC_LENGTHS = {
    ord("@"): 2,  # initialise
    ord("d"): 3,  # feed n lines
    ord("J"): 3,  # feed n motion units
    ord("p"): 5,  # drawer pulse: pin, on time, off time
    ord("!"): 3,  # print mode
    ord("E"): 3,  # emphasis
    ord("-"): 3,  # underline
    ord("a"): 3,  # justification
    ord("2"): 2,  # default line spacing
    ord("3"): 3,  # line spacing
    ord("t"): 3,  # code page
    ord("M"): 3,  # font
    ord("R"): 3,  # character set
    ord("G"): 3,  # double strike
}
GS_LENGTHS = {
    ord("!"): 3,  # character size
    ord("B"): 3,  # reverse
}
# GS V m: the plain cuts, and the feed-and-cut forms with one byte more.
PLAIN_CUTS = {0: "full", 48: "full", 1: "partial", 49: "partial"}
FEED_CUTS = {65: "full", 66: "partial"}


class EscposError(ValueError):
    """The bytes are not a stream this reader can follow; the message says
    where and why."""


class Raster:
    """The picture a stream printed: `width` dots (a multiple of 8) by
    `height` rows; `bits` the rows of `row_bytes` bytes each (leftmost dot
    in the top bit, 1 = black); `bands` the rows of each GS v 0 command in
    order; `cut` "full", "partial" or None: the first cut after the last
    band."""

    def __init__(self, width, height, bits, bands, cut, initialised):
        self.width = width
        self.height = height
        self.bits = bytes(bits)
        self.bands = list(bands)
        self.cut = cut
        self.initialised = initialised  # the stream began with ESC @

    @property
    def row_bytes(self):
        return (self.width + 7) // 8

    @property
    def cut_after_image(self):
        return self.cut is not None

    def dot(self, x, y):
        """Whether the dot at column `x` of row `y` is black."""
        return bool(self.bits[y * self.row_bytes + x // 8] & (0x80 >> (x % 8)))

    def black_dots(self):
        return sum(bin(byte).count("1") for byte in self.bits)

    def to_pgm(self, border=16, scale=1):
        """A binary PGM of the picture, each dot `scale` pixels square, inside
        `border` pixels of white (OCR reads text that touches the edge
        badly)."""
        if scale < 1 or border < 0:
            raise ValueError("scale is at least 1 and border at least 0")
        width = self.width * scale + 2 * border
        height = self.height * scale + 2 * border
        # The pixels of each byte's eight dots, so that a row is one join.
        pixels = [b"".join((b"\x00" if value & (0x80 >> i) else b"\xff") * scale
                           for i in range(8)) for value in range(256)]
        blank = b"\xff" * width
        side = b"\xff" * border
        rows = [blank] * border
        for y in range(self.height):
            row = self.bits[y * self.row_bytes:(y + 1) * self.row_bytes]
            line = side + b"".join(pixels[value] for value in row)[:self.width * scale] + side
            rows.extend([line] * scale)
        rows.extend([blank] * border)
        return b"P5\n%d %d\n255\n" % (width, height) + b"".join(rows)

    def save_pgm(self, path, border=16, scale=1):
        with open(path, "wb") as out:
            out.write(self.to_pgm(border, scale))


def _need(data, at, count, what):
    if at + count > len(data):
        raise EscposError("%s at byte %d is cut short" % (what, at))


def decode(data):
    """The Raster printed by `data` (bytes); EscposError when the stream holds
    a command this reader cannot measure, a truncated command, a scaled
    raster, or bands of different widths."""
    data = bytes(data)
    width_bytes = None
    bits = bytearray()
    bands = []
    cut = None
    at = 0
    while at < len(data):
        byte = data[at]
        if byte == ESC:
            _need(data, at, 2, "ESC")
            length = ESC_LENGTHS.get(data[at + 1])
            if length is None:
                raise EscposError("unknown command ESC 0x%02x at byte %d" % (data[at + 1], at))
            _need(data, at, length, "ESC %c" % data[at + 1])
            at += length
        elif byte == GS:
            _need(data, at, 2, "GS")
            command = data[at + 1]
            if command == ord("v"):
                _need(data, at, 8, "GS v")
                if data[at + 2] != ord("0"):
                    raise EscposError("GS v 0x%02x at byte %d is not a raster" % (data[at + 2], at))
                mode = data[at + 3]
                if mode not in (0, 48):
                    raise EscposError("GS v 0 at byte %d is scaled (m=%d)" % (at, mode))
                x_bytes = data[at + 4] | data[at + 5] << 8
                rows = data[at + 6] | data[at + 7] << 8
                if width_bytes is not None and x_bytes != width_bytes:
                    raise EscposError("GS v 0 at byte %d is %d bytes wide, the bands before %d"
                                      % (at, x_bytes, width_bytes))
                width_bytes = x_bytes
                size = x_bytes * rows
                _need(data, at, 8 + size, "GS v 0 of %d x %d bytes" % (x_bytes, rows))
                bits += data[at + 8:at + 8 + size]
                bands.append(rows)
                cut = None
                at += 8 + size
            elif command == ord("V"):
                _need(data, at, 3, "GS V")
                mode = data[at + 2]
                if mode in PLAIN_CUTS:
                    kind, length = PLAIN_CUTS[mode], 3
                elif mode in FEED_CUTS:
                    kind, length = FEED_CUTS[mode], 4
                else:
                    raise EscposError("GS V %d at byte %d is no cut" % (mode, at))
                _need(data, at, length, "GS V")
                if bands and cut is None:
                    cut = kind
                at += length
            elif command in GS_LENGTHS:
                _need(data, at, GS_LENGTHS[command], "GS %c" % command)
                at += GS_LENGTHS[command]
            else:
                raise EscposError("unknown command GS 0x%02x at byte %d" % (command, at))
        elif byte == DLE:
            # DLE EOT n (status query) and DLE ENQ n (real-time request).
            _need(data, at, 3, "DLE")
            if data[at + 1] not in (0x04, 0x05):
                raise EscposError("unknown command DLE 0x%02x at byte %d" % (data[at + 1], at))
            at += 3
        elif byte == FS:
            raise EscposError("unknown command FS at byte %d" % at)
        else:
            at += 1  # text, line feeds and the like: not part of the picture
    # GS v 0 counts bytes, so the width is a whole number of them.
    return Raster((width_bytes or 0) * 8, sum(bands), bits, bands, cut, data.startswith(b"\x1b@"))


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write("usage: escpos_image.py received.bin receipt.pgm [scale]\n")
        return 2
    with open(argv[1], "rb") as received:
        raster = decode(received.read())
    raster.save_pgm(argv[2], scale=int(argv[3]) if len(argv) == 4 else 1)
    print("%d x %d dots, bands %s, cut %s"
          % (raster.width, raster.height, raster.bands, raster.cut))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
