// The UI globals: initial values, the values that follow a list until they
// are set, table replacement and the callbacks' routing.

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app_update_data.h"
#include "device_link_data.h"
#include "devices_data.h"
#include "events_data.h"
#include "firmware_data.h"
#include "reports_data.h"
#include "settings_data.h"
#include "test_app.h"
#include "tokens_data.h"
#include "ui_globals.h"
#include "workers_data.h"

namespace {

// Each test gets a fresh UiGlobals, so values set in one do not reach the next. WithApp is a base
// class and is therefore constructed before the member g.
class GlobalsTest : public ::testing::Test, ui_test::WithApp {
protected:
    UiGlobals g;
};

// Wraps a day, month and year so they can be compared with a property read as a QVariant.
QVariant date(int d, int m, int y)
{
    return QVariant::fromValue(DateValue { d, m, y });
}

// Globals and properties are given as text, so one loop can read them all through the meta-object
// system.
struct Initial {
    const char *global;
    const char *property;
    QVariant value;
};

// Looks a global up by the class name in its meta-object and gives null for an unknown name. A
// global has to be in this list to be found.
QObject *global_named(const UiGlobals &g, const QString &name)
{
    const QList<QObject *> all = { g.devices_data(), g.events_data(), g.firmware_data(), g.reports_data(),
        g.settings_data(), g.tokens_data(), g.app_update_data(), g.device_link_data(), g.workers_data() };
    for (QObject *o : all)
        if (name == QLatin1String(o->metaObject()->className()))
            return o;
    return nullptr;
}

TEST_F(GlobalsTest, PropertiesStartAtTheirDocumentedValues)
{
    // The event, token and worker selections start at 0, while selected_report_row starts at -1.
    const std::vector<Initial> table = {
        { "DevicesData", "alias_dialog_index", 0 },
        { "DevicesData", "connected_via_wifi", false },
        { "DevicesData", "connected_mac", QString() },
        { "DevicesData", "connected_model", 0 },
        { "DevicesData", "alias_dialog_alias", QString() },
        { "EventsData", "today_day", 0 },
        { "EventsData", "today_month", 0 },
        { "EventsData", "today_year", 0 },
        { "EventsData", "event_datetime_text", QString() },
        { "EventsData", "filter_device_type", 710 },
        { "EventsData", "filter_date_from", date(1, 1, 2024) },
        { "EventsData", "filter_date_to", date(1, 1, 2024) },
        { "EventsData", "filter_event_kind_index", 0 },
        { "EventsData", "selected_event_index", 0 },
        { "EventsData", "filter_worker_name", QString() },
        { "EventsData", "edit_hour", QString() },
        { "EventsData", "edit_kind", QString() },
        { "FirmwareData", "installed_version", 0 },
        { "FirmwareData", "status_text", QString() },
        { "FirmwareData", "update_available", false },
        { "FirmwareData", "update_progress", 0 },
        { "ReportsData", "report_device_type", 720 },
        { "ReportsData", "report_date_from", date(1, 1, 2024) },
        { "ReportsData", "report_date_to", date(1, 1, 2024) },
        { "ReportsData", "selected_report_row", -1 },
        { "ReportsData", "report_worker_name", QString() },
        { "SettingsData", "auto_update", false },
        { "SettingsData", "break_time", 0 },
        { "SettingsData", "company_name", QString() },
        { "TokensData", "token_filter", QString() },
        { "TokensData", "selected_token_index", 0 },
        { "AppUpdateData", "app_version", QStringLiteral("0.1.0") },
        { "AppUpdateData", "downloaded", false },
        { "AppUpdateData", "download_progress", 0 },
        { "DeviceLinkData", "new_token", QString() },
        { "WorkersData", "worker_filter", QString() },
        { "WorkersData", "selected_worker_index", 0 },
    };
    for (const Initial &row : table) {
        QObject *o = global_named(g, QLatin1String(row.global));
        // An assertion that ends the test, because the next line uses the pointer.
        ASSERT_NE(o, nullptr) << row.global;
        const QVariant actual = o->property(row.property);
        // property() gives an invalid QVariant for a name that does not exist, so a misspelt name
        // is reported as such and not as a wrong value.
        ASSERT_TRUE(actual.isValid()) << row.global << "." << row.property << " does not exist";
        EXPECT_EQ(actual, row.value) << row.global << "." << row.property;
    }
}

TEST_F(GlobalsTest, ListModelsStartEmptyExceptTheKindChoices)
{
    EXPECT_EQ(g.devices_data()->devices()->count(), 0);
    EXPECT_EQ(g.events_data()->worker_names()->count(), 0);
    EXPECT_EQ(g.events_data()->worker_tokens()->count(), 0);
    EXPECT_EQ(g.reports_data()->report_worker_names()->count(), 0);
    EXPECT_EQ(g.reports_data()->report_worker_checks()->count(), 0);
    EXPECT_EQ(g.tokens_data()->assign_worker_names()->count(), 0);
    EXPECT_EQ(g.device_link_data()->downloaded_events()->count(), 0);
    // The comparison covers the order of the choices as well as their texts.
    EXPECT_EQ(g.events_data()->event_kind_choices()->items(),
        (QStringList { "Przerwa", "Stop", "Start", QStringLiteral("Wyjście służbowe") }));
    // Two pickers never share a model.
    EXPECT_NE(g.events_data()->worker_names(), g.events_data()->worker_tokens());
}

TEST_F(GlobalsTest, TablesStartWithOneRowWithoutCellsAndAreDistinct)
{
    // Before any data is set, a table has one row with an empty cell list, not zero rows. Code
    // that counts rows therefore sees 1 at the start.
    const std::vector<TableModel *> tables
        = { g.events_data()->events(), g.reports_data()->report_rows(), g.tokens_data()->tokens(),
              g.tokens_data()->visible_tokens(), g.workers_data()->workers(), g.workers_data()->visible_workers() };
    for (TableModel *t : tables) {
        EXPECT_EQ(t->rowCount(), 1);
        EXPECT_EQ(t->columnCount(), 0);
        EXPECT_TRUE(t->row_cells(0).isEmpty());
    }
    // The full and the visible table must be separate objects, or filling one would also change
    // the other.
    EXPECT_NE(g.tokens_data()->tokens(), g.tokens_data()->visible_tokens());
    EXPECT_NE(g.workers_data()->workers(), g.workers_data()->visible_workers());
}

// filter_worker_name and report_worker_name follow row 0 of their list until
// they are first written.
struct Follower {
    const char *name;
    // The list and its owner are found through functions of the globals, so the cases need no
    // pointers of their own. The owner comes back as a plain QObject, which lets one type serve
    // both classes.
    std::function<TextListModel *(UiGlobals &)> list;
    std::function<QObject *(UiGlobals &)> owner;
    const char *property;
};

TEST_F(GlobalsTest, NameFollowsRowZeroUntilFirstSet)
{
    const std::vector<Follower> cases = {
        { "events worker filter", [](UiGlobals &u) { return u.events_data()->worker_names(); },
            [](UiGlobals &u) -> QObject * { return u.events_data(); }, "filter_worker_name" },
        { "report worker", [](UiGlobals &u) { return u.reports_data()->report_worker_names(); },
            [](UiGlobals &u) -> QObject * { return u.reports_data(); }, "report_worker_name" },
    };
    for (const Follower &c : cases) {
        QObject *owner = c.owner(g);
        TextListModel *list = c.list(g);
        // The notify signal is found through the property's name, so the same loop body can watch
        // either class.
        const QMetaProperty prop = owner->metaObject()->property(owner->metaObject()->indexOfProperty(c.property));
        QSignalSpy changed(owner, prop.notifySignal());

        // Row 0 goes from nothing to "wszyscy", which is the first and so far only change.
        list->set_items({ "wszyscy", "Anna Nowak" });
        EXPECT_EQ(owner->property(c.property).toString(), "wszyscy") << c.name;
        EXPECT_EQ(changed.count(), 1) << c.name;

        list->set_items({ "wszyscy", "Jan Kowalski" });
        EXPECT_EQ(changed.count(), 1) << c.name << ": row 0 did not change";

        // Row 0 now holds another name, and the property moves along because nobody has written it
        // yet.
        list->set_items({ "Jan Kowalski" });
        EXPECT_EQ(owner->property(c.property).toString(), "Jan Kowalski") << c.name;

        // Setting the value it already shows still ends the following.
        owner->setProperty(c.property, QStringLiteral("Jan Kowalski"));
        // Row 0 is now "Zofia Wrona", but the written name stays.
        list->set_items({ "Zofia Wrona" });
        EXPECT_EQ(owner->property(c.property).toString(), "Jan Kowalski") << c.name;

        // Emptying the list must not blank a name that was set.
        list->set_items({});
        EXPECT_EQ(owner->property(c.property).toString(), "Jan Kowalski") << c.name;
    }
}

TEST_F(GlobalsTest, ReplacingATableResetsItsSelection)
{
    struct Case {
        const char *name;
        std::function<void(TableModel *)> replace;
        // A function rather than a pointer, because the table object is a different one after each
        // replacement.
        std::function<TableModel *()> table;
        QObject *owner;
        const char *selection;
    };
    // The full and the visible worker tables share one selection, and so do the two token tables.
    // Replacing either table of a pair has to reset it.
    const std::vector<Case> cases = {
        { "events", [&](TableModel *m) { g.events_data()->set_events(m); }, [&] { return g.events_data()->events(); },
            g.events_data(), "selected_event_index" },
        { "workers", [&](TableModel *m) { g.workers_data()->set_workers(m); },
            [&] { return g.workers_data()->workers(); }, g.workers_data(), "selected_worker_index" },
        { "visible workers", [&](TableModel *m) { g.workers_data()->set_visible_workers(m); },
            [&] { return g.workers_data()->visible_workers(); }, g.workers_data(), "selected_worker_index" },
        { "tokens", [&](TableModel *m) { g.tokens_data()->set_tokens(m); }, [&] { return g.tokens_data()->tokens(); },
            g.tokens_data(), "selected_token_index" },
        { "visible tokens", [&](TableModel *m) { g.tokens_data()->set_visible_tokens(m); },
            [&] { return g.tokens_data()->visible_tokens(); }, g.tokens_data(), "selected_token_index" },
        { "report rows", [&](TableModel *m) { g.reports_data()->set_report_rows(m); },
            [&] { return g.reports_data()->report_rows(); }, g.reports_data(), "selected_report_row" },
    };
    for (const Case &c : cases) {
        // 3 is neither of the starting values 0 and -1, so the -1 expected below can only come
        // from the replacement.
        c.owner->setProperty(c.selection, 3);
        // A QPointer turns null when its object is deleted, so the test can see when the old table
        // goes without touching freed memory.
        QPointer<TableModel> old = c.table();
        // Four rows make index 3 valid in the new table too; the selection is reset all the same.
        auto *next = new TableModel({ { "a", "b" }, { "c", "d" }, { "e", "f" }, { "g", "h" } });
        c.replace(next);
        EXPECT_EQ(c.table(), next) << c.name;
        // The new table becomes a child of its global, which from then on owns it.
        EXPECT_EQ(next->parent(), c.owner) << c.name;
        EXPECT_EQ(c.owner->property(c.selection).toInt(), -1) << c.name;
        // The old rows go once the event loop has run, not while bindings may hold them.
        EXPECT_FALSE(old.isNull()) << c.name;
        // Delivers the waiting deleteLater requests at once, since no event loop runs inside the
        // test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(old.isNull()) << c.name;

        c.replace(nullptr);
        EXPECT_EQ(c.table(), next) << c.name << ": a null table is refused";
    }
}

TEST_F(GlobalsTest, CallbacksWithoutHandlerDoNothing)
{
    // Every invokable of every global, called with default arguments, before
    // any handler exists.
    const QList<QObject *> all = { g.devices_data(), g.events_data(), g.firmware_data(), g.reports_data(),
        g.settings_data(), g.tokens_data(), g.app_update_data(), g.device_link_data(), g.workers_data() };
    int called = 0;
    for (QObject *o : all) {
        const QMetaObject *mo = o->metaObject();
        // Starting at methodOffset leaves out the methods inherited from the base class.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            // Signals and slots report types of their own, so only public methods marked as
            // invokable remain.
            if (m.methodType() != QMetaMethod::Method || m.access() != QMetaMethod::Public)
                continue;
            // Both this array and the reserve below must hold the largest parameter count;
            // edit_event alone needs seven. Entries left default-made mark the end of the argument
            // list for invoke.
            QGenericArgument a[7];
            std::vector<QVariant> values;
            // The arguments point at data inside these variants. Growing the vector would move the
            // variants and leave the pointers dangling, so the room is taken beforehand.
            values.reserve(7);
            for (int p = 0; p < m.parameterCount(); ++p) {
                // A variant made from a type alone holds that type's default value, such as 0, an
                // empty string or a null pointer.
                values.emplace_back(QMetaType(m.parameterType(p)));
                a[p] = QGenericArgument(m.parameterMetaType(p).name(), values.back().data());
            }
            QVariant result(m.returnMetaType());
            // A direct connection runs the method before invoke returns, while the argument values
            // are still alive. Void methods are called without a return slot, as there is no type
            // to name for it.
            const bool ok = m.returnType() == QMetaType::Void
                ? m.invoke(o, Qt::DirectConnection, a[0], a[1], a[2], a[3], a[4], a[5], a[6])
                : m.invoke(o, Qt::DirectConnection, QGenericReturnArgument(m.returnMetaType().name(), result.data()),
                    a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
            // invoke gives false when the arguments or the return type do not fit the method.
            EXPECT_TRUE(ok) << mo->className() << "::" << m.methodSignature().constData();
            ++called;
        }
    }
    // Keeps the test from passing merely because the filter above let nothing through.
    EXPECT_GT(called, 0);
}

TEST_F(GlobalsTest, HandlersReceiveTheArgumentsInOrder)
{
    QStringList got;
    // All seven parameters are strings, so the compiler cannot notice two that are swapped; seven
    // different values make a swap visible.
    g.events_data()->on_edit_event([&](QString w, QString t, QString id, QString k, QString o, QString ts, QString nk) {
        got = { w, t, id, k, o, ts, nk };
    });
    g.events_data()->edit_event("Jan Kowalski", "00AB", "17", "Start", "USB", "2024-03-05T07:09:00Z", "Stop");
    EXPECT_EQ(got, (QStringList { "Jan Kowalski", "00AB", "17", "Start", "USB", "2024-03-05T07:09:00Z", "Stop" }));

    // A later registration replaces the earlier handler.
    int first = 0, second = 0;
    g.devices_data()->on_add_device([&](QString) { ++first; });
    g.devices_data()->on_add_device([&](QString mac) {
        ++second;
        EXPECT_EQ(mac, "AA:BB");
    });
    g.devices_data()->add_device("AA:BB");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);

    // The joint report gets the checks as they are when it is asked for.
    QList<int> checks;
    bool joint = false;
    g.reports_data()->report_worker_checks()->set_items({ 0, 0, 0 });
    // Changes one check after the list was filled, so a copy taken earlier would still show 0, 0,
    // 0 and fail.
    g.reports_data()->report_worker_checks()->set_value(1, 1);
    // The caller passes the model, but the handler gets a plain list of its values.
    g.reports_data()->on_generate_joint_report([&](QString label, QList<int> c, bool j) {
        EXPECT_EQ(label, "report");
        checks = c;
        joint = j;
    });
    g.reports_data()->generate_joint_report("report", g.reports_data()->report_worker_checks(), true);
    EXPECT_EQ(checks, (QList<int> { 0, 1, 0 }));
    EXPECT_TRUE(joint);
    // A null model reaches the handler as an empty list. checks still holds three values from the
    // call before, so finding it empty also proves that the handler ran again.
    g.reports_data()->generate_joint_report("report", nullptr, false);
    EXPECT_TRUE(checks.isEmpty());

    DateValue from, to;
    g.reports_data()->on_month_range([&](DateValue f, DateValue t) {
        from = f;
        to = t;
    });
    // The two dates differ in the day, so a handler that got them the wrong way round would fail.
    g.reports_data()->month_range(DateValue { 1, 2, 2024 }, DateValue { 29, 2, 2024 });
    EXPECT_EQ(from, (DateValue { 1, 2, 2024 }));
    EXPECT_EQ(to, (DateValue { 29, 2, 2024 }));
}

TEST_F(GlobalsTest, SettersEmitOnlyOnChange)
{
    QSignalSpy spy(g.devices_data(), &DevicesData::connected_mac_changed);
    g.devices_data()->set_connected_mac("AA");
    g.devices_data()->set_connected_mac("AA");
    g.devices_data()->set_connected_mac("");
    // From empty to "AA" is one change, "AA" again is none, and back to empty is the second.
    EXPECT_EQ(spy.count(), 2);

    QSignalSpy dates(g.events_data(), &EventsData::filter_date_from_changed);
    // 1 January 2024 is the starting value, so this call is no change; only the move to 1 February
    // counts.
    g.events_data()->set_filter_date_from(DateValue { 1, 1, 2024 });
    g.events_data()->set_filter_date_from(DateValue { 1, 2, 2024 });
    EXPECT_EQ(dates.count(), 1);
    EXPECT_EQ(g.events_data()->filter_date_from().to_date(), (tlg::Date { 1, 2, 2024 }));
}

// The year index counts from 2020 and the month index from 0, while day, hour and minute are plain
// values. Indexes 4 and 2 thus stand for March 2024.
struct Stamp {
    int year_index, month_index, day, hour, minute;
    const char *text;
};

TEST_F(GlobalsTest, SelfUpdateAndFirmwareKeepTheirOwnDownloadStatus)
{
    struct Shared {
        const char *property;
        QVariant value;
    };
    // Both classes have properties with these names, and each must keep its own value. The values
    // differ from the starting ones, so writing them is a real change.
    const std::vector<Shared> shared = {
        { "download_progress", 40 },
        { "status_text", QStringLiteral("Pobieranie…") },
        { "checking", true },
        { "downloading", true },
        { "update_available", true },
    };
    QObject *app = g.app_update_data();
    QObject *firmware = g.firmware_data();
    for (const Shared &s : shared) {
        // Each object takes a turn at being written while the other one is watched.
        for (QObject *written : { app, firmware }) {
            QObject *other = written == app ? firmware : app;
            const QMetaProperty p = written->metaObject()->property(written->metaObject()->indexOfProperty(s.property));
            // An invalid property or one without a notify signal could not be spied on, so the
            // test ends here in that case.
            ASSERT_TRUE(p.isValid() && p.hasNotifySignal()) << written->metaObject()->className() << "." << s.property;
            QSignalSpy notified(written, p.notifySignal());
            const QVariant other_before = other->property(s.property);
            // setProperty gives true only for a declared property that took the value. Writing it
            // twice shows that the second write sends no signal.
            EXPECT_TRUE(written->setProperty(s.property, s.value));
            EXPECT_TRUE(written->setProperty(s.property, s.value));
            EXPECT_EQ(written->property(s.property), s.value) << s.property;
            EXPECT_EQ(notified.count(), 1) << s.property << ": once, on the change only";
            EXPECT_EQ(other->property(s.property), other_before) << s.property << " is kept apart";
            // Holds the signal to the naming rule: status_text must notify through
            // status_text_changed.
            EXPECT_EQ(QString::fromLatin1(p.notifySignal().name()), QString::fromLatin1(s.property) + "_changed");
            // Puts the type's default back. Otherwise the first object would still hold 40 when
            // the second is written, and a write that leaked across would go unnoticed.
            written->setProperty(s.property, QVariant(s.value.metaType()));
        }
    }
}

TEST_F(GlobalsTest, EventTimeStampIsFormattedAndKept)
{
    // Single digits are padded to two places, so 7 and 9 become 07:09. The year is 2020 plus the
    // index, which for -21 gives 1999.
    const std::vector<Stamp> table = {
        { 4, 2, 5, 7, 9, "2024-03-05T07:09:00Z" },
        { 0, 0, 1, 0, 0, "2020-01-01T00:00:00Z" },
        { 5, 9, 10, 23, 59, "2025-10-10T23:59:00Z" },
        { 5, 8, 9, 9, 10, "2025-09-09T09:10:00Z" },
        { 5, 11, 31, 12, 30, "2025-12-31T12:30:00Z" },
        // Out of the pickers' ranges: printed unchanged, nothing checked.
        { 4, 1, 31, 24, 60, "2024-02-31T24:60:00Z" },
        { -21, 0, 1, 0, 5, "1999-01-01T00:05:00Z" },
    };
    EventsData *e = g.events_data();
    for (const Stamp &s : table) {
        EXPECT_EQ(e->format_event_datetime(s.year_index, s.month_index, s.day, s.hour, s.minute), s.text);
        EXPECT_EQ(e->event_datetime_text(), s.text) << "only the last result is kept";
    }
}

TEST_F(GlobalsTest, EventTimeStampHandlerReplacesTheBuiltInFormatting)
{
    EventsData *e = g.events_data();
    // The handler gets the raw indexes, not calendar values: year 1 and month 2 arrive as they
    // are, not as 2021 and 3.
    e->on_format_event_datetime([](int y, int m, int d, int h, int mi) {
        return QStringLiteral("%1/%2/%3 %4:%5").arg(y).arg(m).arg(d).arg(h).arg(mi);
    });
    EXPECT_EQ(e->format_event_datetime(1, 2, 3, 4, 5), "1/2/3 4:5");
    // The handler's text is kept in the property just as the built-in result is.
    EXPECT_EQ(e->event_datetime_text(), "1/2/3 4:5");
}

} // namespace
