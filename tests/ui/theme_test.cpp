// The colour scheme: chosen from the environment or the platform, and
// followed when the system's theme changes.

#include <QSignalSpy>
#include <QWindow>
#include <gtest/gtest.h>

#include "test_app.h"
#include "theme.h"
#include "ui_globals.h"

namespace {

// Checks that the theme follows TLG_COLOR_SCHEME, direct calls to use_dark_scheme() and a theme
// change event. Each test gets its own UiGlobals, but the environment variable and the application
// palette belong to the whole process, so TearDown() restores both to keep one test's scheme out
// of the next.
class ThemeTest : public ::testing::Test, ui_test::WithApp {
protected:
    void TearDown() override
    {
        qunsetenv("TLG_COLOR_SCHEME");
        QGuiApplication::setPalette(Theme::light_palette());
    }
    UiGlobals g;
    Theme &theme = *g.theme();
};

TEST_F(ThemeTest, EnvironmentChoosesTheScheme)
{
    struct Case {
        const char *value;
        bool dark;
    };
    // The offscreen platform's own palette is light.
    const std::vector<Case> cases
        = { { "dark", true }, { "light", false }, { " DARK ", true }, { "", false }, { "blue", false } };
    // Blanks and letter case do not matter, so " DARK " is dark; "blue" names no scheme and the
    // light platform palette decides.
    for (const Case &c : cases) {
        qputenv("TLG_COLOR_SCHEME", c.value);
        Theme::apply_system_scheme();
        EXPECT_EQ(theme.dark(), c.dark) << "TLG_COLOR_SCHEME=" << c.value;
        EXPECT_EQ(QGuiApplication::palette().color(QPalette::Window), c.dark ? QColor("#1c1c1c") : QColor("#fafafa"))
            << c.value;
    }
}

TEST_F(ThemeTest, PaletteChangesAreFollowedAtOnce)
{
    QSignalSpy changed(&theme, &Theme::dark_changed);
    theme.use_dark_scheme(true);
    EXPECT_TRUE(theme.dark());
    theme.use_dark_scheme(true);
    theme.use_dark_scheme(false);
    EXPECT_FALSE(theme.dark());
    // Three calls but two signals: asking for dark a second time changes nothing.
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(Theme::is_dark(Theme::dark_palette()));
    EXPECT_FALSE(Theme::is_dark(Theme::light_palette()));
}

TEST_F(ThemeTest, SystemThemeChangeIsFollowed)
{
    // Starting from dark makes the return to light visible.
    theme.use_dark_scheme(true);
    ASSERT_TRUE(theme.dark());
    QWindow window;
    QEvent change(QEvent::ThemeChange);
    QCoreApplication::sendEvent(&window, &change);
    QCoreApplication::processEvents();
    EXPECT_FALSE(theme.dark()) << "the (light) platform scheme is back";
}

} // namespace
