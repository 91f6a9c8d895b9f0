// The real window from its QML: created without a single warning, with its
// title, size limits and first page; run() returns once it is closed.

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <gtest/gtest.h>

#include "main_window.h"
#include "test_app.h"
#include "theme.h"
#include "window_data.h"

namespace {

// A Qt message handler is a plain function with no object behind it, so what it collects has to
// live at namespace scope, where the fixture can clear and read it.
QStringList captured;
void capture(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Warnings, critical and fatal messages are kept; debug and info output may appear without
    // failing a test.
    if (type != QtDebugMsg && type != QtInfoMsg)
        captured << message;
}

class MainWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application is set up before the handler goes in, so messages from its start go to
        // the earlier handler and are not counted.
        ui_test::app();
        captured.clear();
        previous_ = qInstallMessageHandler(capture);
    }
    void TearDown() override
    {
        // The earlier handler is put back before the check. Locals of the test body are gone by
        // now, so warnings raised while they were destroyed count too.
        qInstallMessageHandler(previous_);
        EXPECT_TRUE(captured.isEmpty()) << captured.join('\n').toStdString();
    }
    QtMessageHandler previous_ = nullptr;
};

// Searches the window's whole QObject tree by objectName and gives null when nothing of that name
// and type exists.
QQuickItem *find(MainWindow &w, const char *name)
{
    return w.window()->findChild<QQuickItem *>(QLatin1String(name));
}

TEST_F(MainWindowTest, OpensOnTheWorkersPage)
{
    auto made = MainWindow::create();
    ASSERT_TRUE(made.has_value()) << made.error().toStdString();
    // The first star unwraps the result, the second the pointer it holds; the ASSERT above keeps
    // this from running on an error.
    MainWindow &w = **made;
    QQuickWindow *win = w.window();
    ASSERT_NE(win, nullptr);
    EXPECT_EQ(win->title(), "Temporion");
    EXPECT_EQ(win->minimumWidth(), 1100);
    EXPECT_EQ(win->minimumHeight(), 800);
    EXPECT_EQ(win->width(), 1200);
    EXPECT_EQ(win->height(), 900);
    EXPECT_FALSE(win->isVisible()) << "nothing is shown before run()";
    EXPECT_EQ(w.current_page(), Page::Workers);
    EXPECT_EQ(w.connected_devices(), 0);
    EXPECT_TRUE(w.register_polling());

    const char *containers[] = { "workers_container", "events_container", "tokens_container", "devices_container",
        "reports_container", "settings_container" };
    for (const char *name : containers) {
        QQuickItem *c = find(w, name);
        ASSERT_NE(c, nullptr) << name;
        // All six containers must exist from the start, but only the workers one may have its item
        // filled; the other five must read as null.
        const bool holds_page = c->property("item").value<QQuickItem *>() != nullptr;
        EXPECT_EQ(holds_page, std::string(name) == "workers_container") << name;
    }
}

TEST_F(MainWindowTest, ThereIsOnlyEverOneWindow)
{
    auto first = MainWindow::create();
    ASSERT_TRUE(first.has_value());
    // The first window is still held here, so this create meets a living one and must return an
    // error.
    auto second = MainWindow::create();
    EXPECT_FALSE(second.has_value());
}

TEST_F(MainWindowTest, BackgroundFollowsTheColourScheme)
{
    auto made = MainWindow::create();
    ASSERT_TRUE(made.has_value());
    MainWindow &w = **made;
    // Both schemes are set explicitly, so the result does not depend on the scheme the machine
    // starts with. The colour is read with no event loop in between and must follow at once.
    w.theme()->use_dark_scheme(true);
    EXPECT_TRUE(w.theme()->dark());
    EXPECT_EQ(w.window()->color(), QColor("#333333"));
    w.theme()->use_dark_scheme(false);
    EXPECT_FALSE(w.theme()->dark());
    EXPECT_EQ(w.window()->color(), QColor("#CCCBC9"));
}

TEST_F(MainWindowTest, RunReturnsWhenTheWindowIsClosed)
{
    auto made = MainWindow::create();
    ASSERT_TRUE(made.has_value());
    MainWindow &w = **made;
    // A zero timer fires only once an event loop turns, so the close happens inside run() and not
    // before it.
    QTimer::singleShot(0, w.window(), [&] { w.window()->close(); });
    auto ran = w.run();
    EXPECT_TRUE(ran.has_value()) << (ran ? "" : ran.error().toStdString());
    EXPECT_FALSE(w.window()->isVisible());
}

TEST_F(MainWindowTest, LogicReachesTheWindowThroughItsAccessors)
{
    auto made = MainWindow::create();
    ASSERT_TRUE(made.has_value());
    MainWindow &w = **made;
    std::vector<std::string> calls;
    w.on_request_events([&] { calls.push_back("request_events"); });
    w.on_save_device_events([&] { calls.push_back("save_device_events"); });
    w.set_connected_devices(1);
    EXPECT_EQ(w.window_data()->connected_devices(), 1);

    w.invoke_show_download_dialog();
    // Polling stops while the download dialog is open and is allowed again once it has closed.
    EXPECT_FALSE(w.register_polling());
    w.invoke_events_downloaded();
    w.invoke_close_download_dialog();
    EXPECT_TRUE(w.register_polling());
    w.invoke_show_new_token("0000000ABC");
    EXPECT_FALSE(w.register_polling());
    w.invoke_resume_polling();
    EXPECT_TRUE(w.register_polling());
    // Exactly one entry: save_device_events fired once over the whole sequence and request_events
    // not at all.
    EXPECT_EQ(calls, std::vector<std::string> { "save_device_events" });
}

} // namespace
