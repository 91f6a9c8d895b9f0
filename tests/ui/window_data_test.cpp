// The window's own state: page values, the register timer rule and the root
// callbacks' effects on polling.

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "device_link_data.h"
#include "test_app.h"
#include "ui_globals.h"
#include "window_data.h"

namespace {

// Drives WindowData through a fresh UiGlobals for each test: page numbers, the timer that requests
// registers, the callbacks that pause or resume it, and the values handed on to dialogs and
// listeners. The timer tests wait with qWaitFor(), which keeps the event loop turning so that
// ticks can arrive. The reference w points into g, so g has to be declared first.
class WindowDataTest : public ::testing::Test, ui_test::WithApp {
protected:
    UiGlobals g;
    WindowData &w = *g.window_data();
};

TEST_F(WindowDataTest, StartsOnTheWorkersPageWithPollingRunning)
{
    EXPECT_EQ(w.current_page(), Page::Workers);
    EXPECT_EQ(w.connected_devices(), 0);
    EXPECT_TRUE(w.register_polling());
    EXPECT_TRUE(w.register_timer_active());
    EXPECT_EQ(w.register_interval(), 1000);
}

TEST_F(WindowDataTest, PageValuesOutsideTheSixAreIgnored)
{
    std::vector<Page::Value> seen;
    w.on_page_changed([&](Page::Value p) { seen.push_back(p); });
    w.page_changed(2);
    w.page_changed(6);
    w.page_changed(-1);
    w.page_changed(1);
    // 2 and 1 arrive in call order; 6 and -1 lie just outside the range on either side and never
    // reach the callback.
    EXPECT_EQ(seen, (std::vector<Page::Value> { Page::Events, Page::Tokens }));

    w.set_current_page(Page::Settings);
    w.set_current_page(9);
    EXPECT_EQ(w.current_page(), Page::Settings);
}

TEST_F(WindowDataTest, TicksRequestTheRegisters)
{
    int requests = 0;
    w.on_request_registers([&] { ++requests; });
    // A short interval keeps the test quick; 5000 ms is only the upper limit of the wait.
    w.set_register_interval(20);
    EXPECT_TRUE(QTest::qWaitFor([&] { return requests >= 2; }, 5000));

    w.set_register_polling(false);
    // Whatever is already pending is delivered before the count is taken, so it cannot pass for a
    // tick after the pause.
    QCoreApplication::processEvents();
    const int stopped_at = requests;
    EXPECT_FALSE(w.register_timer_active());
    // A timer of the same interval started now: by its third tick the
    // register timer, had it gone on, would have ticked as well.
    QTimer later;
    int later_ticks = 0;
    QObject::connect(&later, &QTimer::timeout, [&] { ++later_ticks; });
    later.start(20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return later_ticks >= 3; }, 5000));
    EXPECT_EQ(requests, stopped_at) << "no tick while polling is paused";
}

TEST_F(WindowDataTest, ResumingARunningTimerKeepsItsPhase)
{
    // At an interval of 1000 ms, 900 or less remaining means that at least 100 ms have passed,
    // enough to tell a running period from a restarted one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.register_timer_remaining() <= 900; }, 5000));
    w.resume_polling();
    w.close_download_dialog();
    // Restarting would put the next tick a whole interval away again.
    EXPECT_LE(w.register_timer_remaining(), 900);

    w.set_register_polling(false);
    w.resume_polling();
    EXPECT_GT(w.register_timer_remaining(), 900) << "a resumed timer ticks one full interval later";
}

TEST_F(WindowDataTest, RootCallbacksPauseAndResumePolling)
{
    struct Step {
        const char *name;
        std::function<void()> run;
        bool polling_after;
    };
    const std::vector<Step> steps = {
        { "show_download_dialog", [&] { w.show_download_dialog(); }, false },
        { "close_download_dialog", [&] { w.close_download_dialog(); }, true },
        { "close_download_dialog again", [&] { w.close_download_dialog(); }, true },
        { "show_new_token", [&] { w.show_new_token("00000000AB"); }, false },
        { "open_assign_new_token_dialog", [&] { w.open_assign_new_token_dialog(); }, false },
        { "resume_polling", [&] { w.resume_polling(); }, true },
        { "show_update_popup", [&] { w.show_update_popup(); }, true },
    };
    // The steps share one window, so each starts from the state the last one left: the second
    // close finds polling already on, and open_assign_new_token_dialog finds it already paused.
    for (const Step &s : steps) {
        s.run();
        EXPECT_EQ(w.register_polling(), s.polling_after) << s.name;
        EXPECT_EQ(w.register_timer_active(), s.polling_after) << s.name;
    }
}

TEST_F(WindowDataTest, NewTokenIsStoredBeforeTheDialogIsAskedFor)
{
    QString seen_by_dialog;
    bool polling_when_shown = true;
    // The slot runs inside the emission, so it records what a dialog would see at that moment;
    // reading the values after the call could not prove the order. polling_when_shown starts as
    // true so that a missing signal fails the test.
    QObject::connect(&w, &WindowData::new_token_dialog_requested, [&] {
        seen_by_dialog = g.device_link_data()->new_token();
        polling_when_shown = w.register_polling();
    });
    w.show_new_token("0123456789");
    EXPECT_EQ(seen_by_dialog, "0123456789");
    EXPECT_FALSE(polling_when_shown);
}

TEST_F(WindowDataTest, DownloadedEventsAreHandedOnToBeSaved)
{
    int saves = 0;
    // With no callback set this call has no effect and is not made up for later, hence one save
    // and not two.
    w.events_downloaded();
    w.on_save_device_events([&] { ++saves; });
    w.events_downloaded();
    EXPECT_EQ(saves, 1);
}

TEST_F(WindowDataTest, PagesFallBackToThePlaceholderUntilTheirModuleExists)
{
    for (int page = Page::Workers; page <= Page::Settings; ++page) {
        const QUrl url = w.page_source(page);
        const QString name = WindowData::page_module_name(static_cast<Page::Value>(page));
        // The expected address depends on which page modules are built into this test program, so
        // the test holds with or without them.
        const bool module_built_in = QFile::exists(QStringLiteral(":/Pages/%1/%1Page.qml").arg(name));
        EXPECT_EQ(url.toString(),
            module_built_in ? QStringLiteral("qrc:/Pages/%1/%1Page.qml").arg(name)
                            : QStringLiteral("qrc:/AppWindow/PagePlaceholder.qml"));
        // QFile names a resource ":/x" where a URL says "qrc:/x", so a colon goes before the URL's
        // path.
        EXPECT_TRUE(QFile::exists(QLatin1Char(':') + url.path())) << url.toString().toStdString();
    }
    EXPECT_EQ(w.page_source(7).toString(), "qrc:/AppWindow/PagePlaceholder.qml");
}

} // namespace
