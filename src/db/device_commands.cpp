/*
 * Adds, deletes and renames rows of the devices table. Each handler makes its write, sets
 * change_stored once that has gone through, then reads the table again and posts the list to the
 * window. A database exception in the write goes back through database_failure, and no list is
 * posted.
 */
#include <SQLiteCpp/Statement.h>
#include <fmt/format.h>

#include "common/logging.h"
#include "db/worker_state.h"

namespace db {

// The identified model is stored; an unknown one keeps the old default of 720.
CommandResult handle(WorkerState &s, AddDevice &cmd)
{
    const std::int32_t model = (cmd.model_number == 710 || cmd.model_number == 720) ? cmd.model_number : 720;
    try {
        // OR IGNORE lets a row that breaks a uniqueness constraint pass without an error: nothing
        // is written, and the command still counts as stored.
        SQLite::Statement q(s.db(), "INSERT OR IGNORE INTO devices(mac, model_number) VALUES (?1, ?2)");
        q.bind(1, cmd.mac);
        q.bind(2, model);
        q.exec();
        // Must follow exec: with it set, db_thread does not report a lock met in load_devices as a
        // command that was not carried out.
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e, fmt::format("msg {}", e.what()));
    }
    tlg::logging::get(tlg::logging::db)->info("test");
    auto devices = load_devices(s.db());
    if (!devices)
        return abandon();
    (void)s.events->devices(std::move(*devices)); // a closed UI is noticed by the next post
    return {};
}

CommandResult handle(WorkerState &s, DeleteDevice &cmd)
{
    tlg::logging::get(tlg::logging::db)->info("try remove device {}", cmd.mac);
    try {
        SQLite::Statement q(s.db(), "Delete from devices where mac = ?1");
        q.bind(1, cmd.mac);
        q.exec();
        s.change_stored = true;
    } catch (const std::exception &e) {
        return database_failure(e, fmt::format("DB error {}", e.what()));
    }
    return s.publish_devices();
}

CommandResult handle(WorkerState &s, RenameDevice &cmd)
{
    std::int64_t in_use = 0;
    try {
        // The device's own row is left out, so giving it the alias it already has counts 0 and
        // goes through; the same alias on another mac counts 1 and skips the update.
        SQLite::Statement q(s.db(), "SELECT COUNT(*) FROM devices WHERE alias = ?1 AND mac != ?2");
        q.bind(1, cmd.alias);
        q.bind(2, cmd.mac);
        if (q.executeStep())
            in_use = q.getColumn(0).getInt64();
    } catch (const std::exception &) {
        in_use = 0; // the update runs as if nobody used the alias
    }
    if (in_use > 0) {
        tlg::logging::get(tlg::logging::db)->info("Alias '{}' already in use by another device, skipping", cmd.alias);
    } else {
        try {
            SQLite::Statement q(s.db(), "Update devices SET alias = ?1 WHERE mac = ?2 ");
            q.bind(1, cmd.alias);
            q.bind(2, cmd.mac);
            q.exec();
            s.change_stored = true;
        } catch (const std::exception &e) {
            return database_failure(e, fmt::format("DB error {}", e.what()));
        }
    }
    // A skipped rename ends here too, so the window still gets the stored names.
    return s.publish_devices();
}

} // namespace db
