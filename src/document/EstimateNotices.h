#pragma once

#include "core/ZMTbl.h"

// The engine's notices about an estimate's rows, passed to the open document of the key
// (EstimateDocument::Of), which tells its views; a key without a document is told nothing and
// limits no summary. The warnings and the factor choice are the window layer's.
class EstimateNotices : public TFrmDbm::EngineHost {
public:
    void CoverChanged(const QString &key) override;
    void MarkLevelNode(const QString &key, int level, int value) override;
    QList<int> SummaryLevels(const QString &key) override;
};
