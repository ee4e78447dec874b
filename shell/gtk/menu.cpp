/*
 * Turns the menu recorded in the shell into a GTK menu bar and carries out the chosen entry on one
 * window. build_menu_bar walks the submenus and has build_item make each widget, which carries its
 * action as an integer. When an item is activated, by click or shortcut, on_activate reads that
 * integer back and dispatches on it. Every item holds a plain pointer to the window, so the window
 * must outlive the items. A test observer, when set, receives a JSON account of what was built or
 * shown.
 */
#include "shell/gtk/menu.h"

#include "common/callback_boundary.h"
#include "shell/gtk/main_window.h"

namespace kavru::gtk {

namespace {

// build_item stores the action under this key and on_activate looks it up, so both must use the
// same string.
constexpr const char* kActionKey = "kavru-menu-action";

// Returns while the dialog is still open: it is shown, not run in a nested loop, and destroys
// itself on its first response.
void show_about(MainWindow& window) {
  const AppContext& context = *window.shell().start.context;
  const SemanticVersion& version = context.package.version;
  std::string version_text = std::to_string(version.major) + "." + std::to_string(version.minor) +
                             "." + std::to_string(version.patch);
  GtkWidget* about = gtk_about_dialog_new();
  gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), context.package.name.c_str());
  gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), version_text.c_str());
  // The configuration has no copyright line, so none is shown.
  if (GdkPixbuf* icon = gtk_window_get_icon(window.window())) {
    gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), icon);
  }
  gtk_window_set_transient_for(GTK_WINDOW(about), window.window());
  gtk_window_set_modal(GTK_WINDOW(about), TRUE);
  // The signal passes the dialog as its first argument, which is all gtk_widget_destroy needs; any
  // response, Escape included, therefore removes it.
  g_signal_connect(about, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(about);
  if (const auto& observe = window.shell().start.test_observer) {
    // The getters return null for a field that was not set. That becomes JSON null here, because a
    // JSON string cannot be built from a null pointer.
    auto text = [](const char* value) { return value ? nlohmann::json(value) : nullptr; };
    GtkAboutDialog* shown = GTK_ABOUT_DIALOG(about);
    observe("about", {{"program", text(gtk_about_dialog_get_program_name(shown))},
                      {"version", text(gtk_about_dialog_get_version(shown))},
                      {"copyright", text(gtk_about_dialog_get_copyright(shown))},
                      {"logo", gtk_about_dialog_get_logo(shown) != nullptr}});
  }
}

// Iconifies every window of the application, not just the one whose menu was used. The list
// belongs to GTK and must not be freed.
void hide_application(MainWindow& window) {
  for (GList* it = gtk_application_get_windows(window.shell().application); it; it = it->next) {
    gtk_window_iconify(GTK_WINDOW(it->data));
  }
}

void edit(MainWindow& window, const char* command) {
  if (window.web_view()) webkit_web_view_execute_editing_command(window.web_view(), command);
}

void on_activate(GtkMenuItem* item, gpointer self) {
  at_boundary("the menu", [&] {
    auto& window = *static_cast<MainWindow*>(self);
    // A missing key would read as 0 and pass for whichever action has that value, so each item
    // needs its action stored before it can be activated.
    auto action =
        static_cast<MenuAction>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), kActionKey)));
    switch (action) {
      case MenuAction::about:
        return show_about(window);
      case MenuAction::hide_application:
        return hide_application(window);
      case MenuAction::quit:
        // Ends the application's main loop directly instead of asking this window to close, as the
        // next case does.
        return g_application_quit(G_APPLICATION(window.shell().application));
      case MenuAction::close_window:
        return window.request_close();
      case MenuAction::undo:
        return edit(window, WEBKIT_EDITING_COMMAND_UNDO);
      case MenuAction::redo:
        return edit(window, WEBKIT_EDITING_COMMAND_REDO);
      case MenuAction::cut:
        return edit(window, WEBKIT_EDITING_COMMAND_CUT);
      case MenuAction::copy:
        return edit(window, WEBKIT_EDITING_COMMAND_COPY);
      case MenuAction::paste:
        return edit(window, WEBKIT_EDITING_COMMAND_PASTE);
      case MenuAction::select_all:
        return edit(window, WEBKIT_EDITING_COMMAND_SELECT_ALL);
      case MenuAction::toggle_full_screen:
        return window.toggle_full_screen();
      case MenuAction::minimize:
        if (window.window()) gtk_window_iconify(window.window());
        return;
      case MenuAction::zoom:
        return window.toggle_maximized();
      case MenuAction::diagnostics:
        return window.open_diagnostics_page();
    }
  });
}

// Returns a new widget that the caller must put in a menu, which then owns it. Exactly one element
// is appended to `description` per entry, "-" for a separator, so the description keeps the menu's
// order.
GtkWidget* build_item(const MenuEntry& entry, MainWindow& window, GtkAccelGroup* accelerators,
                      nlohmann::json& description) {
  if (entry.kind == MenuEntry::Kind::separator) {
    description.push_back("-");
    return gtk_separator_menu_item_new();
  }
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(mnemonic_label(entry.label).c_str());
  g_object_set_data(G_OBJECT(item), kActionKey, GINT_TO_POINTER(static_cast<int>(entry.action)));
  g_signal_connect(item, "activate", G_CALLBACK(on_activate), &window);
  // Stays 0 for an entry without a shortcut, which makes the recorded label empty. With
  // "<Control>q" the parse fills in key and modifiers, and the label reads "Ctrl+Q" in an English
  // locale.
  guint key = 0;
  GdkModifierType modifiers{};
  if (!entry.shortcut.empty()) {
    gtk_accelerator_parse(entry.shortcut.c_str(), &key, &modifiers);
    gtk_widget_add_accelerator(item, "activate", accelerators, key, modifiers, GTK_ACCEL_VISIBLE);
  }
  // Both branches allocate, so the single g_free below fits either; the JSON has its own copy by
  // then.
  char* shown = key ? gtk_accelerator_get_label(key, modifiers) : g_strdup("");
  description.push_back({{"label", gtk_menu_item_get_label(GTK_MENU_ITEM(item))},
                         {"shortcut", shown},
                         {"accelerator", entry.shortcut}});
  g_free(shown);
  return item;
}

}  // namespace

GtkWidget* build_menu_bar(ShellState& shell, MainWindow& window, GtkAccelGroup* accelerators) {
  GtkWidget* bar = gtk_menu_bar_new();
  nlohmann::json description = nlohmann::json::array();
  for (const Submenu& submenu : shell.menu) {
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
    GtkWidget* menu = gtk_menu_new();
    gtk_menu_set_accel_group(GTK_MENU(menu), accelerators);
    if (!submenu.identifier.empty()) gtk_widget_set_name(menu, submenu.identifier.c_str());
    nlohmann::json items = nlohmann::json::array();
    for (const MenuEntry& entry : submenu.entries) {
      gtk_menu_shell_append(GTK_MENU_SHELL(menu), build_item(entry, window, accelerators, items));
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), menu);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), title);
    description.push_back({{"title", submenu.title}, {"items", items}});
  }
  // Reported once, after the last submenu, so the observer sees the whole bar.
  if (shell.start.test_observer) shell.start.test_observer("menu-bar", description);
  return bar;
}

}  // namespace kavru::gtk
