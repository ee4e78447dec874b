#pragma once
// The application's standard menu as plain data: labels, order, separators,
// shortcuts and the action each item stands for. The platform shell turns it
// into widgets; nothing here knows about a toolkit.
#include <string>
#include <string_view>
#include <vector>

#include "config/diagnostics_setting.h"
#include "shell/app_context.h"

namespace kavru {

enum class MenuAction {
  about,
  hide_application,
  quit,
  close_window,
  undo,
  redo,
  cut,
  copy,
  paste,
  select_all,
  toggle_full_screen,
  minimize,
  zoom,
  diagnostics,
};

// A shortcut in the form the platform's accelerator parser reads
// ("<Control>w", "F11"); empty for none.
struct MenuEntry {
  enum class Kind { item, separator };
  Kind kind = Kind::item;
  std::string label;  // "&" marks the mnemonic letter, "&&" shows one "&"
  std::string shortcut;
  MenuAction action = MenuAction::about;
};

struct Submenu {
  std::string title;
  std::string identifier;  // empty, or the window/help menu identifier
  std::vector<MenuEntry> entries;
};

inline constexpr std::string_view kWindowMenuIdentifier = "kavru.menu.window";
inline constexpr std::string_view kHelpMenuIdentifier = "kavru.menu.help";

// The menu installed when the program supplies none, named after `package`;
// a shop's build has the staff diagnostics page's item too, after About.
std::vector<Submenu> default_menu(const PackageInfo& package,
                                  Diagnostics diagnostics = Diagnostics::absent);

// The diagnostics item's label: in Uzbek, as the page it opens.
inline constexpr std::string_view kDiagnosticsItem = "&Diagnostika";

// The label as a toolkit that marks mnemonics with "_" wants it: "&x" becomes
// "_x", "&&" a plain "&", and a literal "_" is doubled.
std::string mnemonic_label(std::string_view label);

// The label as shown, without mnemonic marks.
std::string shown_label(std::string_view label);

}  // namespace kavru
