/*
 * Turns database records into the lists of strings the tables show, and decides which events get
 * past the filters. Stored strings pass through stored_text on their way to a cell, while kinds
 * and origins get Polish words first where one is known. build_event_rows prepares the filters
 * once, then runs each event through passes and, if it is kept, event_row. kind_to_marker goes the
 * other way, from a shown text to the stored marker. The functions share no state and work only
 * from their arguments.
 */
#include "main/table_rows.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "common/text.h"
#include "stored_text.h"

namespace shell {
namespace {

// Strict order by year, then month, then day. Equal dates are before neither way, which is what
// lets passes count both ends of a period as inside it.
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
    // No bounds check here: the caller must know that from + 1 is inside the text, as event_date
    // does by first insisting on 20 characters.
    const char a = t[from], b = t[from + 1];
    // "07" gives 7 and "7:" gives -1, so a caller can tell a bad field from a zero.
    return a >= '0' && a <= '9' && b >= '0' && b <= '9' ? (a - '0') * 10 + (b - '0') : -1;
}

// The filters with the worker's name as UTF-8, made once per table.
struct PreparedFilters {
    // A reference, so the filters must outlive this object.
    const EventFilters &f;
    // Must stay declared before worker, whose initializer reads it: members are initialised in the
    // order of declaration.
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
    // The name is ignored when only system events are wanted (kind 1). With kind 2 a chosen worker
    // also drops the system events not shown under that name.
    if (f.kind_index != 1 && !p.any_worker
        && !tlg::shown_as(
            e.worker_name, std::string_view(p.worker.constData(), static_cast<std::size_t>(p.worker.size()))))
        return false;
    const tlg::Date date = event_date(e.occurred_at);
    // Both ends are included: 1 to 31 March keeps events of both days, and a period whose start is
    // after its end keeps none. An event whose stamp does not read is filtered by the fallback
    // date of event_date.
    if (before(date, f.from) || before(f.to, date))
        return false;
    // 0 stands for every device type.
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
        tokens.append(stored_text(t));
    return { stored_text(w.first_name) + QLatin1Char(' ') + stored_text(w.last_name), stored_text(w.position),
        stored_text(w.department), tokens.join(QLatin1Char('\n')) };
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
        rows.append({ stored_text(c.token), c.worker_name ? stored_text(*c.worker_name) : QString() });
    return rows;
}

QString event_kind_text(const std::string &type, const std::string &marker)
{
    if (type == "PowerON")
        return QStringLiteral("Uruchomienie");
    if (type == "Date")
        return QStringLiteral("Zmiana daty");
    // The marker counts for RFID events only; another type without a text above is shown as
    // stored.
    if (type != "RFID")
        return stored_text(type);
    if (marker == "Start")
        return QStringLiteral("Wejście");
    if (marker == "Stop")
        return QStringLiteral("Wyjście");
    if (marker == "Break")
        return QStringLiteral("Przerwa");
    if (marker == "Remote")
        return QStringLiteral("Praca zdalna");
    return stored_text(marker);
}

QString event_source_text(const std::string &source)
{
    if (source == "USB")
        return QStringLiteral("Rejestrator - USB");
    if (source == "APP")
        return QStringLiteral("Dodane ręcznie");
    if (source == "DELETED")
        return QStringLiteral("Usunięte");
    return stored_text(source);
}

QString event_date_cell(const std::string &at)
{
    if (at.size() < 16)
        return stored_text(at);
    // Characters, not bytes: stored stamps are ASCII, anything else is cut on code points.
    const QString text = stored_text(at);
    // From "2024-03-05T07:58:00Z" left(10) takes the date, and mid(11, 5) skips the T at index 10
    // and takes "07:58"; the seconds are dropped.
    return stored_text(tlg::weekday_abbrev(at)) + QLatin1Char(' ') + text.left(10) + QLatin1Char(' ') + text.mid(11, 5);
}

tlg::Date event_date(std::string_view t)
{
    static constexpr tlg::Date fallback { 1, 1, 2020 };
    // The checks of tlg::parse_utc_timestamp; the date is then the stamp's own.
    if (t.size() != 20 || t[10] != 'T' || t[13] != ':' || t[16] != ':' || t[19] != 'Z')
        return fallback;
    const auto date = tlg::parse_date(t.substr(0, 10));
    const int h = two_digits(t, 11), m = two_digits(t, 14), sec = two_digits(t, 17);
    // One bad field discards the whole stamp, not just the time: "2024-03-05T24:00:00Z" yields the
    // fallback, not 5 March.
    if (!date || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59)
        return fallback;
    return *date;
}

bool event_passes(const db::EventRecord &e, const EventFilters &f)
{
    // The temporary lives until passes returns. The worker's name is converted again on each call,
    // so a loop over many events does better to prepare once, as build_event_rows does.
    return passes(e, PreparedFilters(f));
}

QStringList event_row(const db::EventRecord &e)
{
    const bool no_card = e.token.empty() || e.token == "0000000000";
    return { stored_text(e.worker_name), no_card ? QStringLiteral("--") : stored_text(e.token),
        event_date_cell(e.occurred_at), event_kind_text(e.event_type, e.event_marker),
        event_source_text(e.event_source), QString::number(e.id) };
}

Rows build_event_rows(const db::EventList &events, const EventFilters &filters)
{
    const PreparedFilters prepared(filters);
    Rows rows;
    for (const auto &e : events) {
        if (passes(e, prepared))
            rows.append(event_row(e));
    }
    return rows;
}

QString last_event_text(const db::EventList &events)
{
    const std::string *newest = nullptr;
    for (const auto &e : events) {
        // Stamps are compared as bytes, which is order in time as long as they share one
        // fixed-width form: "2024-03-05T07:58:00Z" sorts before "2024-03-05T08:00:00Z". The
        // pointer refers into the list, so no stamp is copied.
        if (!e.occurred_at.empty() && (!newest || *newest < e.occurred_at))
            newest = &e.occurred_at;
    }
    if (!newest)
        return QString(QChar(0x2014));
    if (newest->size() < 16)
        return stored_text(*newest);
    const QString text = stored_text(*newest);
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
    // Whole texts are compared, so "Wyjście służbowe" gives Remote and is not caught by "Wyjście",
    // which gives Stop.
    for (const auto &p : pairs) {
        if (kind == QStringView(p.text))
            return QString::fromLatin1(p.marker);
    }
    // A text not in the table comes back unchanged, so a marker such as "Break" maps to itself.
    return kind;
}

} // namespace shell
