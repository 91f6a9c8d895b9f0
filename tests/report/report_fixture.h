#pragma once
// A real tlg.db in a temporary folder, with helpers that insert workers, cards,
// recorders and events, and helpers that run the tools the checks read files with.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>

#include "db/report_entry.h"

namespace test {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::filesystem::path &path() const { return path_; }
    std::string file(const std::string &name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

class ReportDb {
public:
    explicit ReportDb(const std::filesystem::path &file);
    SQLite::Database &db() { return *db_; }
    std::int64_t worker(const std::string &first, const std::string &last);
    std::int64_t card(const std::string &token, std::optional<std::int64_t> worker);
    std::int64_t device(const std::string &mac, int model);
    // `card` 0: an event entered by hand for `worker` without a card.
    void event(std::int64_t card, const std::string &at, const std::string &marker,
        std::optional<std::int64_t> device = std::nullopt, const std::string &source = "USB",
        std::optional<std::int64_t> worker = std::nullopt);
    void assign(std::int64_t card, std::int64_t worker);

private:
    std::unique_ptr<SQLite::Database> db_;
};

report::DateTime at(const std::string &stamp); // YYYY-MM-DDTHH:MM:SSZ
std::string read_file(const std::string &path);
// Runs a program (no shell) and returns its standard output; fails the test on a non-zero exit.
std::string run(const std::vector<std::string> &argv);
std::string pdf_text(const std::string &pdf, bool layout = false);
int pdf_pages(const std::string &pdf);

} // namespace test
