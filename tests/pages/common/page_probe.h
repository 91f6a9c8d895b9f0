#pragma once
// What every page's probe shares: the calls that reached the logic, in
// order, each as [name, arg...], and the look. A page's probe derives from
// it, registers its recording handlers and adds what only its page needs.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class TableModel;
class UiGlobals;

class PageProbe : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantList calls READ calls NOTIFY calls_changed)

public:
    explicit PageProbe(UiGlobals &globals);

    QVariantList calls() const { return calls_; }
    Q_INVOKABLE void clear();
    Q_INVOKABLE int count(const QString &name) const;
    // The calls named `name`, each as [name, arg...].
    Q_INVOKABLE QVariantList calls_named(const QString &name) const;

    // `text` typed into the window of `item`, one key per character, each
    // key carrying its character as a keyboard layout gives it (a Polish
    // letter included, which the test's keyClick cannot type).
    Q_INVOKABLE void type_text(QObject *item, const QString &text);

    Q_INVOKABLE void use_dark(bool dark);
    // A colour of our light or dark palette as #rrggbb: "button", "buttonText",
    // "base", "text", "window", "windowText" or "highlight".
    Q_INVOKABLE QString scheme_colour(bool dark, const QString &role) const;

    // What a SortableTable shows, read from its view's cells, not from its
    // model: the cells of column 0 that the view has placed in its visible
    // area, top to bottom, each as { row, text, top, bottom } (top and bottom
    // in the view's own coordinates, 0 being its upper edge), and the view's
    // height.
    Q_INVOKABLE QVariantMap shown_rows(QObject *table) const;

signals:
    void calls_changed();

protected:
    void add(QVariantList call);
    // Rows as the cases give them (lists of cells), and a table's rows as they read them.
    static QList<QStringList> table_of(const QVariantList &rows);
    static QVariantList rows_of(const TableModel *table);
    UiGlobals &globals_;

private:
    QVariantList calls_;
};
