/*
 * Interrupts one statement of a watched connection: arm() sets a flag under the mutex, and the
 * watch's callback clears it at the next statement, keeps its text and calls sqlite3_interrupt.
 */
#include "statement_interrupter.h"

namespace test {

StatementInterrupter::StatementInterrupter(std::string path)
    : watch_(
        std::move(path), [this](sqlite3 *connection, sqlite3_stmt *statement) { on_statement(connection, statement); })
{
}

void StatementInterrupter::arm()
{
    std::lock_guard lock(mutex_);
    armed_ = true;
    interrupted_.reset();
}

bool StatementInterrupter::watching()
{
    return watch_.watching();
}

std::optional<std::string> StatementInterrupter::interrupted()
{
    std::lock_guard lock(mutex_);
    return interrupted_;
}

void StatementInterrupter::on_statement(sqlite3 *connection, sqlite3_stmt *statement)
{
    std::lock_guard lock(mutex_);
    if (!armed_)
        return;
    armed_ = false;
    const char *sql = sqlite3_sql(statement);
    // sqlite3_sql can return null; the empty string then still tells "interrupted" from nullopt.
    interrupted_ = sql ? sql : "";
    // Seen by the statement at its first jump, right after it started.
    sqlite3_interrupt(connection);
}

} // namespace test
