/*
 * Records the calls that the page makes on the WorkersData global and supplies that global with
 * the rows a test wants to see. Filter and sort requests are recorded first and then handed to the
 * shell's handlers, while add, edit and delete requests end at the record. Rows enter through
 * load_rows, which sets the full and the filtered table together, and visible_rows reads the
 * filtered one back.
 */
#include "workers_probe.h"

#include "main/handlers.h"
#include "main/table_order.h"
#include "main/ui_ref.h"
#include "table_model.h"
#include "ui_globals.h"
#include "workers_data.h"

WorkersProbe::WorkersProbe(UiGlobals &globals)
    : PageProbe(globals)
{
    WorkersData *w = globals.workers_data();
    const shell::Ui ui = shell::ui_of(globals);
    w->on_filter_workers([this, ui](QString text) {
        add({ QStringLiteral("filter_workers"), text });
        shell::on_filter_workers(ui, text);
    });
    w->on_sort_workers([this, ui](int column, bool ascending) {
        add({ QStringLiteral("sort_workers"), column, ascending });
        shell::on_sort(ui, shell::Table::workers, column, ascending);
    });
    w->on_add_worker([this](QString first, QString last, QString position, QString department) {
        add({ QStringLiteral("add_worker"), first, last, position, department });
    });
    w->on_edit_worker([this](QString name, QString position, QString department, QString new_name, QString new_position,
                          QString new_department) {
        add({ QStringLiteral("edit_worker"), name, position, department, new_name, new_position, new_department });
    });
    w->on_delete_worker([this](QString name, QString position, QString department) {
        add({ QStringLiteral("delete_worker"), name, position, department });
    });
    // The signal carries no text here, so the filter is read from w when the signal arrives. With
    // the probe as context object, the connection ends when the probe is destroyed.
    connect(w, &WorkersData::worker_filter_changed, this, [this, w] {
        add({ QStringLiteral("worker_filter"), w->worker_filter() });
    });
}

void WorkersProbe::load_rows(const QVariantList &rows)
{
    QList<QStringList> table = table_of(rows);
    WorkersData *w = globals_.workers_data();
    // Must come before the move on the next line, which leaves table without its rows.
    QList<QStringList> visible = shell::filtered_rows(table, w->worker_filter());
    w->set_workers(new TableModel(std::move(table)));
    w->set_visible_workers(new TableModel(std::move(visible)));
}

void WorkersProbe::set_delete_counts(const QVariantList &rows)
{
    WorkerDeleteCountsByRow counts;
    for (const QVariant &row : rows) {
        const QVariantList r = row.toList();
        // value() past the end of a list gives an invalid QVariant, so a short row yields empty
        // strings and zero counts.
        counts.insert(QStringList { r.value(0).toString(), r.value(1).toString(), r.value(2).toString() },
            WorkerDeleteCounts { r.value(3).toInt(), r.value(4).toInt(), r.value(5).toInt() });
    }
    globals_.workers_data()->set_delete_counts(std::move(counts));
}

void WorkersProbe::load_generated(int count)
{
    static const char *positions[] = { "Kierowca", "Magazynier", "Księgowa", "Spawacz", "Operator" };
    static const char *departments[] = { "Transport", "Magazyn", "Biuro", "Produkcja" };
    QVariantList rows;
    for (int i = 0; i < count; ++i) {
        QStringList tokens;
        // Gives rows zero, one and two tokens in turn. Row i = 5 gets two, numbered 15 and 16,
        // which become 04A1B2000F and 04A1B20010.
        for (int t = 0; t < i % 3; ++t)
            tokens << QStringLiteral("04A1B2%1").arg(i * 3 + t, 4, 16, QLatin1Char('0')).toUpper();
        rows.append(QStringList { QStringLiteral("Imię%1 Nazwisko%1").arg(i + 1), QString::fromUtf8(positions[i % 5]),
            QString::fromUtf8(departments[i % 4]), tokens.join(QLatin1Char('\n')) });
    }
    load_rows(rows);
}

QVariantList WorkersProbe::visible_rows() const
{
    return rows_of(globals_.workers_data()->visible_workers());
}
