// Memory given back after a whole reload: once, after the frame that shows the
// reload and a quiet second, with the real window, the shell's sink and the
// real database worker. Where a return stands is read from its state, never
// from how much time has passed: a quiet wait that must not end within a case
// is made an hour long, and set back to its second to let the return go.

#include <QQuickWindow>
#include <QTemporaryDir>

#include <chrono>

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
#include "worker_window_fixture.h"
#include "workers_data.h"

namespace {

using shell::MemoryReturnPhase;
using test::WorkerWindowTest;
using namespace std::chrono_literals;

MemoryReturnPhase phase()
{
    return shell::memory_return_state().phase;
}

class MemoryReturn : public WorkerWindowTest {
protected:
    void SetUp() override
    {
        WorkerWindowTest::SetUp();
        start_returns = shell::memory_returns();
        start_window();
        if (HasFatalFailure())
            return;
        QObject::connect(ui.events, &EventsData::events_changed, [this] {
            ++snapshots;
            frames_when_shown.push_back(at_frames.size());
            last_shown = std::chrono::steady_clock::now();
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
        shell::set_memory_return_quiet(1s);
        // A return still waiting is not carried into the next case.
        spin_until([] { return phase() == MemoryReturnPhase::idle; });
        WorkerWindowTest::TearDown();
    }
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

    int start_returns = 0;
    int snapshots = 0;
    std::vector<int> at_frames;
    // How many frames were out when each snapshot was shown.
    std::vector<std::size_t> frames_when_shown;
    std::chrono::steady_clock::time_point last_shown;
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
    shell::set_memory_return_quiet(1h);
    ASSERT_TRUE(refresh());
    EXPECT_EQ(ui.workers->workers()->row_cells(0).value(0), "Ewa Nowak");
    const std::size_t shown_at = frames_when_shown.back();
    ASSERT_TRUE(spin_until([&] { return at_frames.size() > shown_at; }));
    ASSERT_TRUE(spin_until([] { return phase() == MemoryReturnPhase::waiting_for_quiet; }))
        << "the frame is out: the quiet wait follows";
    EXPECT_EQ(shell::memory_returns(), returned) << "nothing given back before the quiet wait has passed";
    shell::set_memory_return_quiet(1s);
    ASSERT_TRUE(spin_until([&] { return shell::memory_returns() > returned; }));
    EXPECT_TRUE(spin_until([] { return phase() == MemoryReturnPhase::idle; }));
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

TEST_F(MemoryReturn, ASnapshotAppliedWithinTheQuietWaitMovesTheReturnAWholeWaitLater)
{
    window->window()->show();
    ASSERT_TRUE(spin_until([&] { return snapshots > 0; }));
    const int returned = shell::memory_returns();
    shell::set_memory_return_quiet(1h);
    shell::return_memory_after_frame();
    ASSERT_TRUE(spin_until([] { return phase() == MemoryReturnPhase::waiting_for_quiet; }));
    const auto quiet_from = shell::memory_return_state().quiet_since;

    // Each snapshot the window applies meanwhile starts the wait again, from
    // when it was shown: the worker's next command is likely close behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const auto before = shell::memory_return_state().quiet_since;
        ASSERT_TRUE(refresh());
        const auto state = shell::memory_return_state();
        EXPECT_EQ(state.phase, MemoryReturnPhase::waiting_for_quiet);
        EXPECT_GT(state.quiet_since, before) << "the wait was started again";
        EXPECT_GE(state.quiet_since, last_shown) << "from the snapshot on";
        EXPECT_EQ(shell::memory_returns(), returned);
    }
    EXPECT_GT(shell::memory_return_state().quiet_since, quiet_from);

    // Asked again while it waits, it stays one return, and waits longer too.
    const auto before = shell::memory_return_state().quiet_since;
    shell::return_memory_after_frame();
    EXPECT_GT(shell::memory_return_state().quiet_since, before);
    shell::set_memory_return_quiet(1s);
    ASSERT_TRUE(spin_until([] { return phase() == MemoryReturnPhase::idle; }));
    EXPECT_EQ(shell::memory_returns(), returned + 1);
}

} // namespace
