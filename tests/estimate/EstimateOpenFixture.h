#pragma once

#include "EstimateFixture.h"

// Estimates saved to files, to be opened again.
template<class Host>
class EstimateOpenFixture : public EstimateFixtureOn<Host> {
protected:
    using Base = EstimateFixtureOn<Host>;
    using Base::addLevel;
    using Base::addLine;
    using Base::closeWindow;
    using Base::dialogs;
    using Base::files;
    using Base::saveAs;
    using Base::setCover;

    // A saved estimate with a subject, a level and lines; its window is closed again.
    QString savedEstimate(const QString &name, const QString &subject = QStringLiteral("新築工事"))
    {
        TFrmMis *window = NewEstimate(*FrmDbm);
        setCover(window, "fKMei", subject);
        addLevel(window, 1, 0);
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1")}, {"fMei", QStringLiteral("仮設工事")}});
        addLine(window, 1, 1,
                {{"fHinCD", QStringLiteral("1001")}, {"fMei", QStringLiteral("足場")}});
        const QString path = files + name;
        EXPECT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
        EXPECT_TRUE(closeWindow(window));
        dialogs.boxes.clear();
        return path;
    }
};
