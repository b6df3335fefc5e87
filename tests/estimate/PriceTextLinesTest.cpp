#include "LineFixture.h"

#include "estimate/Kurikosi.h"
#include "estimate/MisEdit.h"
#include "estimate/Saikeisan.h"
#include "files/ZMio.h"
#include "platform/ui/DbControls.h"
#include "support/CaseNames.h"
#include "support/TextTyping.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/pasteopt.h"

#include "ui_GyoSel1.h"
#include "ui_ZMKei3.h"

#include <QPushButton>

namespace {

// A line whose price is a text carries the tax-included figures of a price of 0 and no
// amount, whichever road made it so, and no total counts what it does not show. The estimate:
// level 1 under a level row of quantity 1, holding 巾木 2 m at 299.7 (税込 329.7, amount 599,
// 税込 659) and 100 × 1 (税込 110); the 巾木 line's price becomes a text.
enum class Road {
    Command, // 単価・原価処理 > 単価文字 on its price, then the line left
    Properties, // 明細ﾌﾟﾛﾊﾟﾃｨ of a price-text line an earlier version left: a text typed
    Calculator, // 単価・原価処理 > 雑材率１ on the price of a price-text line: its text
    Paste, // a price-text line an earlier version left in another estimate, copied and pasted
    EarlierFile, // a .zk6 holding such a line, opened
    CurrentFile, // a .zk7 holding such a line, opened
};

struct RoadCase {
    const char *name;
    Road road;
    int taxMode;
};

void PrintTo(const RoadCase &c, std::ostream *os)
{
    *os << c.name << " in tax mode " << c.taxMode;
}

class PriceTextRoadsTest : public LineFixture, public ::testing::WithParamInterface<RoadCase> {
protected:
    void cover(TFrmMis *w, int taxMode)
    {
        setCover(w, "fZSyori", QString::number(taxMode));
        setCover(w, "fZRitsu", 10);
        setCover(w, "fZHasu", 1);
        setCover(w, "fHasu", 1);
        setCover(w, "fKinHa", 1);
    }

    enum class Skirting { None, Priced, Text, Stale };

    // A new estimate summed as the everyday roll-up sums it, shown on level 1's first line: the
    // 巾木 line (none, priced, or as
    // 単価文字 left it before: price and amount 0, its tax-included price and amount kept),
    // then the other line.
    TFrmMis *estimate(int taxMode, Skirting skirting, bool other = true)
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        cover(w, taxMode);
        addLevel(w, 1, 0);
        line(w, 0, 1, "1",
             {{"fMei", QStringLiteral("内装")},
              {"fMSu", QStringLiteral("1")},
              {"fGSu", QStringLiteral("1")},
              {"fTani", QStringLiteral("式")}});
        int row = 0;
        if (skirting != Skirting::None) {
            QVariantMap values {{"fMei", QStringLiteral("巾木")},   {"fMSu", QStringLiteral("2")},
                                {"fGSu", QStringLiteral("2")},      {"fTani", QStringLiteral("m")},
                                {"fMTan", QStringLiteral("299.7")}, {"fSouTan", 329.7},
                                {"fKin", QStringLiteral("599")},    {"fSouKin", 659}};
            if (skirting == Skirting::Text || skirting == Skirting::Stale) {
                values["fGyoKu"] = int(LineKind::PriceText);
                values["fTanStr"] = QStringLiteral("299.7");
                values["fMTan"] = QStringLiteral("0");
                values["fKin"] = QStringLiteral("0");
            }
            if (skirting == Skirting::Text) {
                values["fSouTan"] = 0;
                values["fSouKin"] = 0;
            }
            line(w, 1, ++row, "3004", values);
        }
        if (other)
            line(w, 1, ++row, "3005",
                 {{"fMSu", QStringLiteral("1")},
                  {"fGSu", QStringLiteral("1")},
                  {"fMTan", QStringLiteral("100")},
                  {"fSouTan", 110},
                  {"fKin", QStringLiteral("100")},
                  {"fSouKin", 110},
                  {"fZai", 100},
                  {"fRitsu1", 10}});
        dbm->SumLevel(w->Key(), 1);
        showLines(w, 1);
        w->Document().TblMei.FindKey({w->Key(), 1, 1});
        return w;
    }

    QString saved(TFrmMis *w, const char *name, bool earlier)
    {
        const QString path = files + QString::fromUtf8(name);
        if (earlier)
            zmio::EarlierFormatWriterFor(path)(*FrmDbm, path, w->Key(), w->Context(),
                                               [](const QStringList &) { return true; });
        else
            zmio::SaveEstimateFile(*FrmDbm, path, w->Key(), w->Context().state);
        return path;
    }

    // The file opened as ﾌｧｲﾙ > 開く opens the one chosen.
    static TFrmMis *opened(const QString &path)
    {
        return OpenEstimate(*FrmDbm, path, EstimateOpenMode::Normal);
    }

    double work(const char *table, const QVariantList &key, const char *field) const
    {
        Table t(folders.work, QString::fromLatin1(table));
        t.Open();
        return t.FindKey(key) ? engine::fixedOf(t.FieldByName(field)).toDouble() : -1;
    }

    // The price-text line of level 1, its level's totals and the cover's: its price and
    // amount are 0, tax-included ones too, and only the other line counts.
    void expectTextNotCounted(TFrmMis *w)
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({w->Key(), 1}, {w->Key(), 1});
        int found = 0;
        for (lines.First(); !lines.Eof(); lines.Next()) {
            if (lines.FieldByName("fGyoKu").AsInteger() != int(LineKind::PriceText))
                continue;
            ++found;
            for (const char *field : {"fMTan", "fSouTan", "fKin", "fSouKin", "fTeiKin"})
                EXPECT_EQ(engine::fixedOf(lines.FieldByName(field)), Fixed()) << field;
            EXPECT_EQ(lines.FieldByName("fTanStr").AsString().isEmpty(), false);
        }
        EXPECT_EQ(found, 1);
        for (const auto &[table, key, amount, taxIncluded] :
             {std::tuple {"Z9KBN.DB", QVariantList {w->Key(), 1}, "fTKin", "fTSouKin"},
              std::tuple {"Z9KENMEI.DB", QVariantList {w->Key()}, "fKin", "fSouKin"}}) {
            EXPECT_EQ(work(table, key, amount), 100) << table;
            EXPECT_EQ(work(table, key, taxIncluded), 110) << table;
        }
        EXPECT_EQ(FrmDbm->CheckLevelTotals(w->Key()), -1);
    }

    static void recalculate(TFrmMis *w)
    {
        whenShown<TFrSai1>([](TFrSai1 *dialog) { child<QPushButton>(dialog, "Button1")->click(); });
        ASSERT_TRUE(chooseItem(w, "K11"));
    }
};

TEST_P(PriceTextRoadsTest, TheLineHasTheFiguresOfAPriceOfZeroAndNoTotalCountsThem)
{
    const RoadCase c = GetParam();
    TFrmMis *w = nullptr;
    switch (c.road) {
    case Road::Command: {
        w = estimate(c.taxMode, Skirting::Priced);
        w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
        ASSERT_TRUE(chooseItem(w, "MnTMoji"));
        w->Document().TblMei.Post();
        break;
    }
    case Road::Properties: {
        w = estimate(c.taxMode, Skirting::Stale);
        whenShown<TFrMeiEd1>([](TFrMeiEd1 *dialog) {
            QApplication::setActiveWindow(dialog); // as on the screen, where a click gives focus
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            for (const auto &[box, text] :
                 {std::pair {"DbMTan", "一式"}, std::pair {"DbMSu", "3"}}) {
                auto *edit = child<DBEdit>(dialog, box);
                QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(4, edit->height() / 2));
                edit->selectAll();
                testsupport::typeText(edit, QString::fromUtf8(text));
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            child<QPushButton>(dialog, "Button2")->click();
        });
        ASSERT_TRUE(chooseItem(w, "MnMEdit"));
        w->Document().TblMei.Post();
        break;
    }
    case Road::Calculator: {
        w = estimate(c.taxMode, Skirting::Text);
        w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
        ASSERT_TRUE(chooseItem(w, "MnZai1")); // 10 % of the other line's material 100
        EXPECT_EQ(w->Document().TblMei.FieldByName("fTanStr").AsString(), QStringLiteral("10"));
        w->Document().TblMei.Post();
        break;
    }
    case Road::Paste: {
        TFrmMis *source = estimate(c.taxMode, Skirting::Stale, false);
        ASSERT_TRUE(choosePopUpItem(source, "Copy2"));
        source->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(source));
        w = estimate(c.taxMode, Skirting::None);
        // After the last line.
        whenShown<TFrmPst>([](TFrmPst *prompt) { child<QPushButton>(prompt, "Button1")->click(); });
        ASSERT_TRUE(choosePopUpItem(w, "Paste2"));
        break;
    }
    case Road::EarlierFile:
    case Road::CurrentFile: {
        TFrmMis *source = estimate(c.taxMode, Skirting::Stale);
        const QString path = saved(source, c.road == Road::EarlierFile ? "巾木.zk6" : "巾木.zk7",
                                   c.road == Road::EarlierFile);
        source->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(source));
        dialogs.boxes.clear();
        w = opened(path);
        ASSERT_NE(w, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
        // The figures the file held are said, and the estimate has them to save.
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(
            QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。")));
        for (const char *said :
             {"工事項目 1, 行 1 の税込単価：329.7 → 0", "工事項目 1, 行 1 の税込金額：659 → 0"})
            EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(said)))
                << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(w->Document().IsModified());
        break;
    }
    }
    expectTextNotCounted(w);
    recalculate(w);
    expectTextNotCounted(w);
    w->Document().ForgetChanges();
}

INSTANTIATE_TEST_SUITE_P(
    TaxModes, PriceTextRoadsTest, ::testing::ValuesIn([] {
        std::vector<RoadCase> cases;
        for (const auto &[name, road] :
             {std::pair {"Command", Road::Command}, std::pair {"Properties", Road::Properties},
              std::pair {"Calculator", Road::Calculator}, std::pair {"Paste", Road::Paste},
              std::pair {"EarlierFile", Road::EarlierFile},
              std::pair {"CurrentFile", Road::CurrentFile}}) {
            for (int mode : {1, 2, 3})
                cases.push_back({name, road, mode});
        }
        return cases;
    }()),
    [](const auto &info) {
        return testsupport::caseName(info.param.name, "TaxMode", info.param.taxMode);
    });

// A bill whose price-text line an earlier version left with its tax-included amount: the next
// bill's previous balance takes what the bill asks for, without that amount.
class PriceTextCarryOverTest : public PriceTextRoadsTest { };

TEST_P(PriceTextCarryOverTest, ThePreviousBalanceLeavesThePriceTextOut)
{
    const int taxMode = GetParam().taxMode;
    TFrmMis *bill = estimate(taxMode, Skirting::Stale);
    setCover(bill, "fPHyo", QStringLiteral("2"));
    const QString path = saved(bill, "請求.zk7", false);
    bill->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(bill));
    TFrmMis *w = opened(path);
    ASSERT_NE(w, nullptr);
    whenShown<TFrKuri1>([](TFrKuri1 *dialog) { child<QPushButton>(dialog, "BtOk")->click(); });
    ASSERT_TRUE(chooseItem(w, "MnKuri"));
    ASSERT_EQ(windows().size(), 2);
    TFrmMis *next = windows().last();
    // 100 and its tax of 10, as the bill asked for them; 100 alone where tax is not computed.
    EXPECT_EQ(work("Z9KENMEI.DB", {next->Key()}, "fZenSei"), taxMode == 2 ? 100 : 110);
    for (TFrmMis *window : windows())
        window->Document().ForgetChanges();
}

INSTANTIATE_TEST_SUITE_P(TaxModes, PriceTextCarryOverTest,
                         ::testing::Values(RoadCase {"CarryOver", Road::CurrentFile, 1},
                                           RoadCase {"CarryOver", Road::CurrentFile, 2},
                                           RoadCase {"CarryOver", Road::CurrentFile, 3}),
                         [](const auto &info) {
                             return testsupport::caseName("TaxMode", info.param.taxMode);
                         });

// ---- The item master and the calculators on a price-text line -------------------------------

// Item 1001 holds 単価 4,000, 原価 3,000 and 定価 5,000; a line of it shows the text 「1100」 in
// place of its price, and its name has been changed. Whatever road writes the line into the
// item master, the name goes there and the item keeps its three prices: the line's are the 0
// of its text.
enum class MasterRoad {
    AutoMaster, // ｵｰﾄﾏｽﾀ on, the line posted
    Properties, // 明細ﾌﾟﾛﾊﾟﾃｨ > 品名マスタ更新
    Registration, // 品登録 over the item
};

class PriceTextMasterTest
    : public LineFixture,
      public ::testing::WithParamInterface<std::pair<const char *, MasterRoad>> {
protected:
    QVariant item(const char *field) const
    {
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        return items.FindKey({1001}) ? items.FieldByName(field).Value() : QVariant();
    }

    TFrmMis *textLine()
    {
        dbm->TblDrv.Edit();
        dbm->TblDrv.FieldByName("fHikCD").SetAsInteger(1);
        dbm->TblDrv.Post();
        Table classes(folders.items, QStringLiteral("Z9HIMST.DB"));
        classes.Open();
        if (!classes.FindKey({1})) {
            classes.Append();
            classes.FieldByName("fCD").SetAsInteger(1);
            classes.FieldByName("fHinsyu").SetAsInteger(1);
            classes.Post();
        }
        Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
        items.Open();
        if (items.FindKey({1001})) {
            items.Edit();
        } else {
            items.Append();
            items.FieldByName("fCD").SetAsInteger(1001);
        }
        items.FieldByName("fMei").SetAsString(QStringLiteral("幅木"));
        items.FieldByName("fTani").SetAsString(QStringLiteral("m"));
        items.FieldByName("fTanka").SetAsFloat(4000);
        items.FieldByName("fGenka").SetAsFloat(3000);
        items.FieldByName("fTeika").SetAsFloat(5000);
        engine::zeroNullNumbers(items);
        items.Post();

        TFrmMis *w = NewEstimate(*FrmDbm);
        line(w, 0, 1, "1001",
             {{"fHikCD", 1},
              {"fGyoKu", int(LineKind::PriceText)},
              {"fMei", QStringLiteral("幅木")},
              {"fTani", QStringLiteral("m")},
              {"fMSu", QStringLiteral("2")},
              {"fGSu", QStringLiteral("2")},
              {"fTanStr", QStringLiteral("1100")},
              {"fMTan", QStringLiteral("0")},
              {"fMGen", QStringLiteral("0")},
              {"fTeiTan", 0},
              {"fMasTan", 4000},
              {"fMasGen", 3000}});
        showLines(w, 0);
        w->Document().TblMei.FindKey({w->Key(), 0, 1});
        return w;
    }
};

TEST_P(PriceTextMasterTest, TheItemKeepsItsPrices)
{
    TFrmMis *w = textLine();
    Table &line = w->Document().TblMei;
    switch (GetParam().second) {
    case MasterRoad::AutoMaster:
        // As the main window's button ｵｰﾄﾏｽﾀ sets it (this test's main window has no work).
        w->Item("MnAuto")->setChecked(true);
        line.Edit();
        line.FieldByName("fMei").SetAsString(QStringLiteral("ソフト幅木"));
        line.Post();
        break;
    case MasterRoad::Properties: {
        line.Edit();
        line.FieldByName("fMei").SetAsString(QStringLiteral("ソフト幅木"));
        TFrMeiEd1 dialog(w, w);
        dialogs.boxAnswers = {ui::Answer::Yes};
        child<QPushButton>(&dialog, "BtHinAdd")->click();
        line.Cancel();
        break;
    }
    case MasterRoad::Registration:
        line.Edit();
        line.FieldByName("fMei").SetAsString(QStringLiteral("ソフト幅木"));
        line.Post();
        dialogs.boxAnswers = {ui::Answer::Ok}; // over the item
        whenShown<TFrmHen1>([this](TFrmHen1 *dialog) {
            dialog->ui->eHinCD->setText(QStringLiteral("1001"));
            dialog->ui->Button1->click();
            EXPECT_FALSE(dialog->isVisible()) << dialogs.boxTexts().join(u'|').toStdString();
            if (dialog->isVisible())
                dialog->reject();
        });
        ASSERT_TRUE(chooseItem(w, "MnTou"));
        break;
    }
    EXPECT_EQ(item("fMei").toString(), QStringLiteral("ソフト幅木"));
    EXPECT_EQ(item("fTanka").toDouble(), 4000);
    EXPECT_EQ(item("fGenka").toDouble(), 3000);
    EXPECT_EQ(item("fTeika").toDouble(), 5000);
    w->Document().ForgetChanges();
}

INSTANTIATE_TEST_SUITE_P(Roads, PriceTextMasterTest,
                         ::testing::Values(std::pair {"AutoMaster", MasterRoad::AutoMaster},
                                           std::pair {"Properties", MasterRoad::Properties},
                                           std::pair {"Registration", MasterRoad::Registration}),
                         [](const auto &info) { return std::string(info.param.first); });

// 単価×％ on a price-text line starts from its text, as the price column shows it, and the result
// becomes its text: 「1100」 × 110 % is 「1210」; a text that is no number is refused by the
// calculator and stays.
TEST_F(PriceTextMasterTest, PriceTimesPercentStartsFromTheText)
{
    TFrmMis *w = textLine();
    w->LineGrid()->SetSelectedField(QStringLiteral("fMTan"));
    for (const auto &[text, shown, result] :
         {std::tuple {"1100", "1100", "1210"}, std::tuple {"別途", "別途", "別途"}}) {
        SCOPED_TRACE(text);
        Table &line = w->Document().TblMei;
        line.Edit();
        line.FieldByName("fTanStr").SetAsString(QString::fromUtf8(text));
        line.Post();
        dialogs.boxes.clear();
        whenShown<TFrmKei3>([shown](TFrmKei3 *calc) {
            EXPECT_EQ(calc->ui->Edit1->text(), QString::fromUtf8(shown));
            calc->ui->Edit2->setText(QStringLiteral("110"));
            calc->ui->Button1->click();
            if (calc->isVisible())
                calc->reject();
        });
        ASSERT_TRUE(chooseItem(w, "MnTanP"));
        EXPECT_EQ(line.FieldByName("fTanStr").AsString(), QString::fromUtf8(result));
        if (line.State() != DataSetState::Browse)
            line.Post();
    }
    w->Document().ForgetChanges();
}

} // namespace
