#pragma once
// Registers a recording handler on the callbacks the QML tests reach, so a
// test can see what reached the logic and in which order.

#include <QObject>
#include <QStringList>
#include <QVariantList>

class UiGlobals;

class CallLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList calls READ calls NOTIFY calls_changed)

public:
    explicit CallLog(UiGlobals &globals);

    QStringList calls() const { return calls_; }
    Q_INVOKABLE void clear();
    Q_INVOKABLE int count(const QString &call) const { return static_cast<int>(calls_.count(call)); }
    // Shows these rows (lists of cells) as the workers page's table.
    Q_INVOKABLE void show_workers(const QVariantList &rows);
    // Lists these names in the multi-worker report dialog, the first ticked.
    Q_INVOKABLE void show_report_workers(const QStringList &names);
    // Lists these names in the token dialogs' worker pickers.
    Q_INVOKABLE void show_token_workers(const QStringList &names);

signals:
    void calls_changed();

private:
    void add(QString call);
    UiGlobals &globals_;
    QStringList calls_;
};
