#pragma once
// Counts user-perceived characters (extended grapheme clusters), the unit of
// every text limit in the UI: a letter with a combining accent or an emoji
// with its modifier is one character.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class TextClusters : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TextClusters(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    Q_INVOKABLE static int count(const QString &text);
};
