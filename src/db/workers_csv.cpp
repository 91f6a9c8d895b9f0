#include "db/workers_csv.h"

#include <charconv>
#include <map>
#include <optional>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <csv.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include "common/logging.h"
#include "common/regular_file.h"
#include "common/text.h"
#include "db/worker_commands.h"
#include "db/worker_state.h"

namespace db {

std::string csv_field(std::string_view text)
{
    if (text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string workers_csv_text(const std::vector<Worker> &workers)
{
    std::string out;
    if (workers.empty())
        return out;
    out += "id,firstName,lastName,position,department,temp_tokens\n";
    for (const auto &w : workers) {
        out += std::to_string(w.id);
        for (const auto *f : { &w.first_name, &w.last_name, &w.position, &w.department }) {
            out += ',';
            out += csv_field(*f);
        }
        for (const auto &t : w.temp_tokens) {
            out += ',';
            out += csv_field(t);
        }
        out += '\n';
    }
    return out;
}

tl::expected<std::vector<std::vector<std::string>>, std::string> parse_csv(
    std::string_view text, std::vector<std::size_t> *lines)
{
    struct Ctx {
        std::vector<std::vector<std::string>> records;
        std::vector<std::string> current;
        std::vector<std::size_t> *lines = nullptr;
        std::size_t start = 1; // the line the record being read began on
    } ctx;
    ctx.lines = lines;
    csv_parser parser;
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0)
        return tl::unexpected(std::string("nie udało się uruchomić czytnika CSV"));
    // Fields are taken exactly as they stand: no blank is trimmed.
    csv_set_space_func(&parser, [](unsigned char) { return 0; });
    auto on_field = [](void *field, std::size_t len, void *data) {
        static_cast<Ctx *>(data)->current.emplace_back(static_cast<const char *>(field), len);
    };
    auto on_record = [](int, void *data) {
        auto *c = static_cast<Ctx *>(data);
        if (c->lines)
            c->lines->push_back(c->start);
        c->records.push_back(std::move(c->current));
        c->current.clear();
    };
    // Fed one line at a time (a CR, an LF or a CR LF ends a line), so that a record is
    // named by the line it begins on: the line fed while the reader stands between
    // records. Blank lines between records and line breaks inside quotes are counted too.
    constexpr int between_records = 0; // the reader's state before a record's first byte
    bool parsed = true;
    std::size_t at = 0, line = 1;
    while (parsed && at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        const bool ended = end != std::string_view::npos;
        if (!ended)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        if (parser.pstate == between_records)
            ctx.start = line;
        const auto piece = text.substr(at, end - at);
        parsed = csv_parse(&parser, piece.data(), piece.size(), on_field, on_record, &ctx) == piece.size();
        at = end;
        if (parsed && ended)
            ++line;
    }
    parsed = parsed && csv_fini(&parser, on_field, on_record, &ctx) == 0;
    const int error = parsed ? 0 : csv_error(&parser);
    csv_free(&parser);
    if (!parsed) {
        if (error == CSV_EPARSE)
            return tl::unexpected(fmt::format("w wierszu {} pliku zapis CSV jest błędny: cudzysłów bez pary albo "
                                              "znak po cudzysłowie zamykającym pole",
                ctx.start));
        return tl::unexpected(
            fmt::format("w wierszu {} pliku nie udało się odczytać zapisu CSV: {}", ctx.start, csv_strerror(error)));
    }
    return std::move(ctx.records);
}

namespace {

// A spreadsheet saving "CSV UTF-8" puts a byte-order mark before the header.
std::string_view without_byte_order_mark(std::string_view text)
{
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    if (text.substr(0, mark.size()) == mark)
        text.remove_prefix(mark.size());
    return text;
}

} // namespace

tl::expected<std::vector<Worker>, std::string> parse_workers_csv(std::string_view text, std::vector<std::size_t> *lines)
{
    std::vector<std::size_t> record_lines;
    auto records = parse_csv(without_byte_order_mark(text), &record_lines);
    if (!records)
        return tl::unexpected(records.error());
    std::vector<Worker> workers;
    if (records->empty())
        return workers;
    static constexpr const char *names[] = { "id", "firstName", "lastName", "position", "department", "temp_tokens" };
    std::map<std::string, std::size_t> column;
    const auto &header = records->front();
    for (std::size_t i = 0; i < header.size(); ++i) {
        for (const char *n : names)
            if (header[i] == n && !column.emplace(n, i).second)
                return tl::unexpected(
                    fmt::format("w wierszu {} pliku nagłówek podaje kolumnę {} dwa razy", record_lines[0], n));
    }
    for (const char *n : names)
        if (!column.count(n))
            return tl::unexpected(fmt::format("w wierszu {} pliku w nagłówku brakuje kolumny {}", record_lines[0], n));
    for (std::size_t r = 1; r < records->size(); ++r) {
        const auto &rec = (*records)[r];
        const auto line = record_lines[r];
        for (const auto &f : rec)
            if (!tlg::is_valid_utf8(f))
                return tl::unexpected(fmt::format("w wierszu {} pliku tekst nie jest zapisany w UTF-8", line));
        auto field = [&](const char *n) -> const std::string * {
            const auto i = column[n];
            return i < rec.size() ? &rec[i] : nullptr;
        };
        for (const char *n : { "id", "firstName", "lastName", "position", "department" })
            if (!field(n))
                return tl::unexpected(fmt::format("w wierszu {} pliku brakuje kolumny {}", line, n));
        Worker w;
        const auto &id = *field("id");
        const auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), w.id);
        if (ec != std::errc() || end != id.data() + id.size() || id.empty())
            return tl::unexpected(fmt::format("w wierszu {} pliku id {} nie jest liczbą", line, tlg::quoted(id)));
        w.first_name = *field("firstName");
        w.last_name = *field("lastName");
        w.position = *field("position");
        w.department = *field("department");
        // A spreadsheet ends a row of a worker without cards with an empty
        // field; an empty text is no card number.
        for (std::size_t i = column["temp_tokens"]; i < rec.size(); ++i)
            if (!rec[i].empty())
                w.temp_tokens.push_back(rec[i]);
        workers.push_back(std::move(w));
        if (lines)
            lines->push_back(line);
    }
    return workers;
}

tl::expected<std::vector<LegacyWorker>, std::string> parse_legacy_workers(std::string_view text)
{
    std::vector<std::size_t> record_lines;
    auto records = parse_csv(without_byte_order_mark(text), &record_lines);
    if (!records)
        return tl::unexpected(records.error());
    std::vector<LegacyWorker> out;
    if (records->empty())
        return out;
    const std::size_t width = records->front().size();
    for (std::size_t r = 1; r < records->size(); ++r) {
        const auto &rec = (*records)[r];
        const auto line = record_lines[r];
        if (rec.size() != width || rec.size() < 3)
            return tl::unexpected(fmt::format("w wierszu {} pliku liczba pól to {}, a każdy wiersz musi mieć ich "
                                              "tyle co pierwszy ({}) i co najmniej 3",
                line, rec.size(), width));
        for (const auto &f : rec)
            if (!tlg::is_valid_utf8(f))
                return tl::unexpected(fmt::format("w wierszu {} pliku tekst nie jest zapisany w UTF-8", line));
        out.push_back({ rec[0], rec[1], rec[2], line });
    }
    return out;
}

namespace {

CommandResult refuse(WorkerState &s, const std::string &log_text, const std::string &user_text)
{
    tlg::logging::get(tlg::logging::db)->error("{}", log_text);
    if (!s.events->user_error(user_text))
        return ui_gone();
    return abandon(log_text);
}

std::string extension_of(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot + 1);
}

// Trims `name`; otherwise says what is wrong with it (M36, the dialogs' rule).
std::optional<std::string> name_fault(std::string &name, std::string_view what)
{
    auto checked = tlg::check_name_word(name);
    if (auto refusal = name_refusal(checked, what, name))
        return refusal;
    name = std::move(checked.value);
    return std::nullopt;
}

// Applies the name rule to one worker of the file; the first fault refuses the whole file.
std::optional<std::string> names_fault(std::string &first_name, std::string &last_name, std::size_t line)
{
    auto fault = name_fault(first_name, "imię");
    if (!fault)
        fault = name_fault(last_name, "nazwisko");
    if (!fault)
        return std::nullopt;
    return fmt::format("Nie zaimportowano pracowników: w wierszu {} pliku {}. Imię i nazwisko muszą być "
                       "pojedynczymi słowami; rejestr pracowników nie został zmieniony.",
        line, *fault);
}

// The register stays as it was (the import is one transaction). A failure of the
// database is told as for every command; anything else in the import's own words.
CommandResult import_failed(WorkerState &s, const std::exception &e)
{
    const auto error = db_error_of(e);
    if (error.code == 0)
        return refuse(s, fmt::format("Import workers error: {}", e.what()),
            fmt::format("Import pracowników nie powiódł się, nic nie zostało zmienione: {}", e.what()));
    tlg::logging::get(tlg::logging::db)->error("Import workers error: {}", e.what());
    return database_failure(error);
}

// Switches foreign-key enforcement off for its lifetime (outside any transaction).
class ForeignKeysOff {
public:
    explicit ForeignKeysOff(SQLite::Database &db)
        : db_(db)
    {
        set(0);
    }
    ~ForeignKeysOff() { set(1); }
    ForeignKeysOff(const ForeignKeysOff &) = delete;
    ForeignKeysOff &operator=(const ForeignKeysOff &) = delete;

private:
    void set(int on)
    {
        int now = -1;
        sqlite3_db_config(db_.getHandle(), SQLITE_DBCONFIG_ENABLE_FKEY, on, &now);
    }
    SQLite::Database &db_;
};

// Replaces the register in one transaction. Cards and events are detached from the
// old workers first, so their history survives the replacement.
void replace_register(SQLite::Database &db, const std::vector<Worker> &workers)
{
    // Nothing refers to the old workers once they are detached, and every row written
    // here names a worker it has just inserted. Deleting with foreign keys on would
    // scan cards and events once per worker (their worker columns have no index).
    ForeignKeysOff unchecked(db);
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    db.exec("UPDATE cards SET worker_id = NULL");
    db.exec("delete from workers");
    db.exec("CREATE TEMP TABLE IF NOT EXISTS imported_worker_ids (file_id INTEGER PRIMARY KEY, new_id INTEGER "
            "NOT NULL)");
    db.exec("DELETE FROM temp.imported_worker_ids");
    SQLite::Statement remember(db, "INSERT OR IGNORE INTO temp.imported_worker_ids (file_id, new_id) VALUES (?1, ?2)");
    SQLite::Statement find(db, "SELECT id from cards where token = ?1 limit 1");
    SQLite::Statement link(db, "update cards set worker_id = ?1 where id = ?2");
    SQLite::Statement insert(db, "insert into cards (token, worker_id) values (?1,?2)");
    for (const auto &w : workers) {
        auto added = insert_worker(db, w.first_name, w.last_name, w.position, w.department);
        if (!added)
            throw SQLite::Exception(added.error().message, added.error().code);
        remember.reset();
        remember.bind(1, w.id);
        remember.bind(2, added->id);
        remember.exec();
        for (const auto &token : w.temp_tokens) {
            find.reset();
            find.bind(1, token);
            if (find.executeStep()) {
                link.reset();
                link.bind(1, added->id);
                link.bind(2, find.getColumn(0).getInt64());
                link.exec();
            } else {
                insert.reset();
                insert.bind(1, token);
                insert.bind(2, added->id);
                insert.exec();
            }
        }
    }
    // An event entered by hand has no card to find its worker by, only the worker's
    // id. The file's id column holds the ids the export wrote, so each event follows
    // its worker to the new id; an event whose worker is not in the file is detached.
    db.exec("UPDATE events SET worker_id = (SELECT new_id FROM temp.imported_worker_ids WHERE file_id = "
            "events.worker_id) WHERE worker_id IS NOT NULL");
    db.exec("DELETE FROM temp.imported_worker_ids");
    transaction.commit();
}

// Every line adds a worker and its card; one transaction, so a failure leaves
// none of them behind and a second attempt cannot register the first lines twice.
void add_legacy_workers(SQLite::Database &db, const std::vector<LegacyWorker> &lines)
{
    SQLite::Transaction transaction(db, SQLite::TransactionBehavior::IMMEDIATE);
    // The card goes to the first worker with the first two words of the display
    // name, as add_card_for_worker finds it; the names have no index, so asking the
    // table once per line would make the import quadratic.
    std::map<std::pair<std::string, std::string>, std::int64_t> first_by_name;
    SQLite::Statement existing(db, "SELECT id, first_name, last_name FROM workers ORDER BY id");
    while (existing.executeStep())
        first_by_name.try_emplace(
            { existing.getColumn(1).getString(), existing.getColumn(2).getString() }, existing.getColumn(0).getInt64());
    SQLite::Statement add_card(db, "INSERT INTO cards (token, worker_id) VALUES (?1, ?2)");
    for (const auto &line : lines) {
        auto added = insert_worker(db, line.first_name, line.last_name, "", "");
        if (!added)
            throw SQLite::Exception(added.error().message, added.error().code);
        first_by_name.try_emplace({ line.first_name, line.last_name }, added->id);
        const auto name = tlg::split_display_name(tlg::display_name(line.first_name, line.last_name));
        const auto worker = name.words < 2 ? first_by_name.end() : first_by_name.find({ name.first, name.last });
        (void)add_card.tryReset(); // reset() would throw the previous line's refusal again
        add_card.bind(1, line.token);
        if (worker != first_by_name.end())
            add_card.bind(2, worker->second);
        else
            add_card.bind(2);
        try {
            add_card.exec();
        } catch (const SQLite::Exception &e) {
            // A token already stored: the worker stays without the card. Any other
            // failure of the database fails the import.
            if ((e.getErrorCode() & 0xff) != SQLITE_CONSTRAINT)
                throw;
        }
    }
    transaction.commit();
}

} // namespace

CommandResult handle(WorkerState &s, ExportWorkersCsv &cmd)
{
    // Never written in place: a failed write keeps an earlier export at that path.
    if (auto written = tlg::write_file_replacing(cmd.path, workers_csv_text(s.workers)); !written)
        return refuse(s, fmt::format("Export workers error: cannot write {}: {}", cmd.path, written.error().message),
            fmt::format("Nie udało się zapisać pliku {}: {}", cmd.path, tlg::polish_reason(written.error())));
    return {};
}

CommandResult handle(WorkerState &s, ImportWorkers &cmd)
{
    const auto unreadable = [&](const tlg::FileError &error) {
        return refuse(s, fmt::format("Import workers error: {}", error.message),
            fmt::format(
                "Nie udało się wczytać pliku {}: {}; nic nie zostało zmienione", cmd.path, tlg::polish_reason(error)));
    };
    auto file = tlg::RegularFile::open(cmd.path);
    if (!file)
        return unreadable(file.error());
    const auto ext = extension_of(cmd.path);
    if (ext != "csv" && ext != "txt")
        return {}; // another extension: nothing is read or changed
    // A read error anywhere refuses the whole file: part of it is never imported.
    auto text = file->read_all(tlg::worker_file_size_limit, s.file_read);
    if (!text)
        return unreadable(text.error());
    if (ext == "csv") {
        std::vector<std::size_t> lines;
        auto workers = parse_workers_csv(*text, &lines);
        if (!workers)
            return refuse(s, fmt::format("Import workers error: {}", workers.error()),
                fmt::format("Nie udało się wczytać pliku pracowników: {}", workers.error()));
        // An empty file would wipe the register: refused.
        if (workers->empty())
            return refuse(s, "Import workers error: the file holds no worker",
                "Plik nie zawiera żadnego pracownika; rejestr pracowników nie został zmieniony");
        for (std::size_t i = 0; i < workers->size(); ++i) {
            auto &w = (*workers)[i];
            if (auto fault = names_fault(w.first_name, w.last_name, lines[i]))
                return refuse(
                    s, fmt::format("Import workers error: line {}: a name is blank or not one word", lines[i]), *fault);
        }
        try {
            replace_register(s.db(), *workers);
            s.change_stored = true;
        } catch (const std::exception &e) {
            return import_failed(s, e);
        }
        return {};
    }
    // The whole file is checked before anything is added.
    auto lines = parse_legacy_workers(*text);
    if (!lines)
        return refuse(s, fmt::format("Import workers error: {}", lines.error()),
            fmt::format("Nie udało się wczytać pliku danych pracowników: {}", lines.error()));
    if (lines->empty())
        return refuse(s, "Import workers error: the file holds no worker line",
            "Plik danych pracowników nie zawiera żadnego pracownika; nic nie zostało zmienione");
    for (auto &line : *lines)
        if (auto fault = names_fault(line.first_name, line.last_name, line.line))
            return refuse(
                s, fmt::format("Import workers error: line {}: a name is blank or not one word", line.line), *fault);
    try {
        add_legacy_workers(s.db(), *lines);
        s.change_stored = true;
    } catch (const std::exception &e) {
        return import_failed(s, e);
    }
    // One reload of everything and one snapshot for the whole file, however long it is,
    // with the names as they stood before the import.
    s.forget_lists();
    return s.publish_reloaded_records();
}

} // namespace db
