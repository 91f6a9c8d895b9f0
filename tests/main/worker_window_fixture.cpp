/*
 * Builds a real window, starts the database worker that posts into it and registers the handlers
 * that send to that worker, then takes them apart in an order that lets the worker thread end.
 */
#include "worker_window_fixture.h"

#include <gtest/gtest.h>

namespace test {

void WorkerWindowTest::start_window()
{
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
}

void WorkerWindowTest::TearDown()
{
    // The worker ends once its queue has no senders left, so the fixture's own goes first, then
    // those the window's handlers hold; joining earlier would wait forever.
    db_tx.reset();
    window.reset();
    if (db_thread.joinable())
        db_thread.join();
    gate->close();
    WindowTest::TearDown();
}

} // namespace test
