#pragma once
// The report engine as the database worker calls it, on the worker's thread
// and connection. Injected so the worker does not depend on the writers.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <tl/expected.hpp>

#include "common/time_text.h"
#include "db/db_command.h"
#include "db/report_entry.h"

namespace SQLite {
class Database;
}

namespace db {

// The two failures of worker_report_data that are the name's, not the database's:
// a name of fewer than two words, and a name no worker has. Any other failure
// text is the database's own message.
inline constexpr const char *report_name_not_two_words = "Invalid worker name format";
inline constexpr const char *report_no_such_worker = "Query returned no rows";

// The files of one request, each written and opened as report_file_writer
// does it, their viewers started as one batch: dropping it ends the batch.
class ReportFileBatch {
public:
    virtual ~ReportFileBatch() = default;
    virtual tl::expected<void, std::string> write(const std::string &worker_name,
        const std::vector<report::ReportEntry> &entries, const ReportOptions &options, tlg::Date from, tlg::Date to)
        = 0;
};

class EventList;

class ReportEngine {
public:
    virtual ~ReportEngine() = default;
    virtual tl::expected<std::vector<report::ReportEntry>, std::string> worker_report_data(SQLite::Database &connection,
        const std::string &worker_name, std::int32_t device_type, tlg::Date from, tlg::Date to)
        = 0;
    // worker_report_data for each of `names` in turn, from one read of the events; each result
    // goes to `each` as soon as it is known, so what follows it is logged in the same order.
    // `listed`, when not null, is the worker's followed events brought up to date with the file
    // just before (FollowedLists, read on the worker's thread): rows may be taken from it.
    virtual void workers_report_data(SQLite::Database &connection, const std::vector<std::string> &names,
        std::int32_t device_type, tlg::Date from, tlg::Date to,
        const std::function<void(
            const std::string &name, tl::expected<std::vector<report::ReportEntry>, std::string> report)> &each,
        const EventList *listed)
        = 0;
    // Writes the file named by `options.path` (format by extension) and opens it.
    virtual tl::expected<void, std::string> report_file_writer(const std::string &worker_name,
        const std::vector<report::ReportEntry> &entries, const ReportOptions &options, tlg::Date from, tlg::Date to)
        = 0;
    // A new batch for the files of one request.
    virtual std::unique_ptr<ReportFileBatch> report_file_batch() = 0;
};

} // namespace db
