#include "main/table_rows.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace shell {
namespace {

QString qs(const std::string &s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

bool before(const tlg::Date &a, const tlg::Date &b)
{
    if (a.year != b.year)
        return a.year < b.year;
    if (a.month != b.month)
        return a.month < b.month;
    return a.day < b.day;
}

bool is_system_event(const db::EventRecord &e)
{
    return e.event_type == "Date" || e.event_type == "PowerON";
}

// The two-digit field at t[from]; -1 unless both are digits.
int two_digits(std::string_view t, std::size_t from)
{
    const char a = t[from], b = t[from + 1];
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
}

// The filters with the worker's name in the stored form, made once per table.
struct PreparedFilters {
    const EventFilters &f;
    bool any_worker;
    QByteArray worker;
    explicit PreparedFilters(const EventFilters &filters)
        : f(filters)
        , any_worker(filters.worker_name.isEmpty() || filters.worker_name == QLatin1String(all_workers))
        , worker(any_worker ? QByteArray() : filters.worker_name.toUtf8())
    {
    }
};

bool passes(const db::EventRecord &e, const PreparedFilters &p)
{
    const EventFilters &f = p.f;
    const bool system = is_system_event(e);
    if (f.kind_index == 0 && system)
        return false;
    if (f.kind_index == 1 && !system)
        return false;
    if (f.kind_index != 1 && !p.any_worker
        && p.worker != QByteArray::fromRawData(e.worker_name.data(), static_cast<qsizetype>(e.worker_name.size())))
        return false;
    const tlg::Date date = event_date(e.occurred_at);
    if (before(date, f.from) || before(f.to, date))
        return false;
    if (f.device_type != 0 && e.model_number != f.device_type)
        return false;
    return true;
}

} // namespace

QStringList worker_row(const db::Worker &w)
{
    QStringList tokens;
    tokens.reserve(static_cast<qsizetype>(w.temp_tokens.size()));
    for (const auto &t : w.temp_tokens)
        tokens.append(qs(t));
    return { qs(w.first_name) + QLatin1Char(' ') + qs(w.last_name), qs(w.position), qs(w.department),
        tokens.join(QLatin1Char('\n')) };
}

Rows workers_to_rows(const std::vector<db::Worker> &workers)
{
    Rows rows;
    rows.reserve(static_cast<qsizetype>(workers.size()));
    for (const auto &w : workers)
        rows.append(worker_row(w));
    return rows;
}

Rows cards_to_rows(const std::vector<db::Card> &cards)
{
    Rows rows;
    rows.reserve(static_cast<qsizetype>(cards.size()));
    for (const auto &c : cards)
        rows.append({ qs(c.token), c.worker_name ? qs(*c.worker_name) : QString() });
    return rows;
}

QString event_kind_text(const std::string &type, const std::string &marker)
{
    if (type == "PowerON")
        return QStringLiteral("Uruchomienie");
    if (type == "Date")
        return QStringLiteral("Zmiana daty");
    if (type != "RFID")
        return qs(type);
    if (marker == "Start")
        return QStringLiteral("Wejście");
    if (marker == "Stop")
        return QStringLiteral("Wyjście");
    if (marker == "Break")
        return QStringLiteral("Przerwa");
    if (marker == "Remote")
        return QStringLiteral("Praca zdalna");
    return qs(marker);
}

QString event_source_text(const std::string &source)
{
    if (source == "USB")
        return QStringLiteral("Rejestrator - USB");
    if (source == "APP")
        return QStringLiteral("Dodane ręcznie");
    if (source == "DELETED")
        return QStringLiteral("Usunięte");
    return qs(source);
}

QString event_date_cell(const std::string &at)
{
    if (at.size() < 16)
        return qs(at);
    // Characters, not bytes: stored stamps are ASCII, anything else is cut on code points.
    const QString text = qs(at);
    return qs(tlg::weekday_abbrev(at)) + QLatin1Char(' ') + text.left(10) + QLatin1Char(' ') + text.mid(11, 5);
}

tlg::Date event_date(std::string_view t)
{
    static constexpr tlg::Date fallback { 1, 1, 2020 };
    // The checks of tlg::parse_utc_timestamp; the date is then the stamp's own.
    if (t.size() != 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return fallback;
    const auto date = tlg::parse_date(t.substr(0, 10));
    const int h = two_digits(t, 11), m = two_digits(t, 14), sec = two_digits(t, 17);
    if (!date || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return fallback;
    return *date;
}

bool event_passes(const db::EventRecord &e, const EventFilters &f)
{
    return passes(e, PreparedFilters(f));
}

QStringList event_row(const db::EventRecord &e)
{
    const bool no_card = e.token.empty() || e.token == "0000000000";
    return { qs(e.worker_name), no_card ? QStringLiteral("--") : qs(e.token), event_date_cell(e.occurred_at),
        event_kind_text(e.event_type, e.event_marker), event_source_text(e.event_source), QString::number(e.id) };
}

Rows build_event_rows(const std::vector<db::EventRecord> &events, const EventFilters &filters)
{
    const PreparedFilters prepared(filters);
    Rows rows;
    for (const auto &e : events) {
        if (passes(e, prepared))
            rows.append(event_row(e));
    }
    return rows;
}

namespace {

// Each distinct stored text converted once, its display text kept in `texts`.
class Interner {
public:
    explicit Interner(std::vector<QString> &texts)
        : texts_(texts)
    {
    }
    template <typename Make> std::uint32_t get(const std::string &key, Make make)
    {
        auto [it, added] = index_.try_emplace(key, 0);
        if (added) {
            it->second = static_cast<std::uint32_t>(texts_.size());
            texts_.push_back(make());
        }
        return it->second;
    }

private:
    std::vector<QString> &texts_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

// A date as a number in the order of `before`, for dates compared with a
// valid one (the table's): a month or day outside its range is clamped to a
// value beyond every valid one on that side.
std::int64_t day_key(const tlg::Date &d)
{
    return static_cast<std::int64_t>(d.year) * 4096 + std::clamp(d.month, 0, 31) * 128 + std::clamp(d.day, 0, 127);
}

bool ascii_minute_stamp(const std::string &at)
{
    return at.size() >= 16
        && std::all_of(at.begin(), at.begin() + 16, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

EventTable::EventTable(const std::vector<db::EventRecord> &events)
    : last_event_text_(shell::last_event_text(events))
{
    keys_.reserve(events.size());
    entries_.reserve(events.size());
    Interner tokens(texts_), days(texts_), whole_cells(texts_), kinds(texts_), sources(texts_);
    std::unordered_map<std::string, std::uint32_t> name_index;
    const std::uint32_t no_card = static_cast<std::uint32_t>(texts_.size());
    texts_.push_back(QStringLiteral("--"));
    for (const auto &e : events) {
        Key key {};
        key.day = static_cast<std::int32_t>(day_key(event_date(e.occurred_at)));
        key.model_number = e.model_number;
        key.system = is_system_event(e);
        Entry entry {};
        entry.id = e.id;
        auto [name, added] = name_index.try_emplace(e.worker_name, 0);
        if (added) {
            name->second = static_cast<std::uint32_t>(raw_names_.size());
            raw_names_.push_back(e.worker_name);
            name_text_.push_back(static_cast<std::uint32_t>(texts_.size()));
            texts_.push_back(qs(e.worker_name));
        }
        key.worker = name->second;
        entry.token
            = e.token.empty() || e.token == "0000000000" ? no_card : tokens.get(e.token, [&] { return qs(e.token); });
        // The day part "WT 2024-03-05 " is shared by the day's events; the
        // minute is kept beside it. Other stamps keep their whole cell.
        entry.whole_when = !ascii_minute_stamp(e.occurred_at);
        if (entry.whole_when) {
            entry.when = whole_cells.get(e.occurred_at, [&] { return event_date_cell(e.occurred_at); });
        } else {
            const std::string &at = e.occurred_at;
            entry.when = days.get(at.substr(0, 10), [&] {
                return qs(tlg::weekday_abbrev(at)) + QLatin1Char(' ') + QLatin1String(at.data(), 10) + QLatin1Char(' ');
            });
            std::copy_n(at.data() + 11, 5, entry.minute);
        }
        entry.kind = kinds.get(
            e.event_type + '\0' + e.event_marker, [&] { return event_kind_text(e.event_type, e.event_marker); });
        entry.source = sources.get(e.event_source, [&] { return event_source_text(e.event_source); });
        keys_.push_back(key);
        entries_.push_back(entry);
    }
    shaped_texts_.reserve(texts_.size());
    for (const QString &text : texts_)
        shaped_texts_.push_back(needs_shaping(text));
}

std::optional<std::uint32_t> EventTable::text_index(std::size_t row, int column) const
{
    const Entry &e = entries_[row];
    switch (column) {
    case 0:
        return name_text_[keys_[row].worker];
    case 1:
        return e.token;
    case 2:
        return e.when;
    case 3:
        return e.kind;
    case 4:
        return e.source;
    default:
        return std::nullopt;
    }
}

QString EventTable::cell(std::size_t row, int column) const
{
    const Entry &e = entries_[row];
    if (column == 5)
        return QString::number(e.id);
    const auto text = text_index(row, column);
    if (!text)
        return {};
    if (column == 2 && !e.whole_when)
        return texts_[*text] + QLatin1String(e.minute, 5);
    return texts_[*text];
}

bool EventTable::shaped(std::size_t row, int column) const
{
    // The minute after a day part is ASCII; the id is digits.
    const auto text = text_index(row, column);
    return text && shaped_texts_[*text];
}

QStringList EventTable::row(std::size_t row) const
{
    QStringList cells;
    cells.reserve(6);
    for (int c = 0; c < 6; ++c)
        cells.append(cell(row, c));
    return cells;
}

std::vector<std::uint32_t> EventTable::select(const EventFilters &f) const
{
    const bool any_worker = f.worker_name.isEmpty() || f.worker_name == QLatin1String(all_workers);
    // The one stored name equal to the filter's, by bytes; none matches when no name is.
    std::uint32_t worker = UINT32_MAX;
    if (!any_worker) {
        const QByteArray wanted = f.worker_name.toUtf8();
        for (std::size_t i = 0; i < raw_names_.size(); ++i) {
            if (wanted == QByteArray::fromRawData(raw_names_[i].data(), static_cast<qsizetype>(raw_names_[i].size())))
                worker = static_cast<std::uint32_t>(i);
        }
    }
    const bool by_worker = f.kind_index != 1 && !any_worker;
    const bool by_kind = f.kind_index == 0 || f.kind_index == 1;
    const bool system_wanted = f.kind_index == 1;
    const std::int64_t from = day_key(f.from), to = day_key(f.to);
    std::vector<std::uint32_t> shown;
    shown.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const Key &k = keys_[i];
        if (k.day < from || k.day > to)
            continue;
        if (by_kind && static_cast<bool>(k.system) != system_wanted)
            continue;
        if (by_worker && k.worker != worker)
            continue;
        if (f.device_type != 0 && k.model_number != f.device_type)
            continue;
        shown.push_back(static_cast<std::uint32_t>(i));
    }
    return shown;
}

QString last_event_text(const std::vector<db::EventRecord> &events)
{
    const std::string *newest = nullptr;
    for (const auto &e : events) {
        if (!e.occurred_at.empty() && (!newest || *newest < e.occurred_at))
            newest = &e.occurred_at;
    }
    if (!newest)
        return QString(QChar(0x2014));
    if (newest->size() < 16)
        return qs(*newest);
    const QString text = qs(*newest);
    return text.left(10) + QLatin1Char(' ') + text.mid(11, 5);
}

QString kind_to_marker(const QString &kind)
{
    struct Pair {
        const char16_t *text;
        const char *marker;
    };
    static constexpr Pair pairs[] = {
        { u"Start", "Start" },
        { u"Stop", "Stop" },
        { u"Przerwa", "Break" },
        { u"Wyjście służbowe", "Remote" },
        { u"Wejście", "Start" },
        { u"Wyjście", "Stop" },
        { u"Praca zdalna", "Remote" },
    };
    for (const auto &p : pairs) {
        if (kind == QStringView(p.text))
            return QString::fromLatin1(p.marker);
    }
    return kind;
}

} // namespace shell
