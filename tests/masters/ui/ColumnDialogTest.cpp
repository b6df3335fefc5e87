/*
 * Checks how columns of the item grid are chosen and ordered, and how a kind lookup is undone. The
 * chosenlist functions are tested alone: one of them finds the place to move to and moved builds
 * the new order. TFrmHIni is then driven over a live TFrmHin window: LoadShownColumns fills its
 * lists from the grid, the buttons change them, and OK writes order, visibility and widths back.
 * The last test cancels TFrmSel1 after the item's kind has been changed.
 */
#include "ItemMasterFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/HinIni.h"
#include "masters/ui/TaniSel.h"
#include "masters/ui/ZMHin.h"
#include "platform/ui/ChosenList.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Moving the chosen entries of a list: up, down and onto another entry.
struct MoveCase {
    const char *name;
    QStringList entries;
    // One flag for each entry, in the same order as `entries`.
    std::vector<bool> chosen;
    int op; // 0 up, 1 down, 2 drop onto `target`
    // Read only for a drop; the up and down cases pass 0.
    int target;
    QStringList result;
};

class ChosenListTest : public ::testing::TestWithParam<MoveCase> { };

TEST_P(ChosenListTest, MovesTheChosenEntriesTogether)
{
    const MoveCase c = GetParam();
    // The move takes two steps: first the place is found, then the entries are moved there. A
    // negative place means there is nowhere to go, and the list must stay as it was.
    const int before = c.op == 0 ? chosenlist::upTarget(c.chosen)
        : c.op == 1              ? chosenlist::downTarget(c.chosen)
                                 : chosenlist::dropTarget(c.chosen, c.target);
    EXPECT_EQ(before < 0 ? c.entries : chosenlist::moved(c.entries, c.chosen, before), c.result);
}

const QStringList four {QStringLiteral("コード"), QStringLiteral("品番"), QStringLiteral("品名"),
                        QStringLiteral("単位")};

// A drop lands on the far side of the target as seen from where the drag began: コード dragged down
// onto 品名 ends after it, 単位 dragged up onto 品番 ends before it. Chosen entries move as a block and
// keep their order. A move past either end, or onto a chosen entry, changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChosenListTest,
    ::testing::Values(MoveCase {"Up",
                                four,
                                {false, true, true, false},
                                0,
                                0,
                                {QStringLiteral("品番"), QStringLiteral("品名"),
                                 QStringLiteral("コード"), QStringLiteral("単位")}},
                      MoveCase {"Down",
                                four,
                                {false, true, true, false},
                                1,
                                0,
                                {QStringLiteral("コード"), QStringLiteral("単位"),
                                 QStringLiteral("品番"), QStringLiteral("品名")}},
                      MoveCase {"UpFromTheTop", four, {true, false, false, false}, 0, 0, four},
                      MoveCase {"DownFromTheBottom", four, {false, false, false, true}, 1, 0, four},
                      MoveCase {"DropBelow",
                                four,
                                {true, false, false, false},
                                2,
                                2,
                                {QStringLiteral("品番"), QStringLiteral("品名"),
                                 QStringLiteral("コード"), QStringLiteral("単位")}},
                      MoveCase {"DropAbove",
                                four,
                                {false, false, false, true},
                                2,
                                1,
                                {QStringLiteral("コード"), QStringLiteral("単位"),
                                 QStringLiteral("品番"), QStringLiteral("品名")}},
                      MoveCase {
                          "DropOnAChosenEntry", four, {false, true, false, false}, 2, 1, four}),
    [](const auto &info) { return std::string(info.param.name); });

class ColumnDialogTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        // The base fixture must be set up before the item window is created, as the window works
        // on its masters. The dialogs under test take this window as their parent and change its
        // grid.
        ItemMasterFixture::SetUp();
        items = std::make_unique<TFrmHin>();
        items->ShowPage(TFrmHin::Items);
    }
    QStringList shownTitles() const
    {
        QStringList titles;
        const DBGridColumns &cols = items->ItemGrid()->Columns();
        for (int i = 0; i < cols.Count(); ++i) {
            // Hidden columns stay in the grid and are passed over here. Spaces are taken out of
            // the titles so they compare equal to the plain captions of the dialog.
            if (cols[i].Visible())
                titles.append(cols[i].TitleCaption().remove(u' '));
        }
        return titles;
    }
    std::unique_ptr<TFrmHin> items;
};

TEST_F(ColumnDialogTest, CodeStaysAndAShownEntryCannotComeIn)
{
    TFrmHIni dialog(items.get());
    dialog.LoadShownColumns();
    auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
    auto *source = dialog.findChild<QListWidget *>(QStringLiteral("LSrc1"));
    auto *in = dialog.findChild<QPushButton *>(QStringLiteral("BtnIn"));
    shown->setCurrentRow(0);
    // Calls the slot by name, so the rule that コード stays is tested even if the button itself would
    // be disabled.
    QMetaObject::invokeMethod(&dialog, "BtnOutClick");
    EXPECT_EQ(shown->item(0)->text(), QStringLiteral("コード"));
    EXPECT_EQ(dialog.ShownCaptions().size(), TFrmHIni::ColumnCount);
    source->setCurrentRow(2); // 品名, shown already
    EXPECT_FALSE(in->isEnabled());
}

// The width box takes digits once a column is chosen; Tab and Delete are never taken from it.
TEST_F(ColumnDialogTest, TheWidthBoxTakesDigitsAndLetsTabGoOn)
{
    TFrmHIni dialog(items.get());
    dialog.LoadShownColumns();
    dialog.show();
    // Key handling and the Tab check depend on real focus, which needs an active window.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
    auto *width = dialog.findChild<QLineEdit *>(QStringLiteral("eHaba"));
    shown->setCurrentRow(1);
    width->setFocus();
    width->setText(QStringLiteral("90"));
    // From 90 with the cursor in front, Delete leaves 0 and typing 4 gives 40. The x is refused
    // with the first beep.
    width->setCursorPosition(0);
    QTest::keyClick(width, Qt::Key_Delete);
    QTest::keyClicks(width, QStringLiteral("4x"));
    EXPECT_EQ(width->text(), QStringLiteral("40"));
    EXPECT_EQ(dialogs.beeps.size(), 1);
    QTest::keyClick(width, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), width);

    // With no column chosen there is nothing whose width could change, so even a digit is refused:
    // 40 stays and the second beep follows.
    shown->setCurrentItem(nullptr);
    QTest::keyClicks(width, QStringLiteral("7"));
    EXPECT_EQ(width->text(), QStringLiteral("40"));
    EXPECT_EQ(dialogs.beeps.size(), 2);
}

TEST_F(ColumnDialogTest, OkShowsTheChosenColumnsAndHidesTheRest)
{
    // Gives 品名 a width unlike the others before the dialog is made, to follow it through the
    // dialog and back into the grid.
    items->ItemGrid()
        ->Columns()[items->ItemGrid()->Columns().IndexOf(QStringLiteral("fMei"))]
        .SetWidth(120);
    {
        TFrmHIni dialog(items.get());
        dialog.LoadShownColumns();
        auto *shown = dialog.findChild<QListWidget *>(QStringLiteral("LDis1"));
        EXPECT_EQ(dialog.Width(2), 120);
        // Keep コード, 品名 and 単価 only, 単価 first after コード.
        for (int i = shown->count() - 1; i >= 0; --i) {
            // The loop runs from the end, so removing an entry does not shift those still to be
            // looked at. takeItem hands the item over to the caller, who must delete it.
            const QString t = shown->item(i)->text();
            if (t != u"コード" && t != u"品名" && t != u"単価")
                delete shown->takeItem(i);
        }
        // The list is now コード, 品名, 単価. Row 2 is selected, and NoUpdate makes it current without
        // touching that selection; moving up then puts 単価 ahead of 品名.
        shown->item(2)->setSelected(true);
        shown->setCurrentRow(2, QItemSelectionModel::NoUpdate);
        QMetaObject::invokeMethod(&dialog, "BtnUpClick");
        QMetaObject::invokeMethod(&dialog, "BtnViewOkClick");
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(
        shownTitles(),
        (QStringList {QStringLiteral("コード"), QStringLiteral("単価"), QStringLiteral("品名")}));
    // Columns left out are hidden, not removed, so the grid keeps its full count. 品名 is now third
    // and has brought its width of 120 along.
    EXPECT_EQ(items->ItemGrid()->Columns().Count(), TFrmHIni::ColumnCount);
    EXPECT_EQ(items->ItemGrid()->Columns()[2].Width(), 120);

    // A second dialog starts from the reduced grid. Its reset must bring back the hidden columns,
    // the source order and the default widths, and OK is still needed to apply them.
    TFrmHIni again(items.get());
    again.LoadShownColumns();
    QMetaObject::invokeMethod(&again, "BtnResClick");
    QMetaObject::invokeMethod(&again, "BtnViewOkClick");
    EXPECT_EQ(shownTitles(), TFrmHIni::SourceCaptions());
    const DBGridColumns &cols = items->ItemGrid()->Columns();
    for (int i = 0; i < TFrmHIni::ColumnCount; ++i)
        EXPECT_EQ(cols[i].Width(), TFrmHIni::DefaultWidths()[size_t(i)]) << i;
}

TEST_F(ColumnDialogTest, LookupCancelPutsTheFormerKindBack)
{
    addClass(1, 100);
    addItem(1001);
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 230}, {"fMei", QStringLiteral("鋼材")}});
    items->Combo1Change();
    items->ItemGrid()->SetSelectedField(QStringLiteral("fHinsyu"));
    TFrmSel1 dialog(items.get());
    // The lookup is set up before the edit, because the value to be put back is the one the field
    // holds now.
    dialog.SetUpForKind(items->TblHin.FieldByName("fHinsyu"));
    items->TblHin.Edit();
    items->TblHin.FieldByName("fHinsyu").SetAsInteger(230);
    dialog.reject();
    EXPECT_EQ(items->TblHin.FieldByName("fHinsyu").AsInteger(), 0);
    // The null check is separate from the value: the former 0 must return as a stored 0, not as an
    // empty field.
    EXPECT_FALSE(items->TblHin.FieldByName("fHinsyu").IsNull());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("品種選択"));
}

} // namespace
