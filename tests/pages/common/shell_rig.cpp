/*
 * Brings up a temporary folder, a database worker on a file in it and the handlers that feed that
 * worker, then takes them down again. start_database must run before register_handlers or db_tx,
 * since both dereference the sender it stores. Results come back through a sink holding a weak
 * reference to the globals, which the destructor cuts before it waits for the worker.
 */
#include "shell_rig.h"

#include <cstdio>
#include <cstdlib>

#include "db/db_worker.h"
#include "ui_globals.h"

ShellRig::ShellRig(UiGlobals &globals)
    : globals_(globals)
{
    if (!dir_.isValid())
        test::fail_run("temporary folder", dir_.errorString());
}

ShellRig::~ShellRig()
{
    // Posted results find no globals from here on.
    alive_.reset();
    db_tx_.reset();
    // Not joinable when start_database was never called, and joining then would throw.
    if (db_thread_.joinable())
        db_thread_.join();
    gate_->close();
    usb_rx_.reset();
}

QString ShellRig::db_path() const
{
    return dir_.filePath(QStringLiteral("tlg.db"));
}

shell::UiRef ShellRig::ui_ref() const
{
    return shell::weak_ui(globals_, alive_);
}

void ShellRig::start_database(shell::ErrorNotice notice, std::shared_ptr<db::ReportEngine> reports)
{
    auto started = db::start_db_thread(db::DbWorkerConfig { db_path().toStdString(),
        std::make_shared<shell::DbSink>(gate_, ui_ref(), std::move(notice)), std::move(reports) });
    if (!started)
        test::fail_run("database worker", QString::fromStdString(started.error()));
    db_tx_.emplace(std::move(started->first));
    db_thread_ = std::move(started->second);
}

shell::HandlerServices ShellRig::services(
    tlg::Date today, shell::ErrorNotice notice, std::shared_ptr<shell::FileChooser> files) const
{
    return shell::HandlerServices { ui_ref(), std::move(files), [today] { return today; }, std::move(notice),
        folder() };
}

void ShellRig::register_handlers(const shell::HandlerServices &services, std::optional<shell::UsbTx> usb_tx)
{
    if (!usb_tx) {
        auto [tx, rx] = tlg::channel<usb::UsbCommand>();
        // The rig keeps the receiver, so this queue has its reading end until the destructor drops
        // it.
        usb_rx_.emplace(std::move(rx));
        usb_tx.emplace(std::move(tx));
    }
    shell::register_other_handlers(shell::ui_of(globals_), services, *db_tx_, *usb_tx);
}

namespace test {

void fail_run(const char *what, const QString &error)
{
    std::fprintf(stderr, "FAIL: %s: %s\n", what, qPrintable(error));
    // Abort runs no destructors, so a half-built rig is not torn down and no join can hang.
    std::abort();
}

} // namespace test
