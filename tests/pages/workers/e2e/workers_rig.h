#pragma once
// The workers page wired to the real shell and the real database worker on
// a temporary tlg.db: what the dialogs send must come back in the table
// through the worker's snapshot. The cases reach it as "backend".

#include <QObject>
#include <QString>

#include "shell_rig.h"

class WorkersRig : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString db_path READ db_path CONSTANT)

public:
    explicit WorkersRig(UiGlobals &globals)
        : shell_(globals)
    {
        shell_.start_database();
        shell_.register_handlers(shell_.services(tlg::Date { 15, 12, 2026 }));
    }
    QString db_path() const { return shell_.db_path(); }

private:
    ShellRig shell_;
};
