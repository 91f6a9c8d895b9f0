#pragma once
// Moves a combo box's current index as the toolkit's own pick from its list
// does: through the index's C++ setter. An assignment from QML would remove
// an owner's binding on the index (`currentIndex: find(name)`); the setter
// leaves it in place, so the binding decides again once what it reads changes.

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ComboPick : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit ComboPick(QObject *parent = nullptr)
        : QObject(parent)
    {
    }
    Q_INVOKABLE static void set_current_index(QObject *combo, int index);
};
