/*
 * Steps from boundary to boundary, starting at 0, so each step closes one cluster.
 */
#include "text_clusters.h"

#include <QTextBoundaryFinder>

int TextClusters::count(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int clusters = 0;
    while (finder.toNextBoundary() != -1)
        ++clusters;
    return clusters;
}
