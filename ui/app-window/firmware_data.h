/*
 * Holds what the window shows about a recorder's firmware and carries the user's requests back to
 * the logic. State goes through writable properties: a setter stores the value and then emits its
 * signal, but only when the value differs. Requests go the other way: check_firmware and
 * download_firmware run the handlers put in with on_check_firmware and on_download_firmware. No
 * setter touches a second field, so a caller that changes a version also has to set its text, size
 * and notes.
 */
#pragma once
// UI global: the firmware of the connected recorder: check, download, write.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"
#include "update_status_data.h"

class QQmlEngine;
class QJSEngine;

// Bindings read these properties on the UI thread, so the setters have to be called there too; a
// worker posts a closure instead of calling them directly.
class FirmwareData : public UpdateStatusData {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        int installed_version READ installed_version WRITE set_installed_version NOTIFY installed_version_changed)
    Q_PROPERTY(QString installed_version_text READ installed_version_text WRITE set_installed_version_text NOTIFY
            installed_version_text_changed)
    Q_PROPERTY(int available_size READ available_size WRITE set_available_size NOTIFY available_size_changed)
    Q_PROPERTY(bool updating READ updating WRITE set_updating NOTIFY updating_changed)
    Q_PROPERTY(
        int available_version READ available_version WRITE set_available_version NOTIFY available_version_changed)
    Q_PROPERTY(QString available_version_text READ available_version_text WRITE set_available_version_text NOTIFY
            available_version_text_changed)
    Q_PROPERTY(QString available_notes READ available_notes WRITE set_available_notes NOTIFY available_notes_changed)
    Q_PROPERTY(bool update_finished READ update_finished WRITE set_update_finished NOTIFY update_finished_changed)
    Q_PROPERTY(int update_progress READ update_progress WRITE set_update_progress NOTIFY update_progress_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit FirmwareData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static FirmwareData *create(QQmlEngine *, QJSEngine *);

    int installed_version() const { return installed_version_; }
    void set_installed_version(int value)
    {
        // assign() compares before it stores: over the initial 0, a call with 0 emits nothing,
        // while a call with 12 stores 12 first and then emits, so a handler of the signal already
        // reads 12.
        if (ui::assign(installed_version_, std::move(value)))
            emit installed_version_changed();
    }
    QString installed_version_text() const { return installed_version_text_; }
    void set_installed_version_text(QString value)
    {
        // In Qt a null QString equals an empty one, so clearing a text that was never set emits
        // nothing.
        if (ui::assign(installed_version_text_, std::move(value)))
            emit installed_version_text_changed();
    }
    int available_size() const { return available_size_; }
    void set_available_size(int value)
    {
        if (ui::assign(available_size_, std::move(value)))
            emit available_size_changed();
    }
    bool updating() const { return updating_; }
    // Leaves update_progress_ and update_finished_ as they are; a run that is to start from 0 and
    // unfinished needs both reset by the caller.
    void set_updating(bool value)
    {
        if (ui::assign(updating_, std::move(value)))
            emit updating_changed();
    }
    int available_version() const { return available_version_; }
    void set_available_version(int value)
    {
        if (ui::assign(available_version_, std::move(value)))
            emit available_version_changed();
    }
    QString available_version_text() const { return available_version_text_; }
    void set_available_version_text(QString value)
    {
        if (ui::assign(available_version_text_, std::move(value)))
            emit available_version_text_changed();
    }
    QString available_notes() const { return available_notes_; }
    void set_available_notes(QString value)
    {
        if (ui::assign(available_notes_, std::move(value)))
            emit available_notes_changed();
    }
    bool update_finished() const { return update_finished_; }
    void set_update_finished(bool value)
    {
        if (ui::assign(update_finished_, std::move(value)))
            emit update_finished_changed();
    }
    int update_progress() const { return update_progress_; }
    // Stored as it comes, with no range enforced; keeping the value within what the view expects
    // is up to the caller.
    void set_update_progress(int value)
    {
        if (ui::assign(update_progress_, std::move(value)))
            emit update_progress_changed();
    }
    // Returns nothing to QML, so an outcome has to come back through the setters above.
    Q_INVOKABLE void check_firmware() { check_firmware_(); }
    // The handler is kept in the callback after this call returns, so whatever it captures by
    // reference or pointer must still be alive when QML asks.
    void on_check_firmware(std::function<void()> handler) { check_firmware_.set(std::move(handler)); }
    Q_INVOKABLE void download_firmware() { download_firmware_(); }
    void on_download_firmware(std::function<void()> handler) { download_firmware_.set(std::move(handler)); }

signals:
    void installed_version_changed();
    void installed_version_text_changed();
    void available_size_changed();
    void updating_changed();
    void available_version_changed();
    void available_version_text_changed();
    void available_notes_changed();
    void update_finished_changed();
    void update_progress_changed();

private:
    int installed_version_ = 0;
    QString installed_version_text_;
    int available_size_ = 0;
    bool updating_ = false;
    int available_version_ = 0;
    QString available_version_text_;
    QString available_notes_;
    bool update_finished_ = false;
    int update_progress_ = 0;
    ui::Callback<> check_firmware_;
    ui::Callback<> download_firmware_;
};
