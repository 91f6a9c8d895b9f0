#pragma once
// How the database worker reaches the window: the shell implements this by
// posting closures to the UI thread; tests record the calls. Every method
// returns false once the UI no longer takes closures.

#include <cstdint>
#include <string>
#include <vector>

#include "db/records.h"
#include "db/report_entry.h"

namespace db {

class DbEvents {
public:
    virtual ~DbEvents() = default;
    // Called on the worker's thread; the lists are the worker's own, valid
    // only during the call, so that no copy of them is made on the way.
    virtual bool snapshot(const Snapshot &snapshot) = 0;
    virtual bool devices(std::vector<DeviceEntry> devices) = 0;
    // Each answer carries the number of the request it answers, so that the
    // window can tell it from the answer to a newer one.
    virtual bool worker_tokens(std::vector<std::string> tokens, std::uint64_t request) = 0;
    virtual bool report_table(std::vector<report::ReportEntry> entries, std::string worker_name, std::uint64_t request)
        = 0;
    virtual bool events_stored() = 0;
    // A failure the user asked for and must hear of (a report, an import, a restore), in Polish.
    virtual bool user_error(std::string text) = 0;
};

} // namespace db
