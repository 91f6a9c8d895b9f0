#pragma once
// The colour scheme. `dark` follows the application palette: our own
// components pick their light or dark colours by it. The palette itself has
// one source: every Quick window's own palette is set from the application
// palette when the window is shown (the main window's at once, by
// follow()), and again on every change. Pages re-created by their loader,
// dialogs, popups and menus inherit it from their window whenever they are
// created; no control copies colours.

#include <QColor>
#include <QList>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY dark_changed)
    // The edge and the mark of check boxes and radio buttons: 3:1 or more
    // against every surface of the look (the palette's own outline is not).
    Q_PROPERTY(QColor indicator READ indicator NOTIFY dark_changed)
    // A scroll bar's track: seen on every surface of the look, and the
    // handle (the indicator colour) 3:1 or more against it.
    Q_PROPERTY(QColor scroll_track READ scroll_track NOTIFY dark_changed)

public:
    // No default constructor, so QML asks create() for the shared instance.
    explicit Theme(QObject *parent);
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return dark_; }
    QColor indicator() const { return indicator_colour(dark_); }
    static QColor indicator_colour(bool dark);
    QColor scroll_track() const { return scroll_track_colour(dark_); }
    static QColor scroll_track_colour(bool dark);

    // Gives the window the scheme now and keeps it in step from then on.
    Q_INVOKABLE void follow(QQuickWindow *window);

    // Installs our light or dark palette as the application palette.
    Q_INVOKABLE void use_dark_scheme(bool dark);

    static QPalette light_palette();
    static QPalette dark_palette();
    // True when the palette's window colour is darker than its text.
    static bool is_dark(const QPalette &palette);
    // The scheme to use: TLG_COLOR_SCHEME=dark|light when set, else what
    // the platform's palette says.
    static bool startup_scheme_is_dark();
    // Installs our palette for that scheme; again whenever the system's
    // theme changes.
    static void apply_system_scheme();

signals:
    void dark_changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refresh();
    static void apply_palette(QQuickWindow *window);
    bool dark_ = false;
    QList<QPointer<QQuickWindow>> windows_;
};
