/*
 * Checks the customer dialog TFrmTis against tables seeded with two groups and three customers.
 * Field rules are exercised directly on the dialog's tables, while view switching and layout reset
 * go through its buttons. Closing with reject() is what saves the view flag and the column
 * layouts, so the persistence tests close one dialog and then build another to see what it reads
 * back. The expected counts follow from the seeded rows, so a changed seed changes them too.
 */
#include "MastersFixture.h"

#include "core/controls/ZMGrid.h"
#include "masters/ui/ZMTis.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"

#include <QFile>
#include <QPushButton>

namespace {
// Finds a column by its field, so that tests still hit the right one after columns have been
// moved.
int IndexOf(const DBGridColumns &columns, const char *field)
{
    return columns.IndexOf(QString::fromLatin1(field));
}
} // namespace

class CustomerMasterTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        // A dialog starts in group view when this flag is stored as true. Clearing it makes each
        // test begin in the plain list.
        SettingsStore().deleteValue(QStringLiteral("GrpFlg"));
        for (int code : {0, 5})
            addRow("Z8GRP.DB", {{"fCD", code}, {"fMei", QStringLiteral("グループ%1").arg(code)}});
        // Group 5 gets customers 1 and 3, group 0 gets customer 2. The different sizes (2 and 1)
        // show which group a count belongs to.
        addRow("Z8TIS.DB", {{"fTeiCD", 1}, {"fTei1", QStringLiteral("甲")}, {"fCD2", 5}});
        addRow("Z8TIS.DB", {{"fTeiCD", 2}, {"fTei1", QStringLiteral("乙")}, {"fCD2", 0}});
        addRow("Z8TIS.DB", {{"fTeiCD", 3}, {"fTei1", QStringLiteral("丙")}, {"fCD2", 5}});
    }

    static QPushButton *button(TFrmTis &dialog, const char *name)
    {
        return dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    }
    static DBGridColumns &columns(TFrmTis &dialog, const char *grid)
    {
        return dialog.findChild<DBGrid *>(QString::fromLatin1(grid))->Columns();
    }
};

TEST_F(CustomerMasterTest, FieldRulesOfANewCustomer)
{
    TFrmTis dialog;
    EXPECT_EQ(dialog.Count(), u"登録件数 3 件");
    Table &t = dialog.TblTis;
    t.Append();
    EXPECT_EQ(t.FieldByName("fTRitsu").AsInteger(), 100);
    // The limit acts on assignment, not on Post: 10000 throws here, while 9999 is accepted on the
    // next line.
    EXPECT_THROW(t.FieldByName("fTeiCD").SetAsInteger(10000), DbError);
    t.FieldByName("fTeiCD").SetAsInteger(9999);
    // Moves the value away from its default of 100 first, so that the empty text is seen to
    // restore it.
    t.FieldByName("fTRitsu").SetText(QStringLiteral("80"));
    t.FieldByName("fTRitsu").SetText(QString());
    EXPECT_EQ(t.FieldByName("fTRitsu").AsInteger(), 100);
    EXPECT_THROW(t.FieldByName("fTRitsu").SetText(QStringLiteral("301")), DbError);
    Field &hasu = t.FieldByName("fHasu");
    struct Case {
        const char *text;
        int stored;
        const char *shown;
    };
    // A full entry, an empty text and a bare digit are all accepted. Empty falls back to 1, and
    // "3" is stored as 3 but displayed as the whole entry.
    for (const Case &c : {Case {"２ 切り捨て", 2, "２ 切り捨て"}, Case {"", 1, "１ 四捨五入"},
                          Case {"3", 3, "３ 切り上げ"}}) {
        hasu.SetText(QString::fromUtf8(c.text));
        EXPECT_EQ(hasu.AsInteger(), c.stored) << c.text;
        EXPECT_EQ(hasu.DisplayText(), QString::fromUtf8(c.shown)) << c.text;
    }
    EXPECT_THROW(hasu.SetText(QStringLiteral("4")), DbError);
    t.Post();
    EXPECT_EQ(t.FieldByName("fCD2").AsInteger(), 0); // no group: group 0
    EXPECT_FALSE(t.FieldByName("fCD2").IsNull());
    EXPECT_EQ(dialog.Count(), u"登録件数 4 件");
}

TEST_F(CustomerMasterTest, GroupViewListsTheCustomersOfTheSelectedGroup)
{
    TFrmTis dialog;
    EXPECT_FALSE(dialog.GroupView());
    button(dialog, "SpGrp1")->click();
    ASSERT_TRUE(dialog.GroupView());
    EXPECT_EQ(dialog.TblGrp.FieldByName("fCD").AsInteger(), 0); // group 0 is a group
    EXPECT_EQ(dialog.Count(), u"グループ件数 2 件／登録件数 1 件");
    // Moving the group table from group 0 to group 5 makes the customer table follow, so the
    // customer count goes from 1 to 2.
    dialog.TblGrp.Next();
    EXPECT_EQ(dialog.Count(), u"グループ件数 2 件／登録件数 2 件");
    EXPECT_EQ(dialog.TblTis.FieldByName("fTeiCD").AsInteger(), 1);

    // A customer inserted here joins the selected group.
    dialog.TblTis.Append();
    dialog.TblTis.FieldByName("fTeiCD").SetAsInteger(7);
    dialog.TblTis.Post();
    EXPECT_EQ(dialog.TblTis.FieldByName("fCD2").AsInteger(), 5);
    EXPECT_EQ(dialog.Count(), u"グループ件数 2 件／登録件数 3 件");

    // Adding group 0 again is a duplicate.
    dialog.TblGrp.Append();
    dialog.TblGrp.FieldByName("fCD").SetAsInteger(0);
    EXPECT_THROW(dialog.TblGrp.Post(), KeyViolation);
    dialog.TblGrp.Cancel();

    dialog.reject();
    EXPECT_TRUE(SettingsStore().readBool(QStringLiteral("GrpFlg"), false));
    TFrmTis again;
    EXPECT_TRUE(again.GroupView());
    // The same button switches back to the plain list, which counts customers of both groups: the
    // three seeded ones plus customer 7.
    button(again, "SpGrp1")->click();
    EXPECT_EQ(again.Count(), u"登録件数 4 件");
}

TEST_F(CustomerMasterTest, LayoutResetKeepsTheViewUnsaved)
{
    // An empty layout file is put in place so that its removal by the reset can be observed.
    QFile file(TFrmTis::LayoutFile("h1tiscol.dat"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    TFrmTis dialog;
    button(dialog, "SpGrp1")->click();
    button(dialog, "Button2")->click();
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("表示を有効にするには一旦画面を閉じてください。")});
    EXPECT_TRUE(dialog.LayoutReset);
    EXPECT_FALSE(QFile::exists(TFrmTis::LayoutFile("h1tiscol.dat")));
    // After a reset, closing writes neither the view flag nor a layout file, although the view was
    // switched above.
    dialog.reject();
    EXPECT_FALSE(SettingsStore().valueExists(QStringLiteral("GrpFlg")));
    EXPECT_FALSE(QFile::exists(TFrmTis::LayoutFile("h1tiscol.dat")));
    EXPECT_FALSE(QFile::exists(TFrmTis::LayoutFile("h1grpcol.dat")));
}

TEST_F(CustomerMasterTest, ColumnLayoutsComeBackWithTheirInputRules)
{
    {
        // The inner scope destroys this dialog before the second one is built and loads the saved
        // layouts.
        TFrmTis dialog;
        DBGridColumns &customers = columns(dialog, "DBGrd1");
        ASSERT_EQ(customers[9].FieldName(), u"fHasu");
        // Inserting at 0 shifts fHasu from index 9 to 10, so the copy is taken from 10 and the old
        // column deleted there. The count stays at 11.
        customers.Insert(0).Assign(customers[10]); // 端数処理 moved to the front
        customers.Delete(10);
        customers[IndexOf(customers, "fTei1")].SetWidth(150);
        customers[IndexOf(customers, "fTel2")].SetVisible(false);
        columns(dialog, "DBGrd2")[1].SetWidth(222);
        dialog.reject();
    }
    ASSERT_TRUE(QFile::exists(TFrmTis::LayoutFile("h1tiscol.dat")));
    ASSERT_TRUE(QFile::exists(TFrmTis::LayoutFile("h1grpcol.dat")));

    TFrmTis again;
    DBGridColumns &customers = columns(again, "DBGrd1");
    ASSERT_EQ(customers.Count(), 11);
    EXPECT_EQ(customers[0].FieldName(), u"fHasu");
    EXPECT_EQ(customers[0].PickList(), TFrmTis::HasuEntries());
    EXPECT_EQ(customers[IndexOf(customers, "fTei1")].Width(), 150);
    EXPECT_FALSE(customers[IndexOf(customers, "fTel2")].Visible());
    for (int i = 0; i < customers.Count(); ++i) {
        // The input mode is expected by field name, since positions changed with the move.
        const QString field = customers[i].FieldName();
        const bool name
            = field == u"fTei1" || field == u"fTei2" || field == u"fAdd1" || field == u"fAdd2";
        EXPECT_EQ(customers[i].ImeMode(), name ? ImeMode::Hiragana : ImeMode::Closed)
            << field.toStdString();
    }
    DBGridColumns &groups = columns(again, "DBGrd2");
    EXPECT_EQ(groups[1].Width(), 222);
    EXPECT_EQ(groups[1].ImeMode(), ImeMode::Hiragana);
    EXPECT_EQ(groups[0].ImeMode(), ImeMode::Closed);
}
