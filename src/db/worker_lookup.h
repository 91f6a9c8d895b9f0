#pragma once
// How the name the window shows for a worker finds her again, for every
// command and read that is sent a worker's name.
//
// The window shows a worker as her first and last name joined by one blank,
// each as tlg::shown_text gives it, and sends that text back. Names stored by
// another program, an older version or the worker data file need not be one
// word each ("Anna Maria", "Jan ", an empty first name), so the name is not
// cut into words first: the worker who bears it is found by the whole text.
// Only when no worker bears it do the first two words of the name stand for
// the first and last name, as the register always took them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <tl/expected.hpp>

#include "db/db_error.h"
#include "db/records.h"

namespace db {

// Whether the worker stored as `first`, `last` is shown as `name`.
bool bears_name(std::string_view first, std::string_view last, std::string_view name);

// A name of fewer than two words, when no worker bears it: finds no one, or
// stands for the first name with an empty last name (an empty name for both).
enum class FewWords { find_none, as_empty };

// The position and department a worker is shown with, for the commands that
// tell workers apart by them too.
struct ShownPost {
    std::string_view position;
    std::string_view department;
};

class WorkerName {
public:
    WorkerName(std::string_view name, FewWords few, std::optional<ShownPost> post = std::nullopt);
    // Whether `w` bears the name (and the post).
    bool borne_by(const Worker &w) const;
    // Whether the name's first two words are `w`'s first and last name (and the post).
    bool words_of(const Worker &w) const;
    // The ids in `workers` (the register's order) the name finds: those who bear
    // it; only when none does, those whose names are its first two words.
    std::vector<std::int64_t> find_in(const std::vector<Worker> &workers) const;

private:
    bool post_of(const Worker &w) const;
    std::string name_;
    std::optional<std::pair<std::string, std::string>> words_;
    std::optional<std::pair<std::string, std::string>> post_;
};

// Every worker's id, names, position and department, in the register's order.
tl::expected<std::vector<Worker>, DbError> read_workers_by_id(SQLite::Database &connection);

// The ids the name finds in the register, as WorkerName::find_in.
tl::expected<std::vector<std::int64_t>, DbError> find_workers(SQLite::Database &connection, const WorkerName &name);
// The first of them, as the register's lookups take one of several namesakes.
tl::expected<std::optional<std::int64_t>, DbError> find_worker(SQLite::Database &connection, const WorkerName &name);

} // namespace db
