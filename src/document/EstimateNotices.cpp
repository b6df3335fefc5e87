/*
 * Looks the document up by key on every call and keeps no pointer between calls. Two methods hand
 * on what was written; the third returns the document's answer, or an empty list.
 */
#include "document/EstimateNotices.h"

#include "document/EstimateDocument.h"

void EstimateNotices::CoverChanged(const QString &key)
{
    if (EstimateDocument *document = EstimateDocument::Of(key))
        document->CoverWritten();
}

void EstimateNotices::MarkLevelNode(const QString &key, int level, int value)
{
    if (EstimateDocument *document = EstimateDocument::Of(key))
        document->LevelMarkWritten(level, value);
}

QList<int> EstimateNotices::SummaryLevels(const QString &key)
{
    const EstimateDocument *document = EstimateDocument::Of(key);
    return document ? document->SummaryLevels() : QList<int>();
}
