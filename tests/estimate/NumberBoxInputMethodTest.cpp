/*
 * Checks that line edits in a set of dialogs, and on the cover page of the estimate window, refuse
 * the input method yet accept what it sends. A table pairs a factory for each window with the
 * object names of its boxes, and one parameterised test runs once per entry. Each run makes a
 * one-line estimate, opens the window, then sends every named box a query, a composition and a
 * commit in that order, reading the text after the last two.
 */
#include "LineFixture.h"

#include "estimate/HinHen1.h"
#include "estimate/KinSet.h"
#include "estimate/MisEdit.h"
#include "estimate/ZMHani.h"
#include "masters/ui/TanHen5.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"
#include "support/CaseNames.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/HatEdit.h"
#include "tools/ui/SetSu.h"
#include "tools/ui/ZMHani1.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/ZMTanHen.h"

#include <QInputMethodEvent>
#include <QLineEdit>

#include <functional>
#include <memory>

namespace {

// Holds a factory rather than a dialog because the table is built during static initialisation,
// before a QApplication exists, and a widget can't be created without one.
struct DialogBoxes {
    // Also becomes the suffix of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char *dialog;
    // The dialog; none for the estimate window's own cover.
    std::function<std::unique_ptr<QDialog>(TFrmMis *, DataSet &items)> open;
    // Object names looked up as QLineEdit children; one that isn't found ends the run there,
    // leaving the boxes after it unchecked.
    std::vector<const char *> boxes;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DialogBoxes.
void PrintTo(const DialogBoxes &c, std::ostream *os)
{
    *os << c.dialog;
}

// The number and code boxes of the dialogs and of the cover that take only some keys.
const DialogBoxes numberBoxes[] = {
    {"Range",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrmHani1>(1, 1); },
     {"Edit1", "Edit2"}},
    {"LineRange",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrmHani0>(); },
     {"Edit1", "Edit2"}},
    {"ItemRange",
     [](TFrmMis *w, DataSet &) { return std::make_unique<TFrHinHen1>(w); },
     {"Edit1", "Edit2"}},
    {"PriceConversion",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrmTan1>(QStringLiteral("100")); },
     {"Edit1", "Edit2", "Edit3", "Edit4"}},
    {"RangePercent",
     [](TFrmMis *w, DataSet &) {
         return std::make_unique<TFrmKei1>(CalcTarget {w->Key(), 0, 1, 1, 1});
     },
     {"Edit3"}},
    {"LabourSum",
     [](TFrmMis *w, DataSet &) {
         return std::make_unique<TFrmRoum1>(CalcTarget {w->Key(), 0, 1, 1, 1},
                                            std::array<Fixed, 5> {});
     },
     {"Edit1", "Edit2"}},
    {"FactorCalculator",
     [](TFrmMis *, DataSet &) {
         return std::make_unique<TFrmKei3>(1, TFrmKei3::LineValues {"1200", "800", "", {}});
     },
     {"Edit1", "Edit2"}},
    {"Suppliers",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrEdHat>(1); },
     {"Edit1", "Edit2", "EdHatCD"}},
    {"ItemRegistration",
     [](TFrmMis *w, DataSet &) {
         // The count and current line match the single line the test puts in row 1.
         TFrmHen1::Window window;
         window.key = w->Key();
         window.lineCount = 1;
         window.currentLine = 1;
         return std::make_unique<TFrmHen1>(window);
     },
     {"eGyoNo", "eHinCD"}},
    {"SetCount", [](TFrmMis *, DataSet &) { return std::make_unique<TFrmSetSu>(); }, {"eSu"}},
    {"AmountSetting",
     [](TFrmMis *w, DataSet &) { return std::make_unique<TFrmKin>(*w); },
     {"Edit2", "EdHsyCD1", "EdHinCD1", "EdHinCD5"}},
    {"ItemPrices",
     [](TFrmMis *, DataSet &items) {
         return std::make_unique<TFrmTan5>(items, QList<Bookmark> {});
     },
     {"Edit1"}},
    {"LinePrint",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrmPg2>(); },
     {"Edit1", "Edit2"}},
    {"MasterLists",
     [](TFrmMis *, DataSet &) { return std::make_unique<TFrmPg3>(); },
     {"Edit1", "Edit2", "Edit3"}},
    {"LineProperties",
     [](TFrmMis *w, DataSet &) { return std::make_unique<TFrMeiEd1>(w, w); },
     {"DbMSu", "DbGSu", "DbMTan", "DbMGen", "DbTeiTan", "DbKake", "DbHatCD", "DbMasTan"}},
    {"Cover",
     nullptr,
     {"EditTeiYY", "EditTeiMM", "EditTeiDD", "EditTeiCD", "EditKeiCD", "EditTanKu", "EditTanRistu",
      "EditHasu", "EditTanCD", "EditInsHyoudai", "EditJyuKu", "EditRou1", "EditRou5",
      "EditSyoSyori", "EditSyoHasu", "DbSyaCD"}},
};

class NumberBoxInputMethod : public LineFixture,
                             public ::testing::WithParamInterface<DialogBoxes> { };

// A number or code box of a dialog tells the input method it takes none, and takes what the
// input method composes and commits all the same as the keys it was typed with: 「１２」 is 12,
// and nothing is shown while it is composed.
TEST_P(NumberBoxInputMethod, ABoxTakesTheInputMethodsTextAsPlainKeys)
{
    const DialogBoxes &c = GetParam();
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    showLines(w, 0);
    // Declared before the dialog, so it is destroyed after it: a factory may hand this table to
    // its dialog.
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    // For the cover entry this stays null, and the estimate window itself is searched for the
    // boxes.
    const std::unique_ptr<QDialog> dialog = c.open ? c.open(w, items) : nullptr;
    QWidget *window = dialog ? static_cast<QWidget *>(dialog.get()) : w;
    if (dialog)
        dialog->show();
    else
        w->ui->PgcMis->setCurrentIndex(0);
    for (const char *name : c.boxes) {
        SCOPED_TRACE(name);
        auto *box = child<QLineEdit>(window, name);
        ASSERT_NE(box, nullptr);
        // A disabled widget can't take focus, so the box is enabled whatever state its window
        // starts it in.
        box->setEnabled(true);
        box->setFocus();
        // Removes any initial value, so the text checked below comes from the events alone.
        box->clear();
        QInputMethodQueryEvent asked(Qt::ImEnabled); // what the platform's input method asks
        QApplication::sendEvent(box, &asked);
        EXPECT_FALSE(asked.value(Qt::ImEnabled).toBool());
        // Carries preedit text and no commit string, as while the user is still composing.
        QInputMethodEvent composing(QStringLiteral("１２"), {});
        QApplication::sendEvent(box, &composing);
        EXPECT_EQ(box->text(), QString());
        // Without preedit text, this event ends the composition and delivers only the commit
        // string.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("１２"));
        // Either "12" or "1" passes afterwards, while full-width digits fail. Emptiness is tested
        // separately because "12" also starts with an empty string.
        QApplication::sendEvent(box, &commit);
        // A box of one digit keeps the first.
        EXPECT_TRUE(!box->text().isEmpty() && QStringLiteral("12").startsWith(box->text()))
            << box->text().toStdString();
    }
    if (dialog)
        dialog->reject();
}

INSTANTIATE_TEST_SUITE_P(Dialogs, NumberBoxInputMethod, ::testing::ValuesIn(numberBoxes),
                         [](const auto &info) { return std::string(info.param.dialog); });

} // namespace
