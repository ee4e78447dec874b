// Build-time tool: reads a shop settings file with the program's own parser,
// so that configuring a build with a faulty file stops before anything is
// built, with the message the program would give at start-up.
//
// usage: shop_settings_check <file> [<receipt printer> <receipt width mm>]
// Prints nothing and exits 0 when the file is good; else prints the fault
// on one line and exits 1 for a fault of the file (its line, key and what is
// wrong), 3 when it cannot go with the build's receipt printer.
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "shop/shop_settings.h"

namespace {

kavru::Result<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return kavru::Error{"it cannot be read"};
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return kavru::Error{"it cannot be read"};
  return text;
}

enum class Fault { none, in_the_file, with_the_receipt_printer };

// The file as the program reads it, joined to the build's own receipt
// printer setting as the program joins them.
Fault check(const char* path, std::string_view receipt_printer, int width_mm) {
  auto text = read_file(path);
  if (!text) {
    std::cout << text.error().message << "\n";
    return Fault::in_the_file;
  }
  auto settings = kavru::shop::parse_shop_settings(*text);
  if (!settings) {
    std::cout << settings.error().message << "\n";
    return Fault::in_the_file;
  }
  auto joined = kavru::shop::with_receipt_printer(std::move(*settings), receipt_printer, width_mm);
  if (!joined) {
    std::cout << joined.error().message << "\n";
    return Fault::with_the_receipt_printer;
  }
  return Fault::none;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::cerr << "usage: shop_settings_check <file> [<receipt printer> <receipt width mm>]\n";
    return 2;
  }
  std::string_view receipt_printer;
  int width_mm = 0;
  if (argc == 4) {
    receipt_printer = argv[2];
    const std::string_view width = argv[3];
    const auto [end, fault] = std::from_chars(width.data(), width.data() + width.size(), width_mm);
    if (fault != std::errc{} || end != width.data() + width.size()) {
      std::cerr << "shop_settings_check: the receipt width is not a number: " << width << "\n";
      return 2;
    }
  }
  switch (check(argv[1], receipt_printer, width_mm)) {
    case Fault::none:
      return 0;
    case Fault::in_the_file:
      return 1;
    case Fault::with_the_receipt_printer:
      return 3;
  }
  return 1;
}
