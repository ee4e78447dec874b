/*
 * Turns the text of a till's settings file into ShopSettings, or into one error that says where
 * the fault is. GLib parses the text into sections and keys, while Lines keeps a second view of
 * the same text so that errors can name a line. parse_shop_settings() walks the sections in order
 * and hands each to the reader for its kind; these readers go through each_key(), which adds the
 * position to whatever a value's parser refuses. The first fault ends the reading, so no partly
 * read settings are returned. with_receipt_printer() is a separate, later step that adds the
 * printer set by the build.
 */
#include "shop/shop_settings.h"

#include <glib.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>

#include "devices/device_path.h"
#include "devices/serial_settings.h"

namespace kavru::shop {

namespace {

// The trailing space belongs to the prefix: "printer kitchen" leaves "kitchen", while a bare
// [printer] does not match and is refused as an unknown section.
constexpr std::string_view kPrinterSection = "printer ";
constexpr std::string_view kDeviceSection = "device ";
// Roll and label widths a printer can have, in whole millimetres.
constexpr int kNarrowestMm = 20;
constexpr int kWidestMm = 210;

struct KeyFileRelease {
  void operator()(GKeyFile* file) const { g_key_file_unref(file); }
};
// A unique_ptr skips its deleter when it holds null, so the no-error case does not reach
// g_error_free().
struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};
struct StringsRelease {
  void operator()(gchar** strings) const { g_strfreev(strings); }
};

// The result is a view into the same text, not a copy. The carriage return is among the blanks so
// that lines ending in CRLF compare like the others.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The file's lines, to name where a fault is: GLib's key files keep no
// line numbers once read.
class Lines {
 public:
  explicit Lines(std::string_view text) {
    while (!text.empty()) {
      const auto end = text.find('\n');
      lines_.push_back(text.substr(0, end));
      text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
  }

  // The line of `[section]` after line `after`, counted from 1 (0 when
  // there is none).
  std::size_t of_section(std::string_view section, std::size_t after = 0) const {
    for (std::size_t i = after; i < lines_.size(); ++i) {
      std::string_view line = trimmed(lines_[i]);
      if (line.size() >= 2 && line.front() == '[' && line.back() == ']' &&
          line.substr(1, line.size() - 2) == section) {
        return i + 1;
      }
    }
    return 0;
  }

  // The line of `key=` within `[section]` (its last, as the key file keeps
  // the last), else the section's own line.
  std::size_t of_key(std::string_view section, std::string_view key) const {
    const std::size_t start = of_section(section);
    if (start == 0) return 0;
    // The section's own line is the fallback for a key that is not written, such as a required one
    // that is missing.
    std::size_t found = start;
    for (std::size_t i = start; i < lines_.size(); ++i) {
      std::string_view line = trimmed(lines_[i]);
      // The next header ends the section, so a key of the same name further down is not taken for
      // this one.
      if (!line.empty() && line.front() == '[') break;
      const auto equals = line.find('=');
      if (equals != std::string_view::npos && trimmed(line.substr(0, equals)) == key) found = i + 1;
    }
    return found;
  }

  // The line GLib quoted in its message, if it quoted one. It quotes the
  // whole line (less the CR of a CRLF end) between curly quotes; that is
  // looked for first, as a faulty line may hold a good line before it
  // ("[printer a] x" holds "[printer a]").
  std::size_t quoted_in(std::string_view message) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string_view line = lines_[i];
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (message.find("\u201c" + std::string(line) + "\u201d") != std::string_view::npos) {
        return i + 1;
      }
    }
    // Without a quoted whole line, the first line that is not blank and occurs anywhere in the
    // message is taken.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      std::string_view line = trimmed(lines_[i]);
      if (!line.empty() && message.find(line) != std::string_view::npos) return i + 1;
    }
    return 0;
  }

 private:
  std::vector<std::string_view> lines_;
};

std::string at_line(std::size_t line) {
  return line ? "line " + std::to_string(line) : std::string("the file");
}

Error key_error(const Lines& lines, std::string_view section, std::string_view key,
                const std::string& what) {
  return Error{at_line(lines.of_key(section, key)) + ", key " + std::string(key) + " in [" +
               std::string(section) + "]: " + what};
}

Error section_error(const Lines& lines, std::string_view section, const std::string& what) {
  return Error{at_line(lines.of_section(section)) + ", section [" + std::string(section) +
               "]: " + what};
}

// A role is what a page writes to name the printer: short, lower case.
bool is_role_name(std::string_view name) {
  // The ranges are spelled out so that the locale has no say. Bytes of a non-ASCII letter fall
  // outside them, so such a name is refused.
  return !name.empty() && name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// Matching is exact, so "ZPL" is not recognised. The caller words the error, because it has the
// value to quote.
std::optional<printing::PrinterLanguage> language_named(std::string_view word) {
  if (word == "escpos") return printing::PrinterLanguage::escpos;
  if (word == "zpl") return printing::PrinterLanguage::zpl;
  if (word == "driver") return printing::PrinterLanguage::driver;
  return std::nullopt;
}

Result<int> width_of(std::string_view text) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars() stops at the first character that is no digit, so `end` must be the end of the
  // text: "80mm" and "80.5" both fail here although 80 was read. A number too large for an int
  // sets `fault`. The limits are repeated as plain text in the message below and must change
  // together with the constants.
  if (fault != std::errc{} || end != text.data() + text.size() || value < kNarrowestMm ||
      value > kWidestMm) {
    return Error{"a width in whole millimetres from 20 to 210, not \"" + std::string(text) + "\""};
  }
  return value;
}

// The section's keys and their values, in the file's order, each handed to
// `take`, whose error is named at that key.
Result<void> each_key(
    GKeyFile* file, const Lines& lines, const char* section,
    const std::function<Result<void>(std::string_view key, std::string_view value)>& take) {
  gsize count = 0;
  // Owns the array and its strings, so the `key` views below stay valid for the whole loop.
  std::unique_ptr<gchar*, StringsRelease> keys(g_key_file_get_keys(file, section, &count, nullptr));
  for (gsize i = 0; i < count; ++i) {
    const std::string_view key = keys.get()[i];
    GError* raw_error = nullptr;
    // GLib returns a newly allocated string with escapes resolved, or null with an error, for
    // instance for an invalid escape. It is freed at the end of each pass, so `take` must copy
    // whatever it keeps.
    std::unique_ptr<gchar, decltype(&g_free)> raw_value(
        g_key_file_get_string(file, section, keys.get()[i], &raw_error), &g_free);
    std::unique_ptr<GError, ErrorRelease> error(raw_error);
    if (!raw_value) return key_error(lines, section, key, error ? error->message : "no value");
    // `take` reports only what is wrong with the value; the line, key and section are added here,
    // once for all readers.
    if (auto taken = take(key, raw_value.get()); !taken) {
      return key_error(lines, section, key, taken.error().message);
    }
  }
  return {};
}

Result<printing::PrinterTarget> read_printer(GKeyFile* file, const Lines& lines,
                                             const char* section, std::string_view role) {
  printing::PrinterTarget printer;
  printer.name = std::string(role);
  // A flag, because the address field alone does not tell whether the key was written. Width and
  // language are optional and keep the defaults of PrinterTarget.
  bool has_address = false;
  auto read = each_key(
      file, lines, section, [&](std::string_view key, std::string_view value) -> Result<void> {
        if (key == "address") {
          auto parsed = printing::parse_printer_address(value);
          if (!parsed) return parsed.error();
          printer.address = std::move(*parsed);
          has_address = true;
        } else if (key == "width-mm") {
          auto width = width_of(value);
          if (!width) return width.error();
          printer.width_mm = *width;
        } else if (key == "language") {
          auto language = language_named(value);
          if (!language) {
            return Error{"escpos, zpl or driver, not \"" + std::string(value) + "\""};
          }
          printer.language = *language;
        } else {
          return Error{"no such key (address, width-mm, language)"};
        }
        return {};
      });
  if (!read) return read.error();
  if (!has_address) return section_error(lines, section, "the printer has no address");
  // Tested only after all keys are read, since language may stand before address in the file.
  if (printer.language == printing::PrinterLanguage::driver &&
      printer.address.kind != printing::PrinterAddress::Kind::cups_queue) {
    return key_error(lines, section, "language", "a driver is a print queue's: name a queue");
  }
  return printer;
}

constexpr std::string_view kLineKeys = "path, speed, data-bits, parity, stop-bits";

// A key every device section has: its path and its serial line. False when
// the key is none of those.
Result<bool> line_key(devices::DeviceLine& line, std::string_view key, std::string_view value) {
  // Generic because each parser returns its own type. On an error the field is left untouched;
  // otherwise the value is stored and true says that the key was taken.
  auto set = [](auto parsed, auto& field) -> Result<bool> {
    if (!parsed) return parsed.error();
    field = *parsed;
    return true;
  };
  if (key == "path") {
    // Only the verdict is used; the path itself is stored as it was written.
    auto kind = devices::check_device_path(value);
    if (!kind) return kind.error();
    line.path = std::string(value);
    return true;
  }
  if (key == "speed") return set(devices::parse_speed(value), line.serial.speed);
  if (key == "data-bits") return set(devices::parse_data_bits(value), line.serial.data_bits);
  if (key == "parity") return set(devices::parse_parity(value), line.serial.parity);
  if (key == "stop-bits") return set(devices::parse_stop_bits(value), line.serial.stop_bits);
  return false;
}

// A device section: its line keys, and `extra` for the keys of its kind
// (named in `extra_keys` for the message about a key of no kind).
Result<devices::DeviceLine> read_device(
    GKeyFile* file, const Lines& lines, const char* section, std::string name,
    std::string_view extra_keys,
    const std::function<Result<bool>(std::string_view key, std::string_view value)>& extra) {
  devices::DeviceLine line;
  line.name = std::move(name);
  // Remembers that a serial key was written, which the values cannot show: a speed equal to the
  // default looks like no speed at all.
  bool serial_keys = false;
  auto read = each_key(file, lines, section, [&](std::string_view key, std::string_view value) {
    auto taken = line_key(line, key, value);
    if (!taken) return Result<void>(taken.error());
    if (*taken) {
      serial_keys = serial_keys || key != "path";
      return Result<void>();
    }
    if (extra) {
      // Reached only for keys that line_key() did not claim, so `extra` cannot redefine path or
      // speed. An error means a bad value, while false means an unknown key and leads to the
      // message below.
      auto own = extra(key, value);
      if (!own) return Result<void>(own.error());
      if (*own) return Result<void>();
    }
    return Result<void>(Error{"no such key (" + std::string(kLineKeys) +
                              (extra_keys.empty() ? "" : ", " + std::string(extra_keys)) + ")"});
  });
  if (!read) return read.error();
  if (line.path.empty()) return section_error(lines, section, "the device has no path");
  // Path and serial keys may come in any order, so the conflict can be judged only here, with the
  // section fully read.
  if (serial_keys && line.path.starts_with(devices::kTcpScheme)) {
    return section_error(lines, section, "a device on the network has no serial line settings");
  }
  return line;
}

Result<int> columns_of(std::string_view text) {
  int value = 0;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The same strict reading as for widths: "20" passes, while "20x2" stops at the "x" and "7" is
  // below the range.
  if (fault != std::errc{} || end != text.data() + text.size() || value < 8 || value > 40) {
    return Error{"a display from 8 to 40 columns wide, not \"" + std::string(text) + "\""};
  }
  return value;
}

// Expects a section that is_device_section() accepted, because the code after the three fixed
// names cuts off the "device " prefix without testing for it. raw_section is the same name in the
// NUL-terminated form GLib needs.
Result<void> read_device_section(GKeyFile* file, const Lines& lines, const char* raw_section,
                                 ShopSettings& settings) {
  const std::string_view section = raw_section;
  if (section == "scale") {
    ScaleSetting scale;
    // The protocol has to be written out; the unit may be left out and then keeps its default.
    bool has_protocol = false;
    auto line = read_device(file, lines, raw_section, "scale", "protocol, unit",
                            [&](std::string_view key, std::string_view value) -> Result<bool> {
                              if (key == "protocol") {
                                auto protocol = devices::parse_scale_protocol(value);
                                if (!protocol) return protocol.error();
                                scale.protocol = *protocol;
                                has_protocol = true;
                                return true;
                              }
                              if (key == "unit") {
                                auto unit = devices::parse_scale_unit(value);
                                if (!unit) return unit.error();
                                scale.unit = std::move(*unit);
                                return true;
                              }
                              return false;
                            });
    if (!line) return line.error();
    if (!has_protocol) return section_error(lines, section, "the scale has no protocol");
    scale.line = std::move(*line);
    settings.scale = std::move(scale);
    return {};
  }
  if (section == "pole-display") {
    // None of the display's own keys is required: what is absent keeps the default of
    // PoleDisplaySetting. Only the path is demanded, by read_device().
    PoleDisplaySetting pole;
    auto line =
        read_device(file, lines, raw_section, "pole-display", "commands, columns, code-page",
                    [&](std::string_view key, std::string_view value) -> Result<bool> {
                      if (key == "commands") {
                        auto commands = devices::parse_pole_commands(value);
                        if (!commands) return commands.error();
                        pole.commands = *commands;
                        return true;
                      }
                      if (key == "columns") {
                        auto columns = columns_of(value);
                        if (!columns) return columns.error();
                        pole.columns = *columns;
                        return true;
                      }
                      if (key == "code-page") {
                        auto page = devices::parse_code_page(value);
                        if (!page) return page.error();
                        pole.code_page = *page;
                        return true;
                      }
                      return false;
                    });
    if (!line) return line.error();
    pole.line = std::move(*line);
    settings.pole_display = std::move(pole);
    return {};
  }
  if (section == "scanner") {
    // A null function is an empty std::function, which read_device() skips, so a scanner accepts
    // the line keys and no others.
    auto line = read_device(file, lines, raw_section, "scanner", "", nullptr);
    if (!line) return line.error();
    settings.scanner = std::move(*line);
    return {};
  }
  // "device drawer" gives "drawer"; "device " gives an empty name, which the next test refuses.
  const std::string_view name = section.substr(kDeviceSection.size());
  if (!is_role_name(name)) {
    return section_error(lines, section, "a device's name is lower-case letters, digits, - and _");
  }
  // The list command and the journal name devices by these names.
  if (name == "scale" || name == "pole-display" || name == "scanner") {
    return section_error(lines, section,
                         "that name is its own section's: [" + std::string(name) + "]");
  }
  auto line = read_device(file, lines, raw_section, std::string(name), "", nullptr);
  if (!line) return line.error();
  settings.devices.push_back(std::move(*line));
  return {};
}

// [shop] till=toshkent-07, quiet-window=03:00-05:00
Result<void> read_shop_section(GKeyFile* file, const Lines& lines, const char* section,
                               ShopSettings& settings) {
  return each_key(file, lines, section, [&](std::string_view key, std::string_view value) {
    if (key == "quiet-window") {
      auto window = parse_quiet_window(value);
      if (!window) return Result<void>(window.error());
      settings.quiet_window = *window;
      return Result<void>();
    }
    if (key != "till") return Result<void>(Error{"no such key (till, quiet-window)"});
    // Wider than a role name: capitals and dots are allowed, and up to 64 characters.
    // "toshkent-07" passes; a name with a space does not.
    const bool plain = !value.empty() && value.size() <= 64 &&
                       std::all_of(value.begin(), value.end(), [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                       });
    if (!plain) {
      return Result<void>(Error{"a till's name is 1 to 64 letters, digits, -, _ and ."});
    }
    settings.till = std::string(value);
    return Result<void>();
  });
}

// Has to accept the same names that read_device_section() handles; a new kind of device needs a
// change in both.
bool is_device_section(std::string_view section) {
  return section == "scale" || section == "pole-display" || section == "scanner" ||
         section.starts_with(kDeviceSection);
}

}  // namespace

// The pointer leads into `printers` and holds until that list changes; null means that no printer
// has the name.
const printing::PrinterTarget* ShopSettings::printer(std::string_view name) const {
  auto found = std::find_if(printers.begin(), printers.end(),
                            [name](const printing::PrinterTarget& p) { return p.name == name; });
  return found == printers.end() ? nullptr : &*found;
}

Result<ShopSettings> parse_shop_settings(std::string_view text) {
  const Lines lines(text);
  // Tested first so that a wrongly encoded file gets one plain message. With a length given, GLib
  // also refuses a NUL byte within the text.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return Error{"the file is not UTF-8 text"};
  }
  std::unique_ptr<GKeyFile, KeyFileRelease> file(g_key_file_new());
  GError* raw_error = nullptr;
  const bool loaded =
      g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE, &raw_error);
  std::unique_ptr<GError, ErrorRelease> error(raw_error);
  if (!loaded) {
    const std::string message = error ? error->message : "it cannot be read";
    // GLib's message may quote the faulty line but gives no number, so the number is looked up
    // from the quotation.
    return Error{at_line(lines.quoted_in(message)) + ": " + message};
  }
  ShopSettings settings;
  gsize count = 0;
  std::unique_ptr<gchar*, StringsRelease> sections(g_key_file_get_groups(file.get(), &count));
  for (gsize i = 0; i < count; ++i) {
    const std::string_view section = sections.get()[i];
    // The key file makes one group of two sections of one name, so a
    // section pasted from another and not renamed would take its keys.
    const std::size_t first = lines.of_section(section);
    if (const std::size_t again = lines.of_section(section, first); again != 0) {
      const char* what = section.starts_with(kPrinterSection) ? "the printer is named twice"
                                                              : "the section is written twice";
      return Error{at_line(again) + ", section [" + std::string(section) + "]: " + what +
                   ", first on line " + std::to_string(first)};
    }
    if (section == "shop") {
      if (auto read = read_shop_section(file.get(), lines, sections.get()[i], settings); !read) {
        return read.error();
      }
      continue;
    }
    if (is_device_section(section)) {
      if (auto read = read_device_section(file.get(), lines, sections.get()[i], settings); !read) {
        return read.error();
      }
      continue;
    }
    // The shop and device sections have been dealt with above, so whatever lacks the printer
    // prefix here is unknown. Refusing it keeps a misspelt header such as [scaner] from being
    // silently ignored.
    if (!section.starts_with(kPrinterSection)) {
      return section_error(lines, section,
                           "no such section (write [shop], [printer NAME], [scale], "
                           "[pole-display], [scanner] or [device NAME])");
    }
    const std::string_view role = section.substr(kPrinterSection.size());
    if (!is_role_name(role)) {
      return section_error(lines, section,
                           "a printer's name is lower-case letters, digits, - and _");
    }
    auto printer = read_printer(file.get(), lines, sections.get()[i], role);
    if (!printer) return printer.error();
    settings.printers.push_back(std::move(*printer));
  }
  return settings;
}

// Takes the settings by value and returns them extended. An empty address means that the build
// names no receipt printer, and they come back unchanged.
Result<ShopSettings> with_receipt_printer(ShopSettings settings, std::string_view address,
                                          int width_mm) {
  if (address.empty()) return settings;
  // Lookup by name returns one printer, so a second "receipt" would hide the other; the clash is
  // an error and neither source takes precedence.
  if (settings.printer(kReceiptRole)) {
    return Error{
        "the receipt printer is named twice: by the build's receipt printer setting "
        "and by [printer receipt] in the shop settings"};
  }
  auto parsed = printing::parse_printer_address(address);
  // This address does not come from the file, so the message names the setting where others name a
  // line.
  if (!parsed) return Error{"the receipt printer: " + parsed.error().message};
  printing::PrinterTarget receipt;
  receipt.name = std::string(kReceiptRole);
  receipt.address = std::move(*parsed);
  receipt.width_mm = width_mm;
  // Put in front, so the receipt printer is the first in the list, ahead of those from the file.
  // The language keeps its default, as only name, address and width are set here.
  settings.printers.insert(settings.printers.begin(), std::move(receipt));
  return settings;
}

}  // namespace kavru::shop
