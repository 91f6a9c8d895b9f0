#pragma once
// The workers page wired to the real shell and the real database worker on
// a temporary tlg.db: what the dialogs send must come back in the table
// through the worker's snapshot. The cases reach it as "backend".

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "shell_rig.h"

class WorkersRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString db_path READ db_path CONSTANT)

public:
    explicit WorkersRig(UiGlobals &globals);
    QString db_path() const { return shell_.db_path(); }

    // Writes into tlg.db beside the worker, as another program would; the
    // worker shows it with the reload after its next command. Each row:
    // [first name, last name, position, department, cards, events per card,
    // events entered by hand without a card].
    Q_INVOKABLE void seed(const QVariantList &workers);
    // The same with the first and last names as hexadecimal bytes, stored as
    // they stand (not UTF-8, say).
    Q_INVOKABLE void seed_bytes(const QVariantList &workers);
    // Every worker as [first name, last name] in hexadecimal bytes, position and department, by id.
    Q_INVOKABLE QVariantList stored_bytes() const;
    // Each stored name of tests/common/stored_names.h: [what, first, last], the names in hexadecimal bytes.
    Q_INVOKABLE QVariantList stored_name_cases() const;
    // `text` as hexadecimal UTF-8.
    Q_INVOKABLE QString hex(const QString &text) const;
    // Empties the register, as another program would.
    Q_INVOKABLE void clear();
    // The worker reads tlg.db again, as after another program's change.
    Q_INVOKABLE void refresh();
    // [workers, cards, events] as stored now.
    Q_INVOKABLE QVariantList stored() const;
    // [first name, last name] of each stored worker, by id.
    Q_INVOKABLE QVariantList stored_names() const;
    // The messages the database worker told the user, in order.
    Q_INVOKABLE QStringList notices() const { return notices_; }

private:
    void seed_rows(const QVariantList &workers, bool bytes);
    QStringList notices_;
    ShellRig shell_;
};
