#include "events_rig.h"

#include "db/db_command.h"

EventsRig::EventsRig(UiGlobals &globals)
    : shell_(globals)
{
    const shell::ErrorNotice notice = [this](const QString &text) { this->notice(text); };
    shell_.start_database(notice);
    // Today is 15 January 2025 (UTC) for the period presets and the page selection.
    shell_.register_handlers(shell_.services(tlg::Date { 15, 1, 2025 }, notice));
}

void EventsRig::record_download(const QString &mac, int model, const QVariantList &rows)
{
    (void)shell_.db_tx().send(db::AddDevice { mac.toStdString(), model });
    std::vector<tlg::DeviceEventRow> events;
    for (const QVariant &row : rows) {
        const QStringList cells = row.toStringList();
        events.push_back({ cells.value(0).toStdString(), cells.value(1).toStdString(), cells.value(2).toStdString(),
            cells.value(3).toStdString() });
    }
    (void)shell_.db_tx().send(db::SaveDeviceEvents { model, std::move(events), mac.toStdString() });
}

void EventsRig::notice(const QString &text)
{
    notices_.append(text);
    emit notices_changed();
}
