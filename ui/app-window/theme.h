#pragma once
// The colour scheme. `dark` follows the application palette: our own
// components pick their light or dark colours by it, and a palette change
// recolours open windows and popups at once. The standard controls (Fusion)
// take their colours from the palette itself.

#include <QObject>
#include <QPalette>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class Theme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY dark_changed)

public:
    // No default constructor, so QML asks create() for the shared instance.
    explicit Theme(QObject *parent);
    static Theme *create(QQmlEngine *, QJSEngine *);

    bool dark() const { return dark_; }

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
    bool dark_ = false;
};
