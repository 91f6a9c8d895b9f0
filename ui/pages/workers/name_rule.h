#pragma once
// The workers dialogs' name check, made by the same code as the commands'
// (M23): a blank is what the register's split counts as one, U+0085 included,
// so no name a dialog takes is split differently once stored.

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class NameRule : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit NameRule(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    // { value, fault }: the name taken (trimmed) and "" when it is one word,
    // else "empty", "blank_only" or "words".
    Q_INVOKABLE static QVariantMap word(const QString &text);
    // As word(), for a whole name of two words; value has them joined by one blank.
    Q_INVOKABLE static QVariantMap full_name(const QString &text);
};
