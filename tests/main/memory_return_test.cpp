// Memory given back after a whole reload: once, after the frame that shows the
// reload, with the real window, the shell's sink and the real database worker.

#include <QQuickWindow>
#include <QTemporaryDir>

#include <SQLiteCpp/Database.h>

#include "db/db_worker.h"
#include "events_data.h"
#include "main/db_results.h"
#include "main/handlers.h"
#include "main/memory_return.h"
#include "main_window.h"
#include "program_fixture.h"
#include "shell_fixture.h"
#include "table_model.h"
#include "workers_data.h"

namespace {

using test::WindowTest;

class MemoryReturn : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        start_returns = shell::memory_returns();
        auto created = MainWindow::create();
        ASSERT_TRUE(created) << created.error().toStdString();
        window = std::move(*created);
        ui = shell::ui_of(*window);
        const shell::UiRef ref = shell::weak_ui(window.get());
        auto started = db::start_db_thread(
            db::DbWorkerConfig { path(), std::make_shared<shell::DbSink>(gate, ref, nullptr), nullptr });
        ASSERT_TRUE(started);
        db_tx = std::move(started->first);
        db_thread = std::move(started->second);
        shell::HandlerServices services { ref, std::make_shared<test::ScriptedChooser>(),
            [] {
                return tlg::Date { 1, 3, 2024 };
            },
            nullptr, dir.path() };
        shell::register_other_handlers(ui, services, db_tx, usb.first);
        QObject::connect(ui.events, &EventsData::events_changed, [this] {
            ++snapshots;
            frames_when_shown.push_back(at_frames.size());
        });
        // What had gone back when each frame was out: told on the thread that
        // draws it, before anything queued after it runs.
        QQuickWindow *view = window->window();
        QObject::connect(
            view, &QQuickWindow::frameSwapped, view, [this] { at_frames.push_back(shell::memory_returns()); },
            Qt::DirectConnection);
    }
    void TearDown() override
    {
        db_tx.reset();
        window.reset();
        if (db_thread.joinable())
            db_thread.join();
        gate->close();
        WindowTest::TearDown();
    }
    std::string path() const { return dir.filePath("tlg.db").toStdString(); }
    // The events page's refresh, until its own snapshot and the loop head's have landed.
    bool refresh()
    {
        const int before = snapshots;
        ui.events->refresh_events();
        return spin_until([&] { return snapshots >= before + 2; });
    }
    // Until a frame drawn from now on is out.
    bool next_frame()
    {
        const std::size_t before = at_frames.size();
        window->window()->update();
        return spin_until([&] { return at_frames.size() > before; });
    }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    shell::Ui ui;
    std::shared_ptr<shell::UiGate> gate = std::make_shared<shell::UiGate>();
    db::DbSender db_tx;
    std::thread db_thread;
    std::pair<shell::UsbTx, tlg::Receiver<usb::UsbCommand>> usb = tlg::channel<usb::UsbCommand>();
    int start_returns = 0;
    int snapshots = 0;
    std::vector<int> at_frames;
    // How many frames were out when each snapshot was shown.
    std::vector<std::size_t> frames_when_shown;
};

TEST_F(MemoryReturn, AWholeReloadGivesMemoryBackOnceAfterTheFrameThatShowsItAndAFollowedChangeNever)
{
    window->window()->show();
    ASSERT_TRUE(spin_until([&] { return snapshots > 0; })) << "first snapshot";
    // The first load reads the file whole too, but replaces nothing.
    const int returned = start_returns;
    ASSERT_TRUE(next_frame());
    EXPECT_EQ(shell::memory_returns(), returned);

    // Changes made through the worker are followed row by row.
    ui.workers->add_worker("Anna", "Nowak", "Kierowca", "Łódź");
    ASSERT_TRUE(spin_until([&] { return ui.workers->workers()->row_count() == 1; }));
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(next_frame());
    EXPECT_EQ(shell::memory_returns(), returned) << "nothing read whole";

    // Another program's change is read whole.
    {
        SQLite::Database other(path(), SQLite::OPEN_READWRITE);
        other.exec("UPDATE workers SET first_name = 'Ewa'");
    }
    ASSERT_TRUE(refresh());
    EXPECT_EQ(ui.workers->workers()->row_cells(0).value(0), "Ewa Nowak");
    const std::size_t shown_at = frames_when_shown.back();
    ASSERT_TRUE(spin_until([&] { return at_frames.size() > shown_at; }));
    EXPECT_EQ(shell::memory_returns(), returned) << "the frame is out, but no quiet second has passed";
    ASSERT_TRUE(spin_until([&] { return shell::memory_returns() > returned; }));
    ASSERT_GT(at_frames.size(), shown_at) << "given back before the frame that shows the reload was out";
    EXPECT_EQ(at_frames[shown_at], returned) << "that frame waited for it";
    ASSERT_TRUE(next_frame());
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(next_frame());
    EXPECT_EQ(shell::memory_returns(), returned + 1) << "once per whole reload";
}

TEST_F(MemoryReturn, AskedTwiceBeforeAFrameGivesBackOnceAndWithNoFrameToWaitForAfterTheQuietAlone)
{
    window->window()->show();
    ASSERT_TRUE(spin_until([&] { return snapshots > 0; }));
    const int returned = start_returns;
    shell::return_memory_after_frame();
    shell::return_memory_after_frame();
    ASSERT_TRUE(next_frame());
    ASSERT_TRUE(spin_until([&] { return shell::memory_returns() > returned; }));
    ASSERT_TRUE(next_frame());
    EXPECT_EQ(shell::memory_returns(), returned + 1);

    // Hidden before its frame: none comes, and the memory goes back all the same.
    shell::return_memory_after_frame();
    window->window()->hide();
    ASSERT_TRUE(spin_until([&] { return shell::memory_returns() == returned + 2; }));
    // With no window shown, after the quiet second alone.
    shell::return_memory_after_frame();
    EXPECT_EQ(shell::memory_returns(), returned + 2) << "from the event loop, not within the call";
    ASSERT_TRUE(spin_until([&] { return shell::memory_returns() == returned + 3; }));
}

} // namespace
