#include "EstimateFixture.h"

#include "estimate/MisEdit.h"
#include "support/ModalDialogs.h"
#include "support/ZeroBlankBoxes.h"

#include <QAction>
#include <QPushButton>

#include <vector>

namespace {

using testsupport::child;
using testsupport::whenShown;

enum class Window { ItemLineProperties, LevelRowProperties, Cover, LineGrid };

struct ZeroBlankCase {
    const char *name;
    Window window;
    std::vector<const char *> numbers; // number fields holding 0
    std::vector<const char *> texts; // numbers kept as text, holding "0"
};

void PrintTo(const ZeroBlankCase &c, std::ostream *os)
{
    *os << c.name;
}

const ZeroBlankCase zeroBlankCases[] = {
    {"ItemLineProperties",
     Window::ItemLineProperties,
     {"fKake", "fMasTan", "fMasGen", "fHinSu", "fMKake1", "fMKake2", "fMKake3", "fMKake4",
      "fMKake5", "fHatCD", "fRitsu1", "fRitsu2"},
     {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan"}},
    {"LevelRowProperties", Window::LevelRowProperties, {}, {"fMSu", "fGSu"}},
    {"LineGrid", Window::LineGrid, {}, {"fMSu", "fMTan"}},
    {"Cover", Window::Cover, {"fYY2"}, {"fRoumu1", "fRoumu2", "fRoumu3", "fRoumu4", "fRoumu5"}},
};

class ZeroBlankBoxes : public EstimateFixture, public ::testing::WithParamInterface<ZeroBlankCase> {
protected:
    // Types 1 into the blank boxes of the cover holding the values; the cover is posted.
    QStringList typeOnCover(TFrmMis *w, const QVariantMap &values)
    {
        for (auto it = values.begin(); it != values.end(); ++it)
            writeCover(w, it.key().toLatin1().constData(), it.value());
        w->ui->PgcMis->setCurrentIndex(0);
        const QStringList typed = testsupport::typeIntoZeroBlankBoxes(w, QStringLiteral("1"));
        w->Document().TblKen.Post();
        return typed;
    }

    // Line 1 of the top level holding the values, the window on its lines page.
    void showLine(TFrmMis *w, QVariantMap values, bool item)
    {
        values["fHinCD"] = item ? QStringLiteral("1500") : QStringLiteral("1");
        values["fGyoKu"] = 0;
        values["fMei"] = QStringLiteral("品");
        if (!item)
            addLevel(w, 1, 0);
        addLine(w, 0, 1, values);
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        w->ShowLevel(0);
    }

    // Types 1 into the blank cells of the line; moving off it stores it.
    static QStringList typeInLineGrid(TFrmMis *w)
    {
        DBGrid *grid = w->LineGrid();
        grid->setFocus();
        grid->SetSelectedField(QStringLiteral("fHinCD"));
        QTest::keyClick(grid, Qt::Key_Return); // from choosing lines to editing this one
        const QStringList typed = testsupport::typeIntoZeroBlankCells(grid, QStringLiteral("1"));
        QTest::keyClick(grid, Qt::Key_Down);
        return typed;
    }

    // Types 1 into the blank boxes of the line's properties (明細ﾌﾟﾛﾊﾟﾃｨ) and takes them with OK.
    template<class Dialog>
    static QStringList typeInLineProperties(TFrmMis *w)
    {
        QStringList typed;
        whenShown<Dialog>([&typed](Dialog *dialog) {
            QApplication::setActiveWindow(dialog); // as on the screen, where a click gives focus
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            typed = testsupport::typeIntoZeroBlankBoxes(dialog, QStringLiteral("1"));
            child<QPushButton>(dialog, "Button2")->click();
        });
        w->Item("MnMEdit")->trigger();
        return typed;
    }

    QString lineField(TFrmMis *w, const QString &field) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.FindKey({w->Key(), 0, 1});
        return lines.FieldByName(field).AsString();
    }
};

// Every box of a window that shows nothing while its field holds a zero starts its edit blank
// too, wherever the click puts the caret: 1 typed there is 1, not 10.
TEST_P(ZeroBlankBoxes, EveryBoxShowingZeroAsBlankTakesTheTypedDigitAlone)
{
    const ZeroBlankCase &c = GetParam();
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 1}, {"fMei", QStringLiteral("山田商店")}});
    TFrmMis *w = shownNewEstimate();
    QStringList zeros;
    QVariantMap values;
    for (const char *name : c.numbers) {
        zeros << QString::fromLatin1(name);
        values[zeros.last()] = 0;
    }
    for (const char *name : c.texts) {
        zeros << QString::fromLatin1(name);
        values[zeros.last()] = QStringLiteral("0");
    }
    QStringList typed;
    switch (c.window) {
    case Window::Cover:
        typed = typeOnCover(w, values);
        break;
    case Window::LineGrid:
        showLine(w, values, true);
        typed = typeInLineGrid(w);
        break;
    case Window::ItemLineProperties:
        showLine(w, values, true);
        typed = typeInLineProperties<TFrMeiEd1>(w);
        break;
    case Window::LevelRowProperties:
        showLine(w, values, false);
        typed = typeInLineProperties<TFrMeiEd2>(w);
        break;
    }
    for (const QString &name : std::as_const(zeros))
        EXPECT_TRUE(typed.contains(name, Qt::CaseInsensitive)) << name.toStdString();
    for (const QString &name : std::as_const(typed)) {
        const QString now = c.window == Window::Cover
            ? w->Document().TblKen.FieldByName(name).Text()
            : lineField(w, name);
        EXPECT_EQ(now.toDouble(), 1) << name.toStdString() << ": " << now.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ZeroBlankBoxes, ::testing::ValuesIn(zeroBlankCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
