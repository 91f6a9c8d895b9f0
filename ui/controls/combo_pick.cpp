/*
 * Sets the index by property name; a null combo is ignored.
 */
#include "combo_pick.h"

#include <QVariant>

void ComboPick::set_current_index(QObject *combo, int index)
{
    if (combo)
        combo->setProperty("currentIndex", QVariant(index));
}
