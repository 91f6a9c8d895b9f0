#pragma once
// How typed text finds stored text, in the tables' filters and the pickers'
// typed search alike: both sides lowered with the full Unicode mapping and
// put in one canonical form (NFC), so a name stored as a letter and a
// combining accent is found by the same name typed with precomposed letters,
// and the other way round. What is stored and shown stays as stored.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Full Unicode lower-casing, the final sigma included.
QString full_lower(const QString &text);
// full_lower, then NFC: the form in which two texts are compared.
QString search_form(const QString &text);

class TextSearch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TextSearch(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    // search_form, for the pickers' typed search.
    Q_INVOKABLE static QString form(const QString &text) { return search_form(text); }
};
