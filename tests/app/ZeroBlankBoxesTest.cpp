// Every window's boxes and cells that show a zero as blank, typed into as the user does.
#include "support/ZeroBlankBoxes.h"
#include "app/ZM50drv.h"
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"
#include "estimate/MisEdit.h"
#include "masters/ui/ZMHin.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QPushButton>

#include <QTabWidget>

#include <functional>
#include <memory>
#include <vector>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

using testsupport::child;
using testsupport::whenShown;

enum class Window { ItemLineProperties, LevelRowProperties, Cover, LineGrid, ItemsPage, Settings };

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
    {"ItemsPage",
     Window::ItemsPage,
     {"fKake1", "fKake2", "fKake3", "fKake4", "fKake5", "fHokyu"},
     {}},
    // The settings show every zero they hold: no box there may hide one.
    {"Settings", Window::Settings, {}, {}},
};

class ZeroBlankBoxes : public EstimateFixtureOn<TFrmMain>,
                       public ::testing::WithParamInterface<ZeroBlankCase> {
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

    // Types 1 into the blank cells of an item of 品名管理 holding the values; posts it.
    QStringList typeOnItemsPage(const QVariantMap &values)
    {
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 100}, {"fMei", QStringLiteral("分類1")}});
        QVariantMap item = values;
        item["fCD"] = 1001;
        item["fMei"] = QStringLiteral("品1001");
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"), item);
        TFrmHin w;
        w.ShowPage(TFrmHin::Items);
        w.show();
        QApplication::setActiveWindow(&w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        auto *grid = w.findChild<DBGrid *>(QStringLiteral("DBGrd5"));
        grid->setFocus();
        const QStringList typed = testsupport::typeIntoZeroBlankCells(grid, QStringLiteral("1"));
        if (w.TblHin.State() != DataSetState::Browse)
            w.TblHin.Post();
        return typed;
    }

    QString itemField(const QString &field) const
    {
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        items.FindKey({1001});
        return items.FieldByName(field).AsString();
    }

    // Types 1 into the blank boxes of the settings (環境設定), every number of the record 0 that
    // its rule lets be 0.
    QStringList typeInSettings(TFrmDrv &dialog)
    {
        Table &record = FrmDbm->TblDrv;
        record.Edit();
        for (int n = 0; n < record.FieldCount(); ++n) {
            if (record.Fields(n).IsNumeric()
                && record.Fields(n).DomainRefusal(QVariant(qint64(0))).isEmpty())
                record.Fields(n).SetAsInteger(0);
        }
        record.Post();
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QStringList typed;
        for (QTabWidget *pages : dialog.findChildren<QTabWidget *>()) {
            for (int page = 0; page < pages->count(); ++page) {
                pages->setCurrentIndex(page);
                typed << testsupport::typeIntoZeroBlankBoxes(&dialog, QStringLiteral("1"));
            }
        }
        return typed;
    }
};

// Every box and cell of a window that shows nothing while its field holds a zero starts its
// edit blank too, wherever the click puts the caret: 1 typed there is 1, not 10.
TEST_P(ZeroBlankBoxes, EveryBoxShowingZeroAsBlankTakesTheTypedDigitAlone)
{
    const ZeroBlankCase &c = GetParam();
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 1}, {"fMei", QStringLiteral("山田商店")}});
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
    std::function<QString(const QString &)> stored;
    std::unique_ptr<TFrmDrv> settings;
    TFrmMis *w = nullptr;
    if (c.window != Window::ItemsPage && c.window != Window::Settings)
        w = shownNewEstimate();
    switch (c.window) {
    case Window::Cover:
        typed = typeOnCover(w, values);
        stored = [w](const QString &name) { return w->Document().TblKen.FieldByName(name).Text(); };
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
    case Window::ItemsPage:
        typed = typeOnItemsPage(values);
        stored = [this](const QString &name) { return itemField(name); };
        break;
    case Window::Settings:
        settings = std::make_unique<TFrmDrv>();
        typed = typeInSettings(*settings);
        stored = [](const QString &name) { return FrmDbm->TblDrv.FieldByName(name).Text(); };
        break;
    }
    if (!stored)
        stored = [this, w](const QString &name) { return lineField(w, name); };
    for (const QString &name : std::as_const(zeros))
        EXPECT_TRUE(typed.contains(name, Qt::CaseInsensitive)) << name.toStdString();
    for (const QString &name : std::as_const(typed)) {
        const QString now = stored(name);
        EXPECT_EQ(now.toDouble(), 1) << name.toStdString() << ": " << now.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ZeroBlankBoxes, ::testing::ValuesIn(zeroBlankCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
