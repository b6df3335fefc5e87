#pragma once

#include "EstimateFixture.h"
#include "support/ModalDialogs.h"

using testsupport::child;
using testsupport::whenShown;

// The estimate windows of the line commands' tests: lines written straight into the work
// table, the window on its lines page, the level's rows read back.
template<class Host>
class LineFixtureOn : public EstimateFixtureOn<Host> {
protected:
    using Base = EstimateFixtureOn<Host>;
    using Base::addLine;
    using Base::folders;

    // A line of the level with the code, kind 0 and the name "品<level>-<row>"; `more` adds
    // fields or replaces these.
    void line(TFrmMis *w, int level, int row, const char *code, const QVariantMap &more = {})
    {
        QVariantMap values {{"fHinCD", QString::fromLatin1(code)},
                            {"fGyoKu", 0},
                            {"fMei", QStringLiteral("品%1-%2").arg(level).arg(row)}};
        for (auto it = more.begin(); it != more.end(); ++it)
            values[it.key()] = it.value();
        addLine(w, level, row, values);
    }

    // The window on its lines page showing the level, its tree filled.
    TFrmMis *showLines(TFrmMis *w, int level)
    {
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        w->FillTree();
        w->ShowLevel(level);
        return w;
    }

    using Base::rowsOf;

    // The rows of the level in order: "row:value of the field".
    QStringList rowsOf(TFrmMis *window, int level, const char *field = "fMei") const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({window->Key(), level}, {window->Key(), level});
        QStringList rows;
        for (lines.First(); !lines.Eof(); lines.Next())
            rows << QStringLiteral("%1:%2")
                        .arg(lines.FieldByName("fGyoNo").AsInteger())
                        .arg(lines.FieldByName(field).AsString());
        return rows;
    }
};

using LineFixture = LineFixtureOn<FakeMainWindow>;
