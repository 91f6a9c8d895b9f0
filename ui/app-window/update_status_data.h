/*
 * Holds five values for QML to bind to, all on the same path: a setter hands the value to
 * ui::assign, and the change signal goes out only when that reports a change. The values are
 * independent, so setting one never adjusts another. Whoever runs a check or a download must
 * therefore raise and clear each flag itself.
 */
#pragma once
// What the program's self-update and the recorder's firmware show alike: a
// check running, a download running with its progress, an update on offer,
// and a status line.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <utility>

#include "property_helpers.h"

// QML knows this type without a name, so markup cannot create one but can use its properties on an
// object it is given.
class UpdateStatusData : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(
        int download_progress READ download_progress WRITE set_download_progress NOTIFY download_progress_changed)
    Q_PROPERTY(QString status_text READ status_text WRITE set_status_text NOTIFY status_text_changed)
    Q_PROPERTY(bool checking READ checking WRITE set_checking NOTIFY checking_changed)
    Q_PROPERTY(bool downloading READ downloading WRITE set_downloading NOTIFY downloading_changed)
    Q_PROPERTY(bool update_available READ update_available WRITE set_update_available NOTIFY update_available_changed)

public:
    using QObject::QObject;

    int download_progress() const { return download_progress_; }
    // Stores whatever int it gets; keeping it within the range a progress bar expects is up to the
    // caller.
    void set_download_progress(int value)
    {
        if (ui::assign(download_progress_, value))
            emit download_progress_changed();
    }
    QString status_text() const { return status_text_; }
    void set_status_text(QString value)
    {
        if (ui::assign(status_text_, std::move(value)))
            emit status_text_changed();
    }
    bool checking() const { return checking_; }
    void set_checking(bool value)
    {
        if (ui::assign(checking_, value))
            emit checking_changed();
    }
    bool downloading() const { return downloading_; }
    void set_downloading(bool value)
    {
        if (ui::assign(downloading_, value))
            emit downloading_changed();
    }
    bool update_available() const { return update_available_; }
    void set_update_available(bool value)
    {
        if (ui::assign(update_available_, value))
            emit update_available_changed();
    }

signals:
    void download_progress_changed();
    void status_text_changed();
    void checking_changed();
    void downloading_changed();
    void update_available_changed();

private:
    // Setting a fresh object's `checking` to false emits nothing, since that is already its value.
    int download_progress_ = 0;
    QString status_text_;
    bool checking_ = false;
    bool downloading_ = false;
    bool update_available_ = false;
};
