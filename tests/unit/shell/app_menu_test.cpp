#include "shell/app_menu.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kavru {
namespace {

PackageInfo package_named(std::string name) {
  PackageInfo package;
  package.name = std::move(name);
  return package;
}

// One row per entry: shown label, or "-" for a separator, and its shortcut.
std::vector<std::pair<std::string, std::string>> rows(const Submenu& submenu) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& entry : submenu.entries) {
    if (entry.kind == MenuEntry::Kind::separator) {
      out.emplace_back("-", "");
    } else {
      out.emplace_back(shown_label(entry.label), entry.shortcut);
    }
  }
  return out;
}

TEST(AppMenu, SubmenusInOrder) {
  auto menu = default_menu(package_named("Kavru POS"));
  std::vector<std::string> titles;
  for (const auto& submenu : menu) titles.push_back(submenu.title);
  EXPECT_EQ(titles,
            (std::vector<std::string>{"Kavru POS", "File", "Edit", "View", "Window", "Help"}));
  EXPECT_EQ(menu[4].identifier, kWindowMenuIdentifier);
  EXPECT_EQ(menu[5].identifier, kHelpMenuIdentifier);
  // Help has no entries, yet it must still be present as the last submenu.
  EXPECT_TRUE(menu[5].entries.empty());
}

TEST(AppMenu, ItemsLabelsAndShortcuts) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  auto menu = default_menu(package_named("Kavru POS"));
  const std::vector<Rows> expected = {
      {{"About Kavru POS", ""},
       {"-", ""},
       {"Hide Kavru POS", "<Control>h"},
       {"-", ""},
       {"Quit Kavru POS", "<Control>q"}},
      {{"Close Window", "<Control>w"}},
      {{"Undo", "<Control>z"},
       {"Redo", "<Shift><Control>z"},
       {"-", ""},
       {"Cut", "<Control>x"},
       {"Copy", "<Control>c"},
       {"Paste", "<Control>v"},
       {"Select All", "<Control>a"}},
      {{"Toggle Full Screen", "F11"}},
      {{"Minimize", "<Control>m"}, {"Zoom", ""}, {"-", ""}, {"Close Window", "<Control>w"}},
      {},
  };
  // Stops on a size mismatch, because the loop below uses the menu's size to index expected.
  ASSERT_EQ(menu.size(), expected.size());
  for (std::size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(rows(menu[i]), expected[i]) << i;
}

// A shop's build opens the staff diagnostics page from the application's
// menu, after About; every other build's menu is as it was.
TEST(AppMenu, TheDiagnosticsItemOnlyInAShopsBuild) {
  const auto plain = default_menu(package_named("Kavru POS"));
  EXPECT_EQ(rows(default_menu(package_named("Kavru POS"), Diagnostics::absent)[0]), rows(plain[0]));
  auto shop = default_menu(package_named("Kavru POS"), Diagnostics::present);
  using Rows = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(rows(shop[0]), (Rows{{"About Kavru POS", ""},
                                 {"Diagnostika", ""},
                                 {"-", ""},
                                 {"Hide Kavru POS", "<Control>h"},
                                 {"-", ""},
                                 {"Quit Kavru POS", "<Control>q"}}));
  EXPECT_EQ(shop[0].entries[1].action, MenuAction::diagnostics);
  EXPECT_EQ(mnemonic_label(shop[0].entries[1].label), "_Diagnostika");
  for (std::size_t i = 1; i < plain.size(); ++i) EXPECT_EQ(rows(shop[i]), rows(plain[i])) << i;
  for (const auto& submenu : plain) {
    for (const auto& entry : submenu.entries) EXPECT_NE(entry.action, MenuAction::diagnostics);
  }
}

TEST(AppMenu, ActionsOfTheWindowAndEditMenus) {
  auto menu = default_menu(package_named("Kavru POS"));
  // Separators count in these indexes: Quit is 4 because About, a separator, Hide and another
  // separator come before it.
  EXPECT_EQ(menu[0].entries[4].action, MenuAction::quit);
  EXPECT_EQ(menu[1].entries[0].action, MenuAction::close_window);
  EXPECT_EQ(menu[2].entries[3].action, MenuAction::cut);
  EXPECT_EQ(menu[2].entries[6].action, MenuAction::select_all);
  EXPECT_EQ(menu[4].entries[1].action, MenuAction::zoom);
  EXPECT_EQ(menu[4].entries[3].action, MenuAction::close_window);
}

TEST(AppMenu, AmpersandInTheNameIsShownAsItself) {
  auto menu = default_menu(package_named("A&B"));
  EXPECT_EQ(shown_label(menu[0].entries[0].label), "About A&B");
  // This holds only if default_menu doubled the ampersand of the name; a single one would come out
  // here as A_B.
  EXPECT_EQ(mnemonic_label(menu[0].entries[0].label), "About A&B");
}

TEST(AppMenu, MnemonicLabels) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C&lose Window", "C_lose Window"},
      {"Cu&t", "Cu_t"},
      {"&Copy", "_Copy"},
      {"&Paste", "_Paste"},
      {"Select &All", "Select _All"},
      {"&Minimize", "_Minimize"},
      {"Fish && Chips", "Fish & Chips"},
      {"snake_case", "snake__case"},
      {"Zoom", "Zoom"},
  };
  // A single & becomes an underscore before the same letter, and && becomes one plain ampersand.
  // An underscore already in the text is doubled, so snake_case gives snake__case and is not taken
  // for a mnemonic.
  for (const auto& [label, expected] : cases) EXPECT_EQ(mnemonic_label(label), expected) << label;
}

}  // namespace
}  // namespace kavru
