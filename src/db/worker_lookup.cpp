/*
 * Turns a name as the window shows it back into worker ids. A WorkerName is built from the text,
 * then tested against every row read_workers_by_id loads, because the match compares shown text in
 * C++, not in SQL. A database failure comes back as a DbError, while a name that finds no one
 * gives an empty result.
 */
#include "db/worker_lookup.h"

#include <SQLiteCpp/Statement.h>

#include "common/text.h"

namespace db {

// Tries each blank in turn as the one between the names: for "Anna Maria Nowak" first "Anna" with
// "Maria Nowak", then "Anna Maria" with "Nowak". A name without a blank is borne by no one.
bool bears_name(std::string_view first, std::string_view last, std::string_view name)
{
    // Each part is shown apart; a blank between them never joins two stray bytes.
    for (std::size_t at = 0; (at = name.find(' ', at)) != std::string_view::npos; ++at) {
        if (tlg::shown_as(first, name.substr(0, at)) && tlg::shown_as(last, name.substr(at + 1)))
            return true;
    }
    return false;
}

WorkerName::WorkerName(std::string_view name, FewWords few, std::optional<ShownPost> post)
    : name_(name)
{
    const auto parts = tlg::split_display_name(name);
    // Otherwise words_ stays unset and words_of matches no worker.
    if (parts.words >= 2 || few == FewWords::as_empty)
        words_.emplace(parts.first, parts.last);
    // Copied, since ShownPost holds only views.
    if (post)
        post_.emplace(post->position, post->department);
}

bool WorkerName::post_of(const Worker &w) const
{
    return !post_ || (tlg::shown_as(w.position, post_->first) && tlg::shown_as(w.department, post_->second));
}

bool WorkerName::borne_by(const Worker &w) const
{
    return bears_name(w.first_name, w.last_name, name_) && post_of(w);
}

bool WorkerName::words_of(const Worker &w) const
{
    // Compared with the stored text exactly, unlike the post, which is compared as shown.
    return words_ && w.first_name == words_->first && w.last_name == words_->second && post_of(w);
}

std::vector<std::int64_t> WorkerName::find_in(const std::vector<Worker> &workers) const
{
    // The first bearer ends the filling of by_words, and whatever it already holds is dropped.
    std::vector<std::int64_t> bearers, by_words;
    for (const Worker &w : workers) {
        if (borne_by(w))
            bearers.push_back(w.id);
        else if (bearers.empty() && words_of(w))
            by_words.push_back(w.id);
    }
    return bearers.empty() ? by_words : bearers;
}

tl::expected<std::vector<Worker>, DbError> read_workers_by_id(SQLite::Database &connection)
{
    try {
        SQLite::Statement q(
            connection, "SELECT id, first_name, last_name, position, department FROM workers ORDER BY id");
        std::vector<Worker> workers;
        while (q.executeStep()) {
            workers.push_back({ q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                q.getColumn(3).getString(), q.getColumn(4).getString(), {} });
        }
        return workers;
    } catch (const std::exception &e) {
        return tl::unexpected(db_error_of(e));
    }
}

tl::expected<std::vector<std::int64_t>, DbError> find_workers(SQLite::Database &connection, const WorkerName &name)
{
    auto workers = read_workers_by_id(connection);
    if (!workers)
        return tl::unexpected(workers.error());
    return name.find_in(*workers);
}

tl::expected<std::optional<std::int64_t>, DbError> find_worker(SQLite::Database &connection, const WorkerName &name)
{
    auto found = find_workers(connection, name);
    if (!found)
        return tl::unexpected(found.error());
    // The lowest id, since the rows were read in id order.
    return found->empty() ? std::nullopt : std::optional(found->front());
}

} // namespace db
