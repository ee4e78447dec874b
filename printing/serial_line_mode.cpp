#include "printing/serial_line_mode.h"

namespace kavru::printing {

termios serial_line_mode(const termios& line) {
  termios mode = line;
  // Bytes leave as they were written.
  mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Answers arrive as they were sent: no break turned into a signal, no
  // parity marks inserted, no eighth bit stripped, no CR or NL rewritten.
  // IXON and IXOFF stay: a status byte is never XON or XOFF (bit 0 of every
  // status byte is clear).
  mode.c_iflag &=
      ~static_cast<tcflag_t>(BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IMAXBEL);
  // Nothing echoed back to the printer, no line editing, no signal keys.
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN |
                                         ECHOCTL | ECHOPRT | ECHOKE);
  mode.c_cflag |= CREAD;
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  return mode;
}

}  // namespace kavru::printing
