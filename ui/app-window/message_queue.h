#pragma once
// The messages the program tells the user, one at a time, in the box of the
// main window (MessageBox.qml). QML reaches it as the singleton `Messages`;
// the logic tells it through MainWindow::show_message. A message that comes
// while one is shown waits for it; a text equal to the one shown or to one
// already waiting says nothing new and is dropped.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class MessageQueue : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Messages)
    QML_SINGLETON
    // The text the box shows; empty while no box is shown.
    Q_PROPERTY(QString shown READ shown NOTIFY shown_changed)
    Q_PROPERTY(int waiting READ waiting NOTIFY waiting_changed)

public:
    explicit MessageQueue(QObject *parent);
    static MessageQueue *create(QQmlEngine *, QJSEngine *);

    QString shown() const { return shown_; }
    int waiting() const { return static_cast<int>(waiting_.size()); }

    // An empty text has nothing to say and is dropped.
    Q_INVOKABLE void tell(const QString &text);
    // The user closed the box: the next waiting message, if any, is shown.
    Q_INVOKABLE void dismiss();

signals:
    void shown_changed();
    void waiting_changed();

private:
    QString shown_;
    QStringList waiting_;
};
