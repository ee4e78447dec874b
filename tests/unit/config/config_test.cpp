#include <gtest/gtest.h>

#include "app/context_thread.h"
#include "config/app_config.h"
#include "shell/app_context.h"

namespace kavru {
namespace {

TEST(Config, HasExactlyOneMainWindowThatIsCreated) {
  const auto& windows = app_config().windows;
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(windows[0].label, "main");
  EXPECT_TRUE(windows[0].create);
  EXPECT_EQ(windows[0].url.kind, WindowUrl::Kind::external);
  EXPECT_EQ(windows[0].url.value, compiled_pos_url());
  EXPECT_EQ(windows[0].title, "Kavru POS");
  EXPECT_EQ(windows[0].width, 1280);
  EXPECT_EQ(windows[0].height, 800);
  EXPECT_EQ(windows[0].min_width, 1000);
  EXPECT_EQ(windows[0].min_height, 700);
}

// What the shell reads to build the main window: an ordinary window that the
// user can resize, move and drop onto, shown and focused at start, placed by
// the window manager, with the web view's own user agent and no zoom keys.
TEST(Config, MainWindowIsAnOrdinaryWindow) {
  const AppConfig config = make_app_config(compiled_pos_url(), KioskMode::off);
  const auto& main = config.windows.at(0);
  EXPECT_TRUE(main.resizable);
  EXPECT_TRUE(main.decorations);
  EXPECT_TRUE(main.visible);
  EXPECT_TRUE(main.focus);
  EXPECT_TRUE(main.drag_drop_enabled);
  EXPECT_FALSE(main.fullscreen);
  EXPECT_FALSE(main.maximized);
  EXPECT_FALSE(main.x.has_value());
  EXPECT_FALSE(main.user_agent.has_value());
  EXPECT_FALSE(main.zoom_hotkeys_enabled);
}

// A kiosk till's window covers its monitor from the first frame and has no
// frame to close, shrink or move; everything else is the ordinary window's.
TEST(Config, KioskMainWindowIsFullScreenWithoutAFrame) {
  struct Case {
    KioskMode kiosk;
    bool fullscreen, decorations, closable, minimizable, maximizable;
  };
  for (const Case& c : {Case{KioskMode::off, false, true, true, true, true},
                        Case{KioskMode::on, true, false, false, false, false}}) {
    const AppConfig config = make_app_config(compiled_pos_url(), c.kiosk);
    SCOPED_TRACE(c.kiosk == KioskMode::on ? "kiosk" : "ordinary");
    EXPECT_EQ(config.kiosk, c.kiosk);
    const WindowConfig& main = config.windows.at(0);
    EXPECT_EQ(main.fullscreen, c.fullscreen);
    EXPECT_EQ(main.decorations, c.decorations);
    EXPECT_EQ(main.closable, c.closable);
    EXPECT_EQ(main.minimizable, c.minimizable);
    EXPECT_EQ(main.maximizable, c.maximizable);
    EXPECT_EQ(main.url.value, compiled_pos_url());
    EXPECT_TRUE(main.visible);
    EXPECT_TRUE(main.focus);
  }
}

// The build setting decides, and a test program's option overrides it.
TEST(Config, KioskModeIsTheBuildSettingUnlessATestSetsIt) {
  const KioskMode built = KAVRU_KIOSK_BUILD ? KioskMode::on : KioskMode::off;
  EXPECT_EQ(compiled_kiosk_mode(), built);
  EXPECT_EQ(app_config().kiosk, built);
  EXPECT_EQ(assemble_context(compiled_asset_table(), {}).config->kiosk, built);
  for (KioskMode chosen : {KioskMode::off, KioskMode::on}) {
    TestOptions options;
    options.kiosk = chosen;
    auto context = assemble_context(compiled_asset_table(), options);
    EXPECT_EQ(context.config->kiosk, chosen);
    EXPECT_EQ(context.config->windows.at(0).fullscreen, chosen == KioskMode::on);
  }
}

TEST(Config, IdentityAndSecurity) {
  const auto& config = app_config();
  EXPECT_EQ(config.identity.version, "0.1.0");
  EXPECT_EQ(config.identity.identifier, "ve.dudoreri.viveviz");
  EXPECT_EQ(config.security.csp,
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src "
            "'self' data:");
  EXPECT_EQ(config.security.capabilities, std::vector<std::string>{"default"});
  EXPECT_FALSE(config.security.freeze_prototype);
  EXPECT_TRUE(config.command_group_settings.empty());
}

TEST(Context, CarriesPackageInformationAndAnOpaqueIcon) {
  auto context = assemble_context(compiled_asset_table(), {});
  EXPECT_EQ(context.package.name, "Kavru POS");
  EXPECT_EQ(context.package.version.major, 0u);
  EXPECT_EQ(context.package.version.minor, 1u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_EQ(context.package.description, "Kavru POS desktop wrapper");
  EXPECT_EQ(context.package.package_name, "kavru-pos");
  ASSERT_NE(context.default_window_icon, nullptr);
  for (std::size_t i = 3; i < 4096; i += 4) ASSERT_EQ((*context.default_window_icon)[i], 255);
  // The mark's left edge is blue; a corner is the white ground.
  const auto& icon = *context.default_window_icon;
  std::size_t corner = 0, edge = (16 * 32 + 4) * 4;
  EXPECT_EQ(icon[corner], 255);
  EXPECT_LT(icon[edge], 60);
  EXPECT_GT(icon[edge + 2], 200);
}

TEST(Context, AssembledOnItsOwnThread) {
  auto result = assemble_context_on_thread(compiled_asset_table(), {});
  ASSERT_TRUE(result.ok());
}

// The version is set once, as the project's; every reader agrees with it.
TEST(Context, VersionNumbersAndTextAreTheProjectVersion) {
  const auto& version = assemble_context(compiled_asset_table(), {}).package.version;
  EXPECT_EQ(app_config().identity.version, std::to_string(version.major) + "." +
                                               std::to_string(version.minor) + "." +
                                               std::to_string(version.patch));
  EXPECT_EQ(app_config().identity.version, KAVRU_PROJECT_VERSION);
}

}  // namespace
}  // namespace kavru
