#include "shell/app_menu.h"

namespace kavru {

namespace {

MenuEntry item(std::string label, std::string shortcut, MenuAction action) {
  return {MenuEntry::Kind::item, std::move(label), std::move(shortcut), action};
}

// The action is only a filler, the same value a real "About" item carries, so a reader has to look
// at the kind before the action.
MenuEntry separator() { return {MenuEntry::Kind::separator, {}, {}, MenuAction::about}; }

// An "&" in the application's name is shown as itself, not as a mnemonic mark.
std::string literal(std::string_view text) {
  std::string out;
  for (char c : text) {
    // "A&B" becomes "A&&B", which walk_label reads back as "A&B".
    if (c == '&') out += '&';
    out += c;
  }
  return out;
}

// Calls `emit` once per shown character, with true when an "&" marked it. "C&lose" gives C, a
// marked l, then o, s, e. An "&" at the very end has nothing to mark and is emitted as itself.
template <typename Emit>
void walk_label(std::string_view label, Emit emit) {
  for (std::size_t i = 0; i < label.size(); ++i) {
    if (label[i] == '&' && i + 1 < label.size()) {
      ++i;
      emit(label[i], label[i] != '&');
    } else {
      emit(label[i], false);
    }
  }
}

}  // namespace

std::vector<Submenu> default_menu(const PackageInfo& package, Diagnostics diagnostics) {
  const std::string name = literal(package.name);
  std::vector<MenuEntry> application = {item("About " + name, "", MenuAction::about)};
  // Staff look for what the till is where its name and version are; it has
  // no shortcut, so no key of the page's is taken.
  if (diagnostics == Diagnostics::present) {
    application.push_back(item(std::string(kDiagnosticsItem), "", MenuAction::diagnostics));
  }
  // The platform has no Services menu and no other applications to hide, so
  // those items are left out together with the separators that would only
  // frame them.
  application.insert(application.end(),
                     {separator(), item("Hide " + name, "<Control>h", MenuAction::hide_application),
                      separator(), item("Quit " + name, "<Control>q", MenuAction::quit)});
  return {
      {package.name, "", std::move(application)},
      {"File", "", {item("C&lose Window", "<Control>w", MenuAction::close_window)}},
      {"Edit",
       "",
       {item("Undo", "<Control>z", MenuAction::undo),
        item("Redo", "<Shift><Control>z", MenuAction::redo), separator(),
        item("Cu&t", "<Control>x", MenuAction::cut), item("&Copy", "<Control>c", MenuAction::copy),
        item("&Paste", "<Control>v", MenuAction::paste),
        item("Select &All", "<Control>a", MenuAction::select_all)}},
      {"View", "", {item("Toggle Full Screen", "F11", MenuAction::toggle_full_screen)}},
      {"Window",
       std::string(kWindowMenuIdentifier),
       {item("&Minimize", "<Control>m", MenuAction::minimize), item("Zoom", "", MenuAction::zoom),
        separator(), item("C&lose Window", "<Control>w", MenuAction::close_window)}},
      {"Help", std::string(kHelpMenuIdentifier), {}},
  };
}

std::string mnemonic_label(std::string_view label) {
  std::string out;
  walk_label(label, [&](char c, bool mnemonic) {
    if (mnemonic) out += '_';
    // A literal underscore is doubled even when it is the mnemonic itself: "a_b" becomes "a__b",
    // and "&_" becomes "___".
    if (c == '_') out += '_';
    out += c;
  });
  return out;
}

std::string shown_label(std::string_view label) {
  std::string out;
  walk_label(label, [&](char c, bool) { out += c; });
  return out;
}

}  // namespace kavru
