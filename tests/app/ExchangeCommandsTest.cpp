/*
 * Runs the main window's text-file and price-book commands end to end: from the menu action,
 * through the dialog it opens, to the rows left in the item master. A test fills the tables first,
 * then creates TFrmMain, queues the path a file dialog is to answer with where one is needed, and
 * registers a whenShown handler that presses the dialog's buttons. That handler has to stand
 * before trigger(), because the dialog is served while trigger() is still running. What a dialog
 * shows is copied out inside the handler; the tables are checked once trigger() has returned.
 */
#include "AppFixture.h"

#include "app/ZMmain.h"
#include "exchange/ui/HinLoad.h"
#include "exchange/ui/HinLoadKB.h"
#include "exchange/ui/HinLoadSK.h"
#include "exchange/ui/HinOut.h"
#include "exchange/ui/ZMTaniKB.h"
#include "masters/ui/ItemMasterFixture.h"
#include "support/ModalDialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

namespace {

// A picture of the dialog as NAME.png in the folder ZM_SHOTS names, if set.
void shot(QWidget *dialog, const char *name)
{
    const QByteArray folder = qgetenv("ZM_SHOTS");
    // An unset variable reads as an empty array, so an ordinary run takes no picture. The result
    // of the save is ignored and cannot fail a test.
    if (!folder.isEmpty())
        dialog->grab().save(QString::fromLocal8Bit(folder) + u'/' + QString::fromLatin1(name)
                            + QStringLiteral(".png"));
}

// The main window over a fresh installation with the default item master in use.
class ExchangeCommandsTest : public ItemMasterFixture {
protected:
    void SetUp() override
    {
        // The registry is emptied before the base set-up, so that nothing done there starts from
        // settings an earlier test left.
        AppFixture::clearRegistry();
        ItemMasterFixture::SetUp();
        out = testsupport::freshDir(QStringLiteral("out")) + u'/';
    }

    // Finds the action by its object name at any depth below the window; a name the window does
    // not have gives null.
    QAction *command(const TFrmMain &main, const char *name) const
    {
        return main.findChild<QAction *>(QString::fromLatin1(name));
    }

    // Ends in a slash, so a test appends the bare file name.
    QString out;
};

// 品名ﾃｷｽﾄﾌｧｲﾙ出力 writes the items in fixed records; 品名ﾃｷｽﾄﾌｧｲﾙ入力 reads the file back,
// coded by the file, into the master in use.
TEST_F(ExchangeCommandsTest, ItemTextFilesGoOutAndComeBackThroughTheMenu)
{
    addItem(1001, {{"fTanka", 120.0}});
    addItem(1002);
    TFrmMain main;
    QAction *exportItems = command(main, "MnHOut");
    QAction *importItems = command(main, "MnHLoad");
    ASSERT_TRUE(exportItems->isEnabled());
    ASSERT_TRUE(importItems->isEnabled());

    const QString file = out + QStringLiteral("items.dat");
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    testsupport::whenShown<TFrmHOut>([](TFrmHOut *dialog) {
        shot(dialog, "FrmHOut");
        testsupport::child<QPushButton>(dialog, "Button1")->click();
    });
    exportItems->trigger();
    // One record of 481 bytes for each of the two items, 962 bytes in all.
    EXPECT_EQ(QFileInfo(file).size(), 2 * 481);

    // Read back over changed prices, coded by the file's first five bytes.
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    ASSERT_TRUE(items.FindKey({1001}));
    items.Edit();
    // With 1 in the table, the 120 checked at the end can only have come out of the file.
    items.FieldByName("fTanka").SetAsFloat(1);
    items.Post();
    items.Close();
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    testsupport::whenShown<TFrmHLd>([](TFrmHLd *dialog) {
        testsupport::child<QRadioButton>(dialog, "RbHin2")->click();
        auto *grid = testsupport::child<QTableWidget>(dialog, "StrGrd1");
        // Column 1 takes the first byte, counted from 1, and column 2 the length: 1 and 5 cover
        // bytes 1 to 5, 90 and 10 cover bytes 90 to 99.
        grid->item(0, 1)->setText(QStringLiteral("1"));
        grid->item(0, 2)->setText(QStringLiteral("5"));
        grid->item(6, 1)->setText(QStringLiteral("90")); // 単価 after code, name and unit
        grid->item(6, 2)->setText(QStringLiteral("10"));
        shot(dialog, "FrmHLd");
        testsupport::child<QPushButton>(dialog, "Button1")->click();
    });
    importItems->trigger();
    EXPECT_EQ(dialogs.boxTexts().last(),
              QStringLiteral("処理終了\r\n読込み件数＝2件\r\n更新件数＝2件\r\n読み飛ばし数＝0件"));
    EXPECT_EQ(itemField(1001, "fTanka").toDouble(), 120.0);
    EXPECT_EQ(itemCodes(), (QList<int> {1001, 1002}));
}

TEST_F(ExchangeCommandsTest, ThePriceBookUnitsOpenFromTheMenu)
{
    addRow(folders.work, QStringLiteral("TaniTbl.db"),
           {{"fCD", 1}, {"fTan", QStringLiteral("ｍ")}});
    TFrmMain main;
    QAction *units = command(main, "MnTaniKB");
    ASSERT_TRUE(units->isEnabled());
    QString count;
    testsupport::whenShown<TFrTaniKB>([&count](TFrTaniKB *dialog) {
        count = testsupport::child<QLabel>(dialog, "Label1")->text();
        shot(dialog, "FrTaniKB");
        testsupport::child<QPushButton>(dialog, "Button1")->click();
    });
    units->trigger();
    EXPECT_EQ(count, QStringLiteral("登録件数 1 件"));
}

// 建設物価ﾌｧｲﾙ入力 reads a price-book file chosen in its dialog into the master in use.
TEST_F(ExchangeCommandsTest, TheConstructionPriceBookLoadsFromTheMenu)
{
    addClass(5, 100);
    addItem(5001, {{"fExpCD1", QStringLiteral("1200000001")}});
    const QString file = out + QStringLiteral("book.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The row's first value finds item 5001 through fExpCD1, not through the item's own code.
        // The tenth value, 25000, ends up as a price of 250.0, and the second and third become the
        // name a_b. The heading line does not count as an update.
        f.write("head,1,2,3,4,5,6,7,8,9,10,11\r\n1200000001,a,b,x,x,x,1,x,x,25000,x,x\r\n");
    }
    TFrmMain main;
    QAction *load = command(main, "MnLoadKB");
    ASSERT_TRUE(load->isEnabled());
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    QString updated;
    testsupport::whenShown<TFrLoadKB>([&updated](TFrLoadKB *dialog) {
        testsupport::child<QPushButton>(dialog, "BtOpen")->click();
        testsupport::child<QPushButton>(dialog, "BtAdd")->click();
        // Read while the dialog is still open, between the load and the button that closes it.
        updated = testsupport::child<QLabel>(dialog, "LbEdit")->text();
        shot(dialog, "FrLoadKB");
        testsupport::child<QPushButton>(dialog, "BtCancel")->click();
    });
    load->trigger();
    EXPECT_EQ(updated, QStringLiteral("更新件数　1"));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 250.0);
    EXPECT_EQ(itemField(5001, "fMei").toString(), QStringLiteral("a_b"));
}

// 積算資材単価ﾌｧｲﾙ入力 updates the item carrying the book's code.
TEST_F(ExchangeCommandsTest, TheEstimatingBookLoadsFromTheMenu)
{
    addItem(5001, {{"fExpCD2", QStringLiteral("S-1")}});
    const QString file = out + QStringLiteral("sk.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // No heading line here: the third value is matched with fExpCD2, and the seventh is the
        // price, stored as it stands.
        f.write("x,x,S-1,a,b,m,777\r\n");
    }
    TFrmMain main;
    QAction *load = command(main, "MnLoadSK");
    ASSERT_TRUE(load->isEnabled());
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {file}};
    QString updated;
    testsupport::whenShown<TFrLoadSK>([&updated](TFrLoadSK *dialog) {
        testsupport::child<QPushButton>(dialog, "BtOpen")->click();
        testsupport::child<QPushButton>(dialog, "BtAdd")->click();
        updated = testsupport::child<QLabel>(dialog, "LbEdit")->text();
        shot(dialog, "FrLoadSK");
        testsupport::child<QPushButton>(dialog, "BtCancel")->click();
    });
    load->trigger();
    EXPECT_EQ(updated, QStringLiteral("更新件数　1"));
    EXPECT_EQ(itemField(5001, "fTanka").toDouble(), 777.0);
}

} // namespace
