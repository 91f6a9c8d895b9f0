/*
 * Answers the export, restore and import commands by logging that each is not available and
 * returning a default-made result; neither the worker state nor the command's contents are looked
 * at or changed.
 */
#include "common/logging.h"
#include "db/worker_state.h"

namespace db {
namespace {
CommandResult not_available(const char *command)
{
    tlg::logging::get(tlg::logging::db)->info("{} is not available in this build", command);
    return {};
}
} // namespace

CommandResult handle(WorkerState &, ExportDatabase &)
{
    return not_available("ExportDatabase");
}
CommandResult handle(WorkerState &, RestoreDatabase &)
{
    return not_available("RestoreDatabase");
}
CommandResult handle(WorkerState &, ExportWorkersCsv &)
{
    return not_available("ExportWorkersCsv");
}
CommandResult handle(WorkerState &, ImportWorkers &)
{
    return not_available("ImportWorkers");
}

} // namespace db
