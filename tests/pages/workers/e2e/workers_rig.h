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
    // [workers, cards, events] as stored now.
    Q_INVOKABLE QVariantList stored() const;
    // [first name, last name] of each stored worker, by id.
    Q_INVOKABLE QVariantList stored_names() const;
    // The messages the database worker told the user, in order.
    Q_INVOKABLE QStringList notices() const { return notices_; }

private:
    QStringList notices_;
    ShellRig shell_;
};
