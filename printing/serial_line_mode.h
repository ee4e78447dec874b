#pragma once
// The line settings a serial receipt printer is sent ESC/POS on. The shop
// sets the line up for its printer beforehand (`stty -F /dev/ttyUSB0 19200
// crtscts`): its speed, character size, parity, stop bits and flow control
// are the printer's and stay as they are. Only what would change the bytes
// on their way is turned off: output post-processing (a raster byte 0x0a
// must not go out as 0x0d 0x0a), echo, and the line discipline's input
// handling, so that the status answers are read as they came, byte by byte.
#include <termios.h>

namespace kavru::printing {

// `line` as the printer is sent ESC/POS on: no output processing; input
// read byte by byte (VMIN 1, VTIME 0) with no canonical editing, echo,
// signal characters or signal on break, parity marks, bit stripping or
// line-ending translation; the receiver on. Everything else is kept: the
// speeds, CSIZE, PARENB, PARODD, CSTOPB, CLOCAL, HUPCL, CRTSCTS, IXON,
// IXOFF, IXANY, INPCK and IGNBRK.
termios serial_line_mode(const termios& line);

}  // namespace kavru::printing
