#pragma once
// UI global: the version of the running program and its self-update.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

#include "callback.h"
#include "property_helpers.h"

class QQmlEngine;
class QJSEngine;

class AppUpdateData : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString app_version READ app_version WRITE set_app_version NOTIFY app_version_changed)
    Q_PROPERTY(bool downloaded READ downloaded WRITE set_downloaded NOTIFY downloaded_changed)
    Q_PROPERTY(
        int download_progress READ download_progress WRITE set_download_progress NOTIFY download_progress_changed)
    Q_PROPERTY(QString status_text READ status_text WRITE set_status_text NOTIFY status_text_changed)
    Q_PROPERTY(int update_size READ update_size WRITE set_update_size NOTIFY update_size_changed)
    Q_PROPERTY(bool checking READ checking WRITE set_checking NOTIFY checking_changed)
    Q_PROPERTY(bool downloading READ downloading WRITE set_downloading NOTIFY downloading_changed)
    Q_PROPERTY(QString new_version READ new_version WRITE set_new_version NOTIFY new_version_changed)
    Q_PROPERTY(QString release_notes READ release_notes WRITE set_release_notes NOTIFY release_notes_changed)
    Q_PROPERTY(bool update_available READ update_available WRITE set_update_available NOTIFY update_available_changed)

public:
    // No default constructor: QML would then make its own instance instead
    // of asking create() for this one.
    explicit AppUpdateData(QObject *parent);
    // The instance of the current UiGlobals, kept owned by C++.
    static AppUpdateData *create(QQmlEngine *, QJSEngine *);

    QString app_version() const { return app_version_; }
    void set_app_version(QString value)
    {
        if (ui::assign(app_version_, std::move(value)))
            emit app_version_changed();
    }
    bool downloaded() const { return downloaded_; }
    void set_downloaded(bool value)
    {
        if (ui::assign(downloaded_, std::move(value)))
            emit downloaded_changed();
    }
    int download_progress() const { return download_progress_; }
    void set_download_progress(int value)
    {
        if (ui::assign(download_progress_, std::move(value)))
            emit download_progress_changed();
    }
    QString status_text() const { return status_text_; }
    void set_status_text(QString value)
    {
        if (ui::assign(status_text_, std::move(value)))
            emit status_text_changed();
    }
    int update_size() const { return update_size_; }
    void set_update_size(int value)
    {
        if (ui::assign(update_size_, std::move(value)))
            emit update_size_changed();
    }
    bool checking() const { return checking_; }
    void set_checking(bool value)
    {
        if (ui::assign(checking_, std::move(value)))
            emit checking_changed();
    }
    bool downloading() const { return downloading_; }
    void set_downloading(bool value)
    {
        if (ui::assign(downloading_, std::move(value)))
            emit downloading_changed();
    }
    QString new_version() const { return new_version_; }
    void set_new_version(QString value)
    {
        if (ui::assign(new_version_, std::move(value)))
            emit new_version_changed();
    }
    QString release_notes() const { return release_notes_; }
    void set_release_notes(QString value)
    {
        if (ui::assign(release_notes_, std::move(value)))
            emit release_notes_changed();
    }
    bool update_available() const { return update_available_; }
    void set_update_available(bool value)
    {
        if (ui::assign(update_available_, std::move(value)))
            emit update_available_changed();
    }
    Q_INVOKABLE void apply_update() { apply_update_(); }
    void on_apply_update(std::function<void()> handler) { apply_update_.set(std::move(handler)); }
    Q_INVOKABLE void dismiss_update() { dismiss_update_(); }
    void on_dismiss_update(std::function<void()> handler) { dismiss_update_.set(std::move(handler)); }
    Q_INVOKABLE void check_update() { check_update_(); }
    void on_check_update(std::function<void()> handler) { check_update_.set(std::move(handler)); }
    Q_INVOKABLE void download_update() { download_update_(); }
    void on_download_update(std::function<void()> handler) { download_update_.set(std::move(handler)); }

signals:
    void app_version_changed();
    void downloaded_changed();
    void download_progress_changed();
    void status_text_changed();
    void update_size_changed();
    void checking_changed();
    void downloading_changed();
    void new_version_changed();
    void release_notes_changed();
    void update_available_changed();

private:
    QString app_version_ = QStringLiteral("0.1.0");
    bool downloaded_ = false;
    int download_progress_ = 0;
    QString status_text_;
    int update_size_ = 0;
    bool checking_ = false;
    bool downloading_ = false;
    QString new_version_;
    QString release_notes_;
    bool update_available_ = false;
    ui::Callback<> apply_update_;
    ui::Callback<> dismiss_update_;
    ui::Callback<> check_update_;
    ui::Callback<> download_update_;
};
