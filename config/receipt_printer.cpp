// The shop's receipt printer, fixed when the program is built. Only this
// file sees the settings, so changing them rebuilds one file.
#include "config/app_config.h"

namespace kavru {

ReceiptPrinterConfig compiled_receipt_printer() {
  return {KAVRU_RECEIPT_PRINTER, KAVRU_RECEIPT_WIDTH_MM};
}

}  // namespace kavru
