/*
 * Gives each printer language a fixed lower-case word.
 */
#include "printing/printer_port.h"

namespace kavru::printing {

std::string_view to_string(PrinterLanguage language) {
  switch (language) {
    case PrinterLanguage::escpos:
      return "escpos";
    case PrinterLanguage::zpl:
      return "zpl";
    case PrinterLanguage::driver:
      return "driver";
  }
  // Reached only by a value outside the enumerators.
  return "escpos";
}

}  // namespace kavru::printing
