#pragma once
// The messages of the database worker, one plain struct per operation.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/device_event_row.h"
#include "common/time_text.h"

namespace db {

struct AddWorker {
    std::string first_name, last_name, position, department;
};
struct EditWorker {
    std::string name, position, department;
    std::string new_name, new_position, new_department;
};
struct DeleteWorker {
    std::string name, position, department;
};
struct AddEvent {
    std::optional<std::string> event_marker;
    std::string worker_name;
    std::string token;
    std::string event_type;
    std::string occurred_at;
};
struct AddCard {
    std::string token;
    std::optional<std::string> worker_name;
};
struct AssignCard {
    std::string token;
    std::optional<std::string> worker_name;
};
struct EditEvent {
    std::int64_t event_id = -1;
    std::string worker_name;
    std::string token;
    std::string event_type;
    std::string occurred_at;
    std::string event_marker;
};
struct DeleteCard {
    std::string token;
};
struct SaveDeviceEvents {
    std::int32_t model_number = 0;
    std::vector<tlg::DeviceEventRow> events;
    std::string mac;
};
struct LoadWorkerTokens {
    std::string worker_name;
    std::uint64_t request = 0; // given back with the answer
};
struct DeleteEvent {
    std::int64_t event_id = -1;
};
struct GenerateReportTable {
    std::string worker_name;
    tlg::Date date_from, date_to;
    std::int32_t device_type = 0;
    std::uint64_t request = 0; // given back with the answer
};
struct Refresh { };

// Company data and break rules that travel with every report file command.
struct ReportOptions {
    std::string path;
    std::string company_name, company_addr, company_tin, company_logo;
    bool count_break = true;
    bool count_remote = true;
    std::int32_t break_time = 15;
};
struct GenerateReport {
    std::string worker_name;
    tlg::Date date_from, date_to;
    std::int32_t device_type = 0;
    ReportOptions options;
};
struct GenerateJointReport {
    std::vector<std::string> worker_names;
    tlg::Date date_from, date_to;
    std::int32_t device_type = 0;
    ReportOptions options;
};
// Separate reports: one file for each worker, all from one read of the events.
struct SeparateReport {
    std::string worker_name;
    std::string path;
};
struct GenerateSeparateReports {
    std::vector<SeparateReport> reports;
    tlg::Date date_from, date_to;
    std::int32_t device_type = 0;
    ReportOptions options; // its path is not used
};
struct ExportDatabase {
    std::string path;
};
struct RestoreDatabase {
    std::string path;
};
struct ExportWorkersCsv {
    std::string path;
};
struct ImportWorkers {
    std::string path;
};
struct AddDevice {
    std::string mac;
    std::int32_t model_number = 0; // identified model code; 0 when unknown (stored as 720)
};
struct DeleteDevice {
    std::string mac;
};
struct RenameDevice {
    std::string mac;
    std::string alias;
};

using DbCommand = std::variant<AddWorker, EditWorker, DeleteWorker, AddEvent, AddCard, AssignCard, EditEvent,
    DeleteCard, SaveDeviceEvents, LoadWorkerTokens, DeleteEvent, GenerateReportTable, Refresh, GenerateReport,
    GenerateJointReport, ExportDatabase, RestoreDatabase, ExportWorkersCsv, ImportWorkers, AddDevice, DeleteDevice,
    RenameDevice, GenerateSeparateReports>;

} // namespace db
