// Every cell and box of the program that offers a list, typed into as the user does: it keeps
// only a value of its list.
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"
#include "estimate/MisEdit.h"
#include "masters/ui/SetHin.h"
#include "masters/ui/ZMHin.h"
#include "masters/ui/ZMKis2.h"
#include "masters/ui/ZMTis.h"
#include "platform/ui/DbControls.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <functional>

namespace {

using testsupport::child;
using testsupport::whenShown;

enum class Window { SetMembers, Items, Formulas, Customers, LineProperties };

struct ListCellCase {
    const char *name;
    Window window;
    const char *control; // the grid or box
    const char *field;
    const char *typed; // over what the cell or box shows
    const char *stored; // the field's text after it; null: refused
    const char *caption; // the refusal names the field so
};

void PrintTo(const ListCellCase &c, std::ostream *os)
{
    *os << c.name;
}

const ListCellCase listCellCases[] = {
    // 品名編集 > ｾｯﾄ: the member's quantity kind, shown "1 ﾏｽﾀ数量".
    {"SetMemberKindOutsideTheList", Window::SetMembers, "DBGrd7", "fKu1", "3", nullptr, "数量区分"},
    {"SetMemberKindTypedOverTheShownEntry", Window::SetMembers, "DBGrd7", "fKu1", "0", "0", ""},
    // 品名編集: the set mark of an item ("1 ｾｯﾄ" or "解除"; its keys are "1" and the blank).
    {"ItemSetMarkByItsCode", Window::Items, "DBGrd5", "fSetFlg", "1", "1", ""},
    // 自動計算品番設定: the range kind, the recalculation and the breakdown, shown as entries.
    {"FormulaRangeKindOutsideTheList", Window::Formulas, "DBGrd1", "fSyuTai", "5", nullptr,
     "範 囲"},
    {"FormulaRangeKindTypedOverTheShownEntry", Window::Formulas, "DBGrd1", "fSyuTai", "3", "3", ""},
    {"FormulaRecalculationOutsideTheList", Window::Formulas, "DBGrd1", "fKeiKu", "0", nullptr,
     "ｵｰﾄ"},
    {"FormulaBreakdownTypedOverTheShownEntry", Window::Formulas, "DBGrd1", "fKeiKu2", "2", "2", ""},
    // 提出先: the rounding of the price rate, its entries in full-width digits.
    {"CustomerRoundingOutsideTheList", Window::Customers, "DBGrd1", "fHasu", "4", nullptr,
     "端数処理"},
    {"CustomerRoundingTypedOverTheShownEntry", Window::Customers, "DBGrd1", "fHasu", "3", "3", ""},
    // 明細ﾌﾟﾛﾊﾟﾃｨ: the factor number of an item line, 1 to 5.
    {"LineFactorOutsideTheList", Window::LineProperties, "DbKake1", "fKake1", "7", nullptr, "歩区"},
    {"LineFactorTypedOverTheShownOne", Window::LineProperties, "DbKake1", "fKake1", "3", "3", ""},
};

class ListCells : public EstimateFixtureOn<TFrmMain>,
                  public ::testing::WithParamInterface<ListCellCase> {
protected:
    void SetUp() override
    {
        EstimateFixtureOn<TFrmMain>::SetUp();
        addRow(folders.work, QStringLiteral("Z9hink.DB"),
               {{"fCD", 1}, {"fMei", QStringLiteral("ﾃﾞﾌｫﾙﾄ")}, {"fPath", folders.items}});
        setItemMasterInUse(1);
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"),
               {{"fCD", 1}, {"fHinsyu", 100}, {"fMei", QStringLiteral("分類1")}});
        for (const auto &[code, flag] : {std::pair {1005, "2"}, {1006, ""}, {1010, "1"}})
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", code},
                    {"fHinsyu", 100},
                    {"fMei", QStringLiteral("品%1").arg(code)},
                    {"fSetFlg", QString::fromLatin1(flag)}});
        addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
               {{"fCD", 1010}, {"fGyo", 1}, {"fHinCD", 1005}, {"fbai", 0}, {"fKu1", 1}});
        addRow(folders.masters, QStringLiteral("Z9KIS.DB"),
               {{"fCD1", 100},
                {"fCD2", 1006},
                {"fSyuTai", 1},
                {"fHSyuS", 100},
                {"fHSyuE", 100},
                {"fHinS1", 1001},
                {"fHinE1", 1999},
                {"fKeiKu", 1},
                {"fKeiKu2", 1}});
        addRow(folders.masters, QStringLiteral("Z8TIS.DB"),
               {{"fTeiCD", 1}, {"fTei1", QStringLiteral("山田建設")}, {"fHasu", 1}});
        main->show();
        QApplication::setActiveWindow(main.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    // Types the text into the grid's cell of the field as the user does: standing on the cell,
    // the keys (the first opens its editor where the cell has none open), then Tab.
    static void typeIntoCell(DBGrid *grid, const char *field, const QString &text)
    {
        grid->setFocus();
        grid->SetSelectedField(QString::fromLatin1(field));
        ASSERT_EQ(grid->SelectedField()->FieldName(), QString::fromLatin1(field));
        for (QChar ch : text)
            QTest::keyClicks(QApplication::focusWidget(), QString(ch));
        ASSERT_NE(grid->InplaceEditor(), nullptr) << field;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    // Tabs into the box (which selects what it shows), types the text and leaves with Tab.
    static void typeIntoBox(DBComboBox *box, const QString &text)
    {
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(box->lineEdit(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QApplication::processEvents();
    }

    // Types into the window's control and reads the field's text after it.
    static QString typeInto(QWidget *window, const ListCellCase &c)
    {
        QString stored;
        QWidget *control = window->findChild<QWidget *>(QString::fromLatin1(c.control));
        EXPECT_NE(control, nullptr) << c.control;
        if (auto *grid = qobject_cast<DBGrid *>(control)) {
            typeIntoCell(grid, c.field, QString::fromUtf8(c.typed));
            stored = grid->DataSource()->DataSet()->FieldByName(c.field).AsString();
            grid->DataSource()->DataSet()->Cancel();
        } else if (auto *box = qobject_cast<DBComboBox *>(control)) {
            typeIntoBox(box, QString::fromUtf8(c.typed));
            stored = box->DataSource()->DataSet()->FieldByName(c.field).AsString();
        }
        return stored;
    }

    // In the modal window the command shows, `act` runs; the window is then closed.
    template<class Dialog>
    void inDialogOf(const char *command, std::function<void(Dialog *)> act)
    {
        whenShown<Dialog>([act](Dialog *dialog) {
            QApplication::setActiveWindow(dialog);
            act(dialog);
            dialog->reject();
        });
        main->findChild<QAction *>(QString::fromLatin1(command))->trigger();
    }
};

// A cell or box that offers a list keeps an entry of it, chosen or typed (or its code, which
// stands for the entry and replaces what the cell showed); any other text is refused with a
// message naming the field, and the field keeps its value.
TEST_P(ListCells, KeepsOnlyAValueOfItsList)
{
    const ListCellCase &c = GetParam();
    QString stored;
    QString before;
    switch (c.window) {
    case Window::SetMembers:
        inDialogOf<TFrmHin>("MnHin", [&](TFrmHin *items) {
            child<QAbstractButton>(items, "SpSet")->click();
            ASSERT_NE(FrmSet1, nullptr);
            ASSERT_TRUE(FrmSet1->TblSet1.Locate(QStringLiteral("fCD"), {1010}));
            QApplication::setActiveWindow(FrmSet1);
            before = FrmSet1->TblSet2.FieldByName(c.field).AsString();
            stored = typeInto(FrmSet1, c);
            FrmSet1->close();
        });
        break;
    case Window::Items:
        inDialogOf<TFrmHin>("MnHin", [&](TFrmHin *items) {
            ASSERT_TRUE(items->TblHin.Locate(QStringLiteral("fCD"), {1006}));
            before = items->TblHin.FieldByName(c.field).AsString();
            stored = typeInto(items, c);
        });
        break;
    case Window::Formulas:
        inDialogOf<TFrmKis2>("K15", [&](TFrmKis2 *formulas) {
            before = formulas->Tbl.FieldByName(c.field).AsString();
            stored = typeInto(formulas, c);
        });
        break;
    case Window::Customers:
        inDialogOf<TFrmTis>("K8", [&](TFrmTis *customers) {
            before = customers->TblTis.FieldByName(c.field).AsString();
            stored = typeInto(customers, c);
        });
        break;
    case Window::LineProperties: {
        TFrmMis *w = shownNewEstimate();
        addLine(w, 0, 1,
                {{"fHinCD", QStringLiteral("1006")},
                 {"fGyoKu", 0},
                 {"fMei", QStringLiteral("品1006")},
                 {"fKake1", 1}});
        w->ui->PgcMis->setCurrentWidget(w->ui->Tbs2);
        w->ShowLevel(0);
        before = QStringLiteral("1");
        whenShown<TFrMeiEd1>([&](TFrMeiEd1 *dialog) {
            QApplication::setActiveWindow(dialog);
            stored = typeInto(dialog, c);
            dialog->reject();
        });
        ASSERT_TRUE(chooseItem(w, "MnMEdit"));
        break;
    }
    }
    const QString refusal = QStringLiteral("項目 '%1' : '%2' は一覧の値ではありません。")
                                .arg(QString::fromUtf8(c.caption), QString::fromUtf8(c.typed));
    if (c.stored) {
        EXPECT_EQ(stored, QString::fromUtf8(c.stored));
        EXPECT_EQ(dialogs.boxTexts(), QStringList());
    } else {
        EXPECT_EQ(stored, before);
        ASSERT_EQ(dialogs.boxTexts().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(dialogs.boxTexts()[0].trimmed().section(u'\n', 0, 0), refusal);
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, ListCells, ::testing::ValuesIn(listCellCases),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
