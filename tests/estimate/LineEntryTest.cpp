#include "EstimateFixture.h"
#include "support/GridTyping.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/ZMTbl.h"
#include "core/controls/SelKake.h"
#include "core/controls/ZMGrid.h"
#include "core/myLib50.h"
#include "files/EstimateReaders.h"
#include "masters/ui/ZM50Gid.h"
#include "masters/ui/ZM50Gid2.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/ui/DbCtrlGrid.h"
#include "platform/ui/DbGrid.h"
#include "tools/ui/SetSu.h"
#include "tools/ui/ZMHani1.h"

#include "ui_SelKake.h"
#include "ui_SetSu.h"
#include "ui_ZMHani1.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <map>
#include <memory>
#include <vector>

namespace {

// Counts the paint events of a widget and the region they painted.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
            region += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
    int count = 0;
    QRegion region;
};

// Lines typed into the estimate window's grid as the user types them: keys to the grid,
// text into the cell editor, Tab to leave the cell.
class LineEntryTest : public EstimateFixture {
protected:
    void SetUp() override
    {
        EstimateFixture::SetUp();
        EstimateDocument::Seam.backupDelayMs = 0;
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", 12}, {"fHinsyu", 100}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 12001},
                {"fMei", QStringLiteral("塩ビ管")},
                {"fTani", QStringLiteral("ｍ")},
                {"fTanka", 1000},
                {"fGenka", 700},
                {"fTeika", 1200},
                {"fHinban", QStringLiteral("12A")}});
        addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
               {{"fCD", 12002},
                {"fMei", QStringLiteral("継手")},
                {"fTani", QStringLiteral("個")},
                {"fTanka", 250},
                {"fHinban", QStringLiteral("12B-1")}});
        main->show();
        window = NewEstimate(*FrmDbm);
        window->ui->PgcMis->setCurrentWidget(window->ui->Tbs2);
        window->ShowLevel(0);
        grid = window->ui->DBGrd1;
        grid->setFocus();
        QApplication::processEvents();
    }

    void TearDown() override
    {
        TFrSelKake::ModalHook = nullptr;
        TFrmHani1::ModalHook = nullptr;
        EstimateFixture::TearDown();
    }

    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target
            = grid->InplaceEditor() ? static_cast<QWidget *>(grid->InplaceEditor()) : grid;
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QApplication::processEvents();
    }

    // Types the text into the cell of the field and leaves the cell with Tab.
    void type(const char *field, const QString &text)
    {
        testsupport::typeIntoCell(grid, field, text);
    }

    // Types the text over the cell of the field as a user does, the editor left open.
    void typeWithoutLeaving(const char *field, const QString &text)
    {
        grid->setFocus();
        if (!window->LineChanging())
            press(Qt::Key_Return); // the grid leaves choosing lines for editing the current one
        grid->SetSelectedField(QString::fromLatin1(field));
        if (QLineEdit *open = grid->InplaceEditor()) {
            open->selectAll();
            QTest::keyClicks(open, text);
        } else {
            QTest::keyClicks(grid, text.left(1));
            ASSERT_NE(grid->InplaceEditor(), nullptr) << field;
            QTest::keyClicks(grid->InplaceEditor(), text.mid(1));
        }
        ASSERT_EQ(grid->InplaceEditor()->text(), text);
    }

    // A new line at the end of the shown level, in the code column.
    void newLine()
    {
        grid->setFocus();
        if (window->Document().TblMei.IsEmpty()) {
            press(Qt::Key_Return);
        } else {
            window->Document().TblMei.Last();
            press(Qt::Key_Down);
        }
        ASSERT_TRUE(window->LineChanging());
    }

    // Posts the line with Down, as the user goes on to the next one; the new line is dropped.
    void post()
    {
        press(Qt::Key_Down);
        if (window->Document().TblMei.State() == DataSetState::Insert
            && !window->Document().TblMei.Modified())
            press(Qt::Key_Escape);
    }

    // An item line typed and posted.
    void postItem(const char *code, const char *quantity, const char *price = nullptr)
    {
        newLine();
        windowAccess(window).SetCodeEntryMode(1);
        type("fHinCD", QString::fromLatin1(code));
        type("fMSu", QString::fromLatin1(quantity));
        if (price)
            type("fMTan", QString::fromLatin1(price));
        post();
    }

    // Tax entered as lines, at 10 %, and two item lines of 1,000 and 2,000.
    void postTwoItemsUnderTax()
    {
        setCover(window, "fZSyori", QStringLiteral("2"));
        setCover(window, "fZRitsu", 10);
        windowAccess(window).SetCodeEntryMode(1);
        for (const char *price : {"1000", "2000"})
            postItem("12002", "1", price);
    }

    QString value(const char *field)
    {
        return window->Document().TblMei.FieldByName(field).AsString();
    }

    // The stored lines of the top level in order: "row:value of the field".
    QStringList storedRows(const char *field) const
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({window->Key(), 0}, {window->Key(), 0});
        QStringList rows;
        for (lines.First(); !lines.Eof(); lines.Next())
            rows << QStringLiteral("%1:%2")
                        .arg(lines.FieldByName("fGyoNo").AsInteger())
                        .arg(lines.FieldByName(field).AsString());
        return rows;
    }
    QString cover(const char *field)
    {
        return window->Document().TblKen.FieldByName(field).AsString();
    }

    // Items of a class of the item master in use, and the members of the sets among them in
    // their order.
    struct Item {
        int code;
        const char *name, *unit;
        int price, cost;
        bool set;
    };
    struct SetMember {
        int set, member;
        double perSet;
    };
    void addItems(int itemClass, std::initializer_list<Item> items,
                  std::initializer_list<SetMember> members)
    {
        addRow(folders.items, QStringLiteral("Z9HIMST.DB"), {{"fCD", itemClass}, {"fHinsyu", 100}});
        for (const Item &item : items)
            addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
                   {{"fCD", item.code},
                    {"fMei", QString::fromUtf8(item.name)},
                    {"fTani", QString::fromUtf8(item.unit)},
                    {"fTanka", item.price},
                    {"fGenka", item.cost},
                    {"fSetFlg", item.set ? QStringLiteral("1") : QStringLiteral("0")}});
        std::map<int, int> rows;
        for (const SetMember &m : members)
            addRow(folders.items, QStringLiteral("Z9HINSET.DB"),
                   {{"fCD", m.set},
                    {"fGyo", ++rows[m.set]},
                    {"fHinCD", m.member},
                    {"fBai", m.perSet},
                    {"fKu1", 0}});
    }

    TFrmMis *window = nullptr;
    TZMGrid *grid = nullptr;
};

// ---- Codes ---------------------------------------------------------------------------------

struct TypedCodeCase {
    int mode; // CodeEntryMode before typing
    const char *text;
    const char *box; // the refusal, "" when the code is taken
    bool pending; // the refusal keeps the line from being posted
    const char *stored; // the code after the entry
};

TEST_F(LineEntryTest, CodesAreCheckedAsTheyAreTyped)
{
    const TypedCodeCase cases[] = {
        {1, "123456", "\r\n5桁以内で入力してください", true, ""},
        {0, "1000", "\r\n項目番号は 1～999 の範囲で入力してください", true, ""},
        {1, "91", "\r\n品種分類は1～90の範囲で入力してください", true, ""},
        {1, "0", "\r\n品名ｺｰﾄﾞ又は品種分類を入力してください", true, ""},
        {1, "91005", "\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください", true, ""},
        {1, "91002", "\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。",
         true, ""},
        {1, "91004", "\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。", true, ""},
        {1, "13001", "このコードが属する分類 '13' がありません。分類 '13' を先に登録してください",
         false, ""},
        {1, "55", "", false, ""}, // a class number: the guide shows the class, nothing stored
        {1, "12009", "", false, "12009"}, // the class exists, the item does not
        {0, "12001", "", false, "12001"}, // above 1000 in level mode: an item code
        {1, "12a", "", false, "12001"}, // the one part number that equals the text
    };
    setCover(window, "fZSyori", QStringLiteral("1"));
    for (const TypedCodeCase &c : cases) {
        SCOPED_TRACE(c.text);
        newLine();
        windowAccess(window).SetCodeEntryMode(quint8(c.mode));
        dialogs.boxes.clear();
        type("fHinCD", QString::fromUtf8(c.text));
        if (*c.box) {
            ASSERT_EQ(dialogs.boxes.size(), 1);
            EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.box));
        } else {
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        }
        EXPECT_EQ(window->PendingErrorColumn() != 999, c.pending);
        EXPECT_EQ(value("fHinCD"), QString::fromUtf8(c.stored));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        ASSERT_FALSE(window->LineChanging());
        ASSERT_EQ(window->PendingErrorColumn(), 999);
    }
}

TEST_F(LineEntryTest, AnItemIsCompletedFromTheMasterByTheCoverPriceBasis)
{
    setCover(window, "fTanKu", QStringLiteral("2"));
    setCover(window, "fTRitsu", 120);
    setCover(window, "fZRitsu", 10);
    newLine();
    type("fHinCD", QStringLiteral("12001"));
    EXPECT_EQ(value("fMei"), QStringLiteral("塩ビ管"));
    EXPECT_EQ(value("fTani"), QStringLiteral("ｍ"));
    EXPECT_EQ(engine::textNum(value("fMTan")), Fixed::fromInt(840)); // cost × 120 %
    EXPECT_EQ(window->Document().TblMei.FieldByName("fMasTan").AsFloat(), 1000); // never rated
    EXPECT_EQ(window->Document().TblMei.FieldByName("fSouTan").AsFloat(), 924);
    EXPECT_EQ(window->Document().TblMei.FieldByName("fHinsyu").AsInteger(), 100); // the class kind
    EXPECT_EQ(value("fHinban"), QStringLiteral("12A"));
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 2);
}

// ---- Quantities and prices -----------------------------------------------------------------

struct NumberCase {
    const char *field;
    const char *before; // "" for an empty cell
    const char *typed;
    const char *stored; // nullptr: refused with box
    const char *box;
};

TEST_F(LineEntryTest, QuantitiesAndPricesKeepTheirLimits)
{
    const NumberCase cases[] = {
        {"fMSu", "", "999999.999", "999999.999", ""},
        {"fMSu", "", "1000000", nullptr,
         "項目 '見積数' は6桁以内（少数点以下最大3桁）で入力してください"},
        {"fMSu", "", "1.2345", "1.235", ""},
        {"fMSu", "12", "-5", "7", ""},
        {"fMSu", "", "-5", "-5", ""},
        {"fMSu", "", "2*(", nullptr, "見積数入力の誤り"},
        {"fMTan", "", "123.45", "123.5", ""},
        {"fMTan", "", "10000000000", nullptr,
         "項目 '単　価' は10桁以内（少数点以下最大1桁）で入力してください"},
    };
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        window->Document().TblMei.FieldByName(c.field).SetAsString(QString::fromUtf8(c.before));
        dialogs.boxes.clear();
        type(c.field, QString::fromUtf8(c.typed));
        if (c.stored) {
            EXPECT_TRUE(dialogs.boxes.isEmpty());
            EXPECT_EQ(engine::textNum(value(c.field)), Fixed::parse(c.stored));
        } else {
            ASSERT_EQ(dialogs.boxes.size(), 1);
            EXPECT_EQ(dialogs.boxes[0].text, QString::fromUtf8(c.box));
            EXPECT_NE(window->PendingErrorColumn(), 999);
            EXPECT_EQ(value(c.field), QString::fromUtf8(c.before));
            press(Qt::Key_Escape); // back to the field's text
            windowAccess(window).SetPendingErrorColumn(999);
        }
    }
}

// An item whose master figure no line holds (an older master's quantity of 1,234,567 or price
// of 99,999,999,999,999, or a price the cover's 単価率 of 500 % takes beyond the line's) is
// refused as its code is typed, naming the field and the item; nothing of the item reaches the
// line. A master figure that fits is taken at the cover's rate.
TEST_F(LineEntryTest, AMasterQuantityBeyondTheLineIsRefusedNamingFieldAndItem)
{
    dbdomain::install({}); // an older master holds what the item master refuses now
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12003}, {"fMei", QStringLiteral("大口")}, {"fHinSu1", 1234567.0}});
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12004}, {"fMei", QStringLiteral("高額")}, {"fTanka", 99999999999999.0}});
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12005}, {"fMei", QStringLiteral("率")}, {"fTanka", 2000000000.0}});
    installFieldRules();
    setCover(window, "fTRitsu", 500);
    const struct {
        const char *code, *refused; // "": taken
        const char *price;
    } cases[] = {
        {"12003", "品ｺｰﾄﾞ 12003 : 項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます",
         ""},
        {"12004",
         "品ｺｰﾄﾞ 12004 : 項目 '単　価' は -9999999999.9 から 9999999999.9 の範囲が許されます", ""},
        {"12005",
         "品ｺｰﾄﾞ 12005 : 項目 '単　価' は -9999999999.9 から 9999999999.9 の範囲が許されます", ""},
        {"12002", "", "1250"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        newLine();
        windowAccess(window).SetCodeEntryMode(1);
        dialogs.boxes.clear();
        type("fHinCD", QString::fromLatin1(c.code));
        if (*c.refused) {
            ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
            EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.refused)))
                << dialogs.boxes[0].text.toStdString();
            EXPECT_EQ(value("fMei"), QString());
        } else {
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
            EXPECT_EQ(value("fMei"), QStringLiteral("継手"));
        }
        EXPECT_EQ(value("fMSu"), QString());
        EXPECT_EQ(value("fMTan"), QString::fromLatin1(c.price));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        ASSERT_FALSE(window->LineChanging());
    }
}

// An item's figures reach the line as its fields keep them: a cost of 123,456,789.1234 (the
// item master keeps four decimals) as the 13 characters of the line's cost hold it,
// 123456789.123, and a quantity of 1.2345 to the settings' three decimals, 1.235.
TEST_F(LineEntryTest, AMastersFiguresAreBroughtToWhatTheLineKeeps)
{
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12007},
            {"fMei", QStringLiteral("大口")},
            {"fTanka", 1000.0},
            {"fGenka", 123456789.1234},
            {"fHinSu1", 1.2345}});
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    dialogs.boxes.clear();
    type("fHinCD", QStringLiteral("12007"));
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(value("fMei"), QStringLiteral("大口"));
    EXPECT_EQ(value("fMGen"), QStringLiteral("123456789.123"));
    EXPECT_EQ(value("fMSu"), QStringLiteral("1.235"));
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    ASSERT_FALSE(window->LineChanging());
}

// A kind whose rate no line holds (an older kind master's 率1 of 5000) is refused as the kind is
// typed into a line, and as an item of that kind is typed, naming the field and the kind; the
// line keeps what it held.
TEST_F(LineEntryTest, AKindsRateBeyondTheLineIsRefusedNamingFieldAndKind)
{
    dbdomain::install({}); // an older kind master holds what a line refuses
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 150}, {"fMei", QStringLiteral("旧品種")}, {"fRi1", 5000}});
    addRow(folders.items, QStringLiteral("Z9HINMEI.DB"),
           {{"fCD", 12006}, {"fMei", QStringLiteral("旧")}, {"fHinsyu", 150}});
    installFieldRules();
    const QString refused
        = QStringLiteral("品種ｺｰﾄﾞ 150 : 項目 '率1' は -999 から 999 の範囲が許されます");
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    const QString kind = value("fHinsyu");
    dialogs.boxes.clear();
    type("fHinsyu", QStringLiteral("150"));
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(refused)) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(value("fHinsyu"), kind);
    EXPECT_EQ(value("fRitsu1"), QStringLiteral("0"));
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);

    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    dialogs.boxes.clear();
    type("fHinCD", QStringLiteral("12006"));
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(refused)) << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(value("fMei"), QString());
    EXPECT_EQ(value("fRitsu1"), QString());
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    ASSERT_FALSE(window->LineChanging());
}

// A character outside Shift-JIS (an en dash, an emoji), typed or pasted into a text cell, is
// refused naming the column; the cell keeps what it held.
TEST_F(LineEntryTest, CharactersOutsideShiftJisAreRefusedTypedOrPasted)
{
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    const struct {
        const char *field, *text;
        bool pasted;
        const char *said;
    } cases[] = {
        {"fMei", "内装工事–A", false, "項目 '名　　称' : '内装工事–A' の '–' は使えない文字です。"},
        {"fMei", "内装工事–A", true, "項目 '名　　称' : '内装工事–A' の '–' は使えない文字です。"},
        {"fBikou", "済😀", true, "項目 '備　　考' : '済😀' の '😀' は使えない文字です。"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.pasted ? " pasted" : " typed"));
        const QString before = value(c.field);
        dialogs.boxes.clear();
        if (c.pasted)
            testsupport::pasteIntoCell(grid, c.field, QString::fromUtf8(c.text));
        else
            type(c.field, QString::fromUtf8(c.text));
        ASSERT_EQ(dialogs.boxes.size(), 1) << value(c.field).toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.said)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(value(c.field), before);
        press(Qt::Key_Escape); // back to the field's text
    }
}

// A paste wider than its cell (a name of 50 full-width characters into the name's 80 bytes,
// 「平方米」 into the unit's 4) is refused whole naming the column: the cell keeps what it held,
// nothing is cut and nothing stored. Typed, the same text stops at the width with a beep.
TEST_F(LineEntryTest, APasteWiderThanItsCellIsRefusedWholeNamingTheColumn)
{
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    const QString fifty(50, QChar(u'鉄'));
    const struct {
        const char *field;
        QString text;
        QString said;
    } cases[] = {
        {"fMei", fifty,
         QStringLiteral("\r\n項目 '名　　称' : '") + fifty
             + QStringLiteral("' は 80 バイトを超えます（全角 40 文字まで）。")},
        {"fTani", QStringLiteral("平方米"),
         QStringLiteral("\r\n項目 '単位' : '平方米' は 4 バイトを超えます（全角 2 文字まで）。")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        const QString before = value(c.field);
        dialogs.boxes.clear();
        testsupport::pasteIntoCell(grid, c.field, c.text);
        ASSERT_EQ(dialogs.boxes.size(), 1) << value(c.field).toStdString();
        EXPECT_EQ(dialogs.boxes[0].text, c.said);
        EXPECT_EQ(value(c.field), before);
        ASSERT_TRUE(window->LineChanging());
    }
    // Typed, the name stops at its 40 full-width characters.
    dialogs.beeps.clear();
    type("fMei", fifty);
    EXPECT_EQ(value("fMei"), QString(40, QChar(u'鉄')));
    EXPECT_FALSE(dialogs.beeps.isEmpty());
    press(Qt::Key_Escape);
}

// The line grid closes the input method on every column but the names and remarks, for good on
// the code and the numbers: what the input method composes and commits on a number or code
// cell, its editor open or not yet, arrives as the keys it was typed with, so 「１２。５」 is
// 12.5. A closed text cell (the unit) reads keys alone as keys and keeps a word.
TEST_F(LineEntryTest, TheInputMethodGivesNumberAndCodeCellsPlainKeys)
{
    const DBGridColumns &columns = grid->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const QString name = columns[i].FieldName();
        const bool hiragana = name == u"fMei" || name == u"fBikou" || name == u"fHatMei"
            || name.startsWith(u"fKaMei");
        const bool number = name == u"fHinCD" || name == u"fMSu" || name == u"fGSu"
            || name == u"fMTan" || name == u"fMGen" || name == u"fKin" || name == u"fTeiTan";
        EXPECT_EQ(columns[i].ImeMode(),
                  hiragana     ? ImeMode::Hiragana
                      : number ? ImeMode::Disabled
                               : ImeMode::Closed)
            << name.toStdString();
    }
    struct Commit {
        const char *field;
        const char *committed;
        const char *stored;
    };
    const Commit commits[] = {{"fHinCD", "１２００２", "12002"},
                              {"fMSu", "１２。５", "12.5"},
                              {"fMTan", "３００", "300"},
                              {"fTani", "ｍ２", "m2"},
                              {"fTani", "本", "本"}};
    newLine();
    for (const Commit &c : commits) {
        SCOPED_TRACE(c.field);
        dialogs.boxes.clear();
        grid->SetSelectedField(QString::fromLatin1(c.field));
        if (grid->InplaceEditor())
            grid->InplaceEditor()->selectAll();
        QWidget *target = QApplication::focusWidget();
        ASSERT_TRUE(target);
        const QString text = QString::fromUtf8(c.committed);
        QInputMethodEvent composing(text, {});
        QApplication::sendEvent(target, &composing);
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(QApplication::focusWidget(), &commit);
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClick(grid->InplaceEditor(), Qt::Key_Tab);
        QApplication::processEvents();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(value(c.field), QString::fromUtf8(c.stored));
    }
}

TEST_F(LineEntryTest, ATaxIncludedPriceGivesTheUnitPrice)
{
    setCover(window, "fZRitsu", 8);
    TanSyo = 0;
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    window->Document().TblMei.FieldByName("fSouTan").SetText(QStringLiteral("1080"));
    EXPECT_EQ(engine::textNum(value("fMTan")), Fixed::fromInt(1000));
    TanSyo = 1;
}

TEST_F(LineEntryTest, APercentUnitDividesTheAmountByAHundred)
{
    setCover(window, "fTaniPer", 1);
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    type("fTani", QStringLiteral("％"));
    type("fMSu", QStringLiteral("5"));
    type("fMTan", QStringLiteral("12345"));
    EXPECT_EQ(engine::textNum(value("fKin")), Fixed::fromInt(617));
}

TEST_F(LineEntryTest, ARefusedEntryKeepsTheLineFromBeingPosted)
{
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    type("fMSu", QStringLiteral("1000000"));
    ASSERT_NE(window->PendingErrorColumn(), 999);
    press(Qt::Key_Down);
    EXPECT_TRUE(window->LineChanging());
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", window->Key()), 0);
}

// ---- Posting -------------------------------------------------------------------------------

TEST_F(LineEntryTest, PostedLinesAreNumberedAndRolledUpToTheCover)
{
    const struct {
        const char *code, *quantity, *price;
    } typed[] = {{"12001", "3", "1000"}, {"12002", "4", "250"}, {"12001", "2.5", "120.5"}};
    for (const auto &t : typed)
        postItem(t.code, t.quantity, t.price);
    ASSERT_FALSE(window->LineChanging());
    window->Document().TblMei.First();
    for (int row = 1; row <= 3; ++row, window->Document().TblMei.Next())
        EXPECT_EQ(window->Document().TblMei.FieldByName("fGyoNo").AsInteger(), row);
    window->Document().TblKen.Refresh();
    EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")),
              Fixed::fromInt(3000 + 1000 + 301));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("3"));
}

// 上書き保存 and 名前を付けて保存 while a figure is still being typed into a cell save it: the text
// goes into its line, the totals follow, and what is saved is what the screen shows. A figure
// the line refuses stops the save with its box, the editor kept.
TEST_F(LineEntryTest, TextStillInACellIsSavedWithTheLine)
{
    postItem("12001", "3", "1000");
    const QString path = files + QStringLiteral("typed.zk7");
    ASSERT_EQ(saveAs(window, path), TFrmMis::SaveResult::Saved);
    for (const char *command : {"Save1", "SaveAs1"}) {
        SCOPED_TRACE(command);
        const QString quantity = QString::fromLatin1(command[4] == 'A' ? "7" : "5");
        window->Document().TblMei.First();
        typeWithoutLeaving("fMSu", quantity);
        if (command[4] == 'A') {
            dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
            dialogs.boxAnswers = {ui::Answer::Yes}; // the same file replaced
        }
        window->Item(command)->trigger();
        EXPECT_EQ(dialogs.boxes.size(), command[4] == 'A' ? 1 : 0)
            << dialogs.boxTexts().join(u'|').toStdString();
        dialogs.boxes.clear();
        EXPECT_FALSE(window->Document().IsModified());
        EXPECT_EQ(storedRows("fMSu"), QStringList {QStringLiteral("1:") + quantity});
        window->Document().TblKen.Refresh();
        EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")),
                  Fixed::fromInt(quantity.toInt() * 1000));
    }

    // A figure the line cannot take: the box, nothing saved, the editor still holding it.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    window->Document().TblMei.First();
    typeWithoutLeaving("fMSu", QStringLiteral("99999999999"));
    window->Item("Save1")->trigger();
    EXPECT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_NE(grid->InplaceEditor(), nullptr);
    EXPECT_EQ(grid->InplaceEditor()->text(), QStringLiteral("99999999999"));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(window->Document().IsModified());
}

// While a line is typed the status bar promises [登録：↑↓]: ↓ or ↑ pressed straight after a
// code, still in its cell, posts the line, the first of an empty level as a later one; the
// Esc that follows ↓ drops only the new empty line it began.
TEST_F(LineEntryTest, UpOrDownRightAfterTheCodePostsTheLine)
{
    const auto typeCode = [this](const char *code) {
        newLine();
        windowAccess(window).SetCodeEntryMode(1);
        grid->SetSelectedField(QStringLiteral("fHinCD"));
        if (!grid->InplaceEditor())
            grid->edit(grid->currentIndex());
        ASSERT_NE(grid->InplaceEditor(), nullptr);
        QTest::keyClicks(grid->InplaceEditor(), QString::fromLatin1(code));
    };
    const struct {
        const char *code;
        int key;
    } typed[] = {{"12002", Qt::Key_Up},
                 {"12001", Qt::Key_Down},
                 {"12002", Qt::Key_Down},
                 {"12001", Qt::Key_Up}};
    int posted = 0;
    for (const auto &t : typed) {
        typeCode(t.code);
        press(t.key);
        ++posted;
        EXPECT_EQ(rowsOf("Z9MEISAI.DB", window->Key()), posted) << t.code << ' ' << t.key;
        if (window->Document().TblMei.State() == DataSetState::Insert) {
            EXPECT_FALSE(window->Document().TblMei.Modified());
            press(Qt::Key_Escape);
        }
        EXPECT_EQ(rowsOf("Z9MEISAI.DB", window->Key()), posted);
    }
    window->Document().TblMei.Last();
    EXPECT_EQ(value("fHinCD"), QStringLiteral("12001"));
    EXPECT_EQ(value("fMei"), QStringLiteral("塩ビ管"));
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("4"));
}

TEST_F(LineEntryTest, ANewLevelRowCreatesItsLevelAndTheWindowEntersIt)
{
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fKouRen").SetAsString(QStringLiteral("1"));
    dbm->TblDrv.Post();
    window->FillTree();
    newLine();
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 0); // the top level starts with level numbers
    type("fHinCD", QStringLiteral("5"));
    type("fMei", QStringLiteral("仮設工事"));
    EXPECT_EQ(value("fTani"), QStringLiteral("式"));
    post();
    EXPECT_EQ(window->ui->LKouNo->text(), QStringLiteral("5"));
    ASSERT_TRUE(window->Document().TblKbn.FindKey({window->Key(), 5}));
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fFLG").AsInteger(), 1);
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fOKouNo").AsInteger(), 0);
    ASSERT_EQ(window->Document().TblMei.RecordCount(), 1);
    window->Document().TblMei.First();
    EXPECT_EQ(value("fHinCD"), QStringLiteral("91000"));
    EXPECT_EQ(value("fMei"), QStringLiteral("仮設工事"));
    EXPECT_EQ(windowAccess(window).NextInsertLine(), 2);

    // An item in the new level carries its amount up through the level row to the cover.
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    type("fMSu", QStringLiteral("2"));
    post();
    window->Document().TblKen.Refresh();
    EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")), Fixed::fromInt(500));

    // Changing the level row's code detaches level 5 and attaches level 7.
    window->MnUeKaiClick();
    ASSERT_EQ(window->ui->LKouNo->text(), QStringLiteral("0"));
    ASSERT_EQ(value("fHinCD"), QStringLiteral("5"));
    press(Qt::Key_Return);
    type("fHinCD", QStringLiteral("7"));
    post();
    ASSERT_TRUE(window->Document().TblKbn.FindKey({window->Key(), 5}));
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fFLG").AsInteger(), 0);
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fOKouNo").AsInteger(), 1000);
    ASSERT_TRUE(window->Document().TblKbn.FindKey({window->Key(), 7}));
    EXPECT_EQ(window->Document().TblKbn.FieldByName("fFLG").AsInteger(), 1);
}

// A level whose level row and level record are gone while it is shown (an undo may take them
// away) takes no typed line: it would be stored where nothing counts it or leads to it.
TEST_F(LineEntryTest, ALevelThatIsGoneTakesNoLine)
{
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fKouRen").SetAsString(QStringLiteral("2")); // no name line
    dbm->TblDrv.Post();
    window->FillTree();
    newLine();
    type("fHinCD", QStringLiteral("5"));
    type("fMei", QStringLiteral("仮設工事"));
    post();
    ASSERT_EQ(window->ShownLevel(), 5);
    dbm->DeleteLine(window->Key(), 0, 1);

    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    dialogs.boxes.clear();
    press(Qt::Key_Up);
    EXPECT_EQ(
        dialogs.boxTexts(),
        QStringList {QStringLiteral("\r\nこの工事項目は削除されています。明細を登録できません。")});
    EXPECT_EQ(rowsOf("Z9MEISAI.DB", window->Key()), 0);
}

TEST_F(LineEntryTest, SubtotalAndTaxLinesCoverTheRowsAboveThem)
{
    postTwoItemsUnderTax();
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("91001"));
    EXPECT_EQ(value("fGSu"), QStringLiteral("2"));
    post();
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("91002"));
    post();
    window->Document().TblMei.Last();
    EXPECT_EQ(value("fMei"), QStringLiteral("消 費 税"));
    EXPECT_EQ(engine::textNum(value("fKin")), Fixed::fromInt(300));
    EXPECT_EQ(window->Document().TblMei.FieldByName("fMSu").DisplayText(),
              QStringLiteral("1～3行"));
    window->Document().TblKen.Refresh();
    EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")), Fixed::fromInt(3300));
}

// A changed line posted reaches the subtotal and the tax line below it, which the roll-up
// writes: the grid paints their amounts again, though it compares only the rows written, and
// not the line the post left alone.
TEST_F(LineEntryTest, APostedLineRepaintsTheSumLinesItChanged)
{
    postTwoItemsUnderTax();
    for (const char *code : {"91001", "91002"}) {
        newLine();
        windowAccess(window).SetCodeEntryMode(1);
        type("fHinCD", QString::fromLatin1(code));
        post();
    }
    auto *model = grid->gridModel();
    const int kin = grid->Columns().IndexOf(QStringLiteral("fKin"));
    ASSERT_GE(kin, 0);
    auto amount = [&](int row) { return model->index(row, kin).data().toString().remove(u','); };
    ASSERT_EQ(amount(2), QStringLiteral("3000"));
    ASSERT_EQ(amount(3), QStringLiteral("300"));

    window->Document().TblMei.First();
    grid->setFocus();
    window->Document().TblMei.Edit();
    window->Document().TblMei.FieldByName("fMSu").SetText(QStringLiteral("3"));
    QApplication::processEvents();
    PaintCounter paints(grid->viewport());
    window->Document().TblMei.Post();
    QApplication::processEvents();
    EXPECT_EQ(amount(0), QStringLiteral("3000"));
    EXPECT_EQ(amount(2), QStringLiteral("5000"));
    EXPECT_EQ(amount(3), QStringLiteral("500"));
    for (int row : {2, 3})
        EXPECT_TRUE(paints.region.contains(grid->visualRect(model->index(row, kin)))) << row;
    EXPECT_FALSE(paints.region.intersects(grid->visualRect(model->index(1, kin))));
}

// A subtotal whose range begins at a row without a line (0 to 10 over a level whose lines
// begin at row 1) sums the lines in its range: the full recalculation and the entry of a line
// below it give one figure.
TEST_F(LineEntryTest, ASubtotalFromARowWithoutALineGivesOneFigureOnBothRoads)
{
    addLevel(window, 1, 0);
    addLine(window, 0, 1,
            {{"fHinCD", QStringLiteral("1")},
             {"fGyoKu", 0},
             {"fMei", QStringLiteral("設備工事")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("1")}});
    addLine(window, 0, 2,
            {{"fHinCD", QStringLiteral("91001")},
             {"fGyoKu", 5},
             {"fMSu", QStringLiteral("0")},
             {"fGSu", QStringLiteral("10")}});
    addLine(window, 1, 1,
            {{"fHinCD", QStringLiteral("12002")},
             {"fGyoKu", 0},
             {"fHinsyu", 100},
             {"fMSu", QStringLiteral("2")},
             {"fGSu", QStringLiteral("2")},
             {"fMTan", QStringLiteral("250")}});
    const auto subtotal = [&] {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        return lines.FindKey({window->Key(), 0, 2})
            ? engine::textNum(lines.FieldByName("fKin").AsString())
            : Fixed::fromInt(-1);
    };
    window->Recalculate();
    EXPECT_EQ(subtotal(), Fixed::fromInt(500));

    window->FillTree();
    window->ShowLevel(1);
    window->Document().TblMei.First();
    grid->setFocus();
    press(Qt::Key_Return);
    type("fMSu", QStringLiteral("3"));
    post();
    EXPECT_EQ(subtotal(), Fixed::fromInt(750));
    window->Recalculate();
    EXPECT_EQ(subtotal(), Fixed::fromInt(750));
}

// A post is whole: a line whose level total would not fit the level row (its price holds 13
// digits) is refused with the box, and neither the line nor any total it would change is
// stored; the line stays being typed until Esc drops it, and the estimate recalculates. An
// edit refused so goes back to what was typed, the line stored as it was.
TEST_F(LineEntryTest, ALineWhoseTotalsDoNotFitIsStoredNowhere)
{
    levelOneUnderALevelRow(window);
    postItem("12002", "99999", "99999999"); // 9,999,899,900,001
    ASSERT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    // The stored lines of level 1, the level row's price, the level's and the cover's totals.
    const auto stored = [this] {
        QStringList figures;
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        for (lines.First(); !lines.Eof(); lines.Next())
            figures << QStringLiteral("%1/%2:%3×%4=%5")
                           .arg(lines.FieldByName("fKouNo").AsString(),
                                lines.FieldByName("fGyoNo").AsString(),
                                lines.FieldByName("fMSu").AsString(),
                                lines.FieldByName("fMTan").AsString(),
                                lines.FieldByName("fKin").AsString());
        Table levels(folders.work, QStringLiteral("Z9KBN.DB"));
        levels.Open();
        for (levels.First(); !levels.Eof(); levels.Next())
            figures << levels.FieldByName("fTKin").AsString();
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        covers.First();
        figures << covers.FieldByName("fKin").AsString();
        return figures;
    };
    const QStringList before = stored();
    ASSERT_TRUE(before.contains(QStringLiteral("0/1:1×9999899900001=9999899900001")))
        << before.join(u' ').toStdString();

    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("12002"));
    type("fMSu", QStringLiteral("250000"));
    type("fMTan", QStringLiteral("200000000"));
    press(Qt::Key_Down);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    // Named as the commands' refusals name a figure: the level row and its price.
    EXPECT_EQ(dialogs.boxes[0].text,
              QStringLiteral("\r\n工事項目 0, 行 1 : 項目 '単価' : 数値が大きすぎます"))
        << dialogs.boxes[0].text.toStdString();
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Insert);
    EXPECT_EQ(value("fMSu"), QStringLiteral("250000"));
    EXPECT_EQ(value("fMTan"), QStringLiteral("200000000"));
    press(Qt::Key_Escape);
    EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Browse);
    EXPECT_EQ(window->Document().TblMei.RecordCount(), 1);
    EXPECT_EQ(stored(), before);

    window->Document().TblMei.First();
    grid->setFocus();
    press(Qt::Key_Return);
    type("fMSu", QStringLiteral("999999"));
    dialogs.boxes.clear();
    press(Qt::Key_Down);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Edit);
    EXPECT_EQ(value("fMSu"), QStringLiteral("999999"));
    press(Qt::Key_Escape);
    EXPECT_EQ(value("fMSu"), QStringLiteral("99999"));

    dialogs.boxes.clear();
    window->Recalculate();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(stored(), before);
}

// A box raised while a line is being stored (the roll-up's warning of an automatic line that
// divides by zero) shows once the post has ended, and the backup it lets fire reads nothing the
// post has not committed: the line then refused for its totals is in no backup, which holds the
// estimate as it stands.
TEST_F(LineEntryTest, ABackupFiredFromABoxOfAPostHoldsOnlyWhatStands)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    const QString backup = BackupDir + QStringLiteral("~=") + window->Document().BackupName()
        + QStringLiteral(".zk7");
    addRow(folders.masters, QStringLiteral("Z9KIS.DB"),
           {{"fCD1", 100},
            {"fCD2", 12009},
            {"fSyuTai", 1},
            {"fSiki1", QStringLiteral("1/0")},
            {"fMaru1", 0},
            {"fKeiKu", 3}});
    levelOneUnderALevelRow(window);
    postItem("12002", "1", "1");
    addLine(window, 1, 2,
            {{"fHinCD", QStringLiteral("12009")},
             {"fHinsyu", 100},
             {"fGyoKu", int(LineKind::AutoFormula)},
             {"fMei", QStringLiteral("自動")},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("1")}});
    window->Document().FinishBackup();
    QStringList warned;
    QStringList insideTheWrite;
    dialogs.onBox = [&](const ui::MessageBoxInfo &box) {
        if (Connection::find(folders.work)->inTransaction())
            insideTheWrite << box.text;
        if (box.text != QStringLiteral("0 による除算."))
            return;
        warned << box.text;
        window->Document().Backup(); // as its timer would while the box waits
    };

    window->ShowLevel(1);
    window->Document().TblMei.First();
    grid->setFocus();
    press(Qt::Key_Return);
    type("fMSu", QStringLiteral("250000"));
    type("fMTan", QStringLiteral("200000000"));
    press(Qt::Key_Down);
    ASSERT_FALSE(warned.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(insideTheWrite.isEmpty()) << insideTheWrite.join(u'|').toStdString();
    EXPECT_EQ(window->Document().TblMei.State(), DataSetState::Edit);
    press(Qt::Key_Escape);
    dialogs.onBox = nullptr;
    window->Document().FinishBackup();

    // The backup read back under a key of its own: line 1 as stored.
    const QString key = QStringLiteral("BACKUP");
    zmio::EstimateWindowState state;
    QStringList warnings;
    ASSERT_TRUE(QFile::exists(backup));
    zmio::ReaderForFile(backup)(*FrmDbm, backup, key, &state, &warnings, nullptr);
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({key, 1, 1}));
    EXPECT_EQ(lines.FieldByName("fMSu").AsString(), QStringLiteral("1"));
    FrmDbm->DeleteEstimateRows(key);
    BackupDir.clear();
}

// The code guide writes a pick only into its own column, a kind or supplier never onto a level
// row, a supplier never onto a subtotal line; those two refusals keep the guide's focus.
TEST_F(LineEntryTest, CodeGuidePicksGoOnlyWhereTheLineTakesThem)
{
    addRow(folders.masters, QStringLiteral("Z6HAT.db"),
           {{"fCD", 3}, {"fMei", QStringLiteral("丸三商店")}});
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 120}, {"fMei", QStringLiteral("配管")}});
    dbm->TblDrv.Edit();
    dbm->TblDrv.FieldByName("fKouRen").SetAsString(QStringLiteral("1"));
    dbm->TblDrv.Post();
    window->FillTree();
    postItem("12002", "1", "1000"); // row 1
    newLine(); // row 2
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("91001"));
    post();
    newLine(); // row 3
    windowAccess(window).SetCodeEntryMode(0);
    type("fHinCD", QStringLiteral("5"));
    type("fMei", QStringLiteral("仮設工事"));
    post();
    window->MnUeKaiClick();
    ASSERT_EQ(window->Document().TblMei.RecordCount(), 3);
    for (const char *field : {"fHatCD", "fBikou2"}) // columns the standard layout leaves out
        grid->Columns().Add().SetFieldName(QString::fromLatin1(field));
    // Table input: the grid stands on the cells of every line, none of its columns skipped.
    openMenu(window, "K1");
    window->Item("MnDEdit")->trigger();
    press(Qt::Key_Escape);
    ASSERT_TRUE(window->GridEditing());
    ASSERT_FALSE(window->LineChanging());

    const struct {
        int row;
        const char *column; // the grid's selected column
        int kind;
        const char *code, *name;
        bool handsFocusBack;
        const char *field, *written; // nullptr: the field keeps its value
    } cases[] = {
        {1, "fHatCD", 7, "3", "丸三商店", true, "fHatCD", "3"},
        {1, "fMei", 7, "3", "丸三商店", true, "fHatCD", nullptr},
        {1, "fHinsyu", 5, "120", "配管", true, "fHinsyu", "120"},
        {1, "fTani", 4, "1", "ｍ", true, "fTani", "ｍ"},
        {1, "fMei", 4, "1", "ｍ", true, "fTani", nullptr},
        {1, "fBikou2", 8, "1", "別途", true, "fBikou2", "別途"},
        {2, "fHatCD", 7, "3", "丸三商店", false, "fHatCD", nullptr},
        {2, "fHinsyu", 5, "120", "配管", true, "fHinsyu", nullptr}, // table input guards it
        {3, "fHatCD", 7, "3", "丸三商店", false, "fHatCD", nullptr},
        {3, "fHinsyu", 5, "120", "配管", false, "fHinsyu", nullptr},
    };
    for (const auto &c : cases) {
        const std::string label
            = std::to_string(c.row) + " " + c.column + " kind " + std::to_string(c.kind);
        ASSERT_TRUE(window->Document().TblMei.Locate(QStringLiteral("fGyoNo"), {c.row})) << label;
        grid->SetSelectedField(QString::fromLatin1(c.column));
        ASSERT_EQ(grid->SelectedField()->FieldName(), QString::fromLatin1(c.column)) << label;
        const QString before = value(c.field);
        EXPECT_EQ(window->PutCodePick(c.kind, QString::fromUtf8(c.code), QString::fromUtf8(c.name)),
                  c.handsFocusBack)
            << label;
        EXPECT_EQ(value(c.field), c.written ? QString::fromUtf8(c.written) : before) << label;
        EXPECT_TRUE(dialogs.boxTexts().isEmpty()) << label;
        if (window->Document().TblMei.State() != DataSetState::Browse)
            window->Document().TblMei.Cancel();
    }
}

// Where the user stands when a guide's pick comes: in a cell of a line being entered, on the
// grid choosing lines, or in the level tree beside a grid that edits (table input).
enum class Stand { Cell, ChoosingLines, Tree };

struct PickCase {
    const char *name;
    Stand stand;
    const char *column; // the grid's selected column
    const char *code, *lineName; // the line afterwards; its quantity is always kept
};

void PrintTo(const PickCase &c, std::ostream *out)
{
    *out << c.name;
}

class GuidePickTest : public LineEntryTest, public ::testing::WithParamInterface<PickCase> { };

// A pick writes into the line only where the user stands in the cell its list belongs to: the
// material guide's item into the code cell, the code guide's construction item name into the
// name cell. Anywhere else the line stays as it was and the guide keeps the focus.
TEST_P(GuidePickTest, APickWritesOnlyIntoTheCellTheUserStandsIn)
{
    const PickCase &c = GetParam();
    addRow(folders.masters, QStringLiteral("Z6KOM.DB"),
           {{"fCD", 1}, {"fMei", QStringLiteral("仮設工事")}});
    std::unique_ptr<TFrmGid2> materials(NewMaterialGuide(nullptr));
    TFrmGid names;
    names.SetListKind(3);
    names.ShowCodeList();
    postItem("12002", "4"); // 継手 4 個 at 250

    window->Document().TblMei.First();
    grid->setFocus();
    if (c.stand == Stand::Cell) {
        press(Qt::Key_Return);
        ASSERT_TRUE(window->LineChanging());
    } else if (c.stand == Stand::Tree) {
        openMenu(window, "K1");
        window->Item("MnDEdit")->trigger();
        press(Qt::Key_Escape);
        ASSERT_TRUE(window->GridEditing());
    }
    grid->SetSelectedField(QString::fromLatin1(c.column));
    ASSERT_EQ(grid->SelectedField()->FieldName(), QString::fromLatin1(c.column));
    if (c.stand == Stand::Tree)
        window->ui->Tree1->setFocus();
    QWidget *standing = main->focusWidget();

    materials->show();
    materials->GoToCode(12001);
    auto *tiles = materials->findChild<QWidget *>(QStringLiteral("DBCtrGrd2"));
    ASSERT_NE(tiles, nullptr);
    QTest::keyClick(tiles, Qt::Key_Return);
    names.show();
    QTest::keyClick(names.Tiles(), Qt::Key_Return);

    EXPECT_EQ(value("fHinCD"), QString::fromLatin1(c.code));
    EXPECT_EQ(value("fMei"), QString::fromUtf8(c.lineName));
    EXPECT_EQ(engine::textNum(value("fMSu")), Fixed::fromInt(4));
    EXPECT_TRUE(dialogs.boxTexts().isEmpty());
    if (c.stand != Stand::Cell) {
        EXPECT_FALSE(window->LineChanging());
        EXPECT_EQ(main->focusWidget(), standing);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stands, GuidePickTest,
    ::testing::Values(PickCase {"CodeCell", Stand::Cell, "fHinCD", "12001", "塩ビ管"},
                      PickCase {"NameCell", Stand::Cell, "fMei", "12002", "仮設工事"},
                      PickCase {"QuantityCell", Stand::Cell, "fMSu", "12002", "継手"},
                      PickCase {"ChoosingLines", Stand::ChoosingLines, "fHinCD", "12002", "継手"},
                      PickCase {"ChoosingLinesOnNames", Stand::ChoosingLines, "fMei", "12002",
                                "継手"},
                      PickCase {"TreeBesideTheCodeCell", Stand::Tree, "fHinCD", "12002", "継手"},
                      PickCase {"TreeBesideTheNameCell", Stand::Tree, "fMei", "12002", "継手"}),
    [](const auto &info) { return std::string(info.param.name); });

// A changed line posted where it stands refreshes the grid in place: the rows are not read
// again, the view lays out nothing again (no header change), the row indicator is painted
// again once (from the edited to the browsed record), and the grid (keeping the focus) paints
// no cell the edit already showed; a line changed and posted within one event paints once,
// only the cells whose text changed (its quantity and amount).
TEST_F(LineEntryTest, APostedLineRefreshesTheGridInPlace)
{
    for (const char *quantity : {"1", "2", "3"})
        postItem("12001", quantity, "1000");
    window->Document().TblMei.First();
    window->Document().TblMei.Next();
    grid->setFocus();
    window->Document().TblMei.Edit();
    window->Document().TblMei.FieldByName("fMSu").SetText(QStringLiteral("7"));
    QApplication::processEvents();
    auto *model = grid->gridModel();
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
    QSignalSpy headers(model, &QAbstractItemModel::headerDataChanged);
    QSignalSpy indicators(model, &DBGridModel::indicatorChanged);
    PaintCounter paints(grid->viewport());
    window->Document().TblMei.Post();
    QApplication::processEvents();
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(layouts.size(), 0);
    EXPECT_EQ(headers.size(), 0);
    EXPECT_EQ(indicators.size(), 1);
    EXPECT_EQ(paints.count, 0);
    EXPECT_EQ(window->Document().TblMei.RecNo(), 2);
    EXPECT_EQ(window->Document().TblMei.FieldByName("fMSu").AsString(), QStringLiteral("7"));
    const int kin = grid->Columns().IndexOf(QStringLiteral("fKin"));
    const int quantity = grid->Columns().IndexOf(QStringLiteral("fMSu"));
    ASSERT_GE(kin, 0);
    ASSERT_GE(quantity, 0);
    EXPECT_EQ(model->index(1, kin).data().toString().remove(u','), QStringLiteral("7000"));

    window->Document().TblMei.Edit();
    window->Document().TblMei.FieldByName("fMSu").SetText(QStringLiteral("8"));
    window->Document().TblMei.Post();
    QApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    EXPECT_EQ(paints.region,
              (QRegion(grid->visualRect(model->index(1, quantity)))
               + QRegion(grid->visualRect(model->index(1, kin))))
                  .intersected(grid->viewport()->rect())); // as much of them as shows
    EXPECT_EQ(model->index(1, kin).data().toString().remove(u','), QStringLiteral("8000"));
}

// The main window's buttons that a line's change turns off follow the line once the event
// that changed it is done: a line changed and posted within one event (as program code does)
// leaves them as they were and paints none of them; a change left open turns them off.
TEST_F(LineEntryTest, ALineChangedAndPostedAtOncePaintsNoToolButton)
{
    for (const char *quantity : {"1", "2"})
        postItem("12001", quantity, "1000");
    window->Document().TblMei.First();
    grid->setFocus();
    QApplication::processEvents();
    const char *const names[] = {"SpDEdit", "SpFuEdit", "SpKin", "SpKinSet", "SpSai"};
    std::vector<std::unique_ptr<PaintCounter>> paints;
    for (const char *name : names) {
        QAction *command = main->Command(QString::fromLatin1(name));
        ASSERT_TRUE(command) << name;
        ASSERT_TRUE(command->isEnabled()) << name;
        for (QObject *shown : command->associatedObjects()) {
            auto *button = qobject_cast<QWidget *>(shown);
            if (button && !qobject_cast<QMenu *>(button))
                paints.push_back(std::make_unique<PaintCounter>(button));
        }
    }
    ASSERT_FALSE(paints.empty());
    window->Document().TblMei.Edit();
    window->Document().TblMei.FieldByName("fMSu").SetText(QStringLiteral("5"));
    window->Document().TblMei.Post();
    QApplication::processEvents();
    for (const auto &counter : paints)
        EXPECT_EQ(counter->count, 0);
    for (const char *name : names)
        EXPECT_TRUE(main->Command(QString::fromLatin1(name))->isEnabled()) << name;

    window->Document().TblMei.Edit();
    QApplication::processEvents();
    for (const char *name : names)
        EXPECT_FALSE(main->Command(QString::fromLatin1(name))->isEnabled()) << name;
    window->Document().TblMei.Cancel();
    for (const char *name : names)
        EXPECT_TRUE(main->Command(QString::fromLatin1(name))->isEnabled()) << name;
}

// The backup waits for the user to pause: posting only asks for it, the window writes it once
// (when its timer runs out, the grid is left, or the window closes).
TEST_F(LineEntryTest, TheBackupAfterPostedLinesWaitsForAPause)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    EstimateDocument::Seam.backupDelayMs = 60000;
    const QString backup = BackupDir + QStringLiteral("~=") + window->Document().BackupName()
        + QStringLiteral(".zk7");
    for (const char *quantity : {"1", "2"})
        postItem("12002", quantity);
    EXPECT_TRUE(window->Document().BackupPending());
    EXPECT_FALSE(QFile::exists(backup));
    window->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(window));
    EXPECT_TRUE(QFile::exists(backup));
    BackupDir.clear();
}

TEST_F(LineEntryTest, TheQuantityColumnOfASubtotalAsksForItsRowRange)
{
    for (const char *price : {"1000", "2000"})
        postItem("12002", "1", price);
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("91001"));
    int shown = 0;
    TFrmHani1::ModalHook = [&](TFrmHani1 &dialog) {
        ++shown;
        EXPECT_EQ(dialog.MaxLine, 3); // the two lines and the one being inserted
        EXPECT_EQ(dialog.ui->Edit2->text(), QStringLiteral("2"));
        dialog.ui->Edit1->setText(QStringLiteral("2"));
        return true;
    };
    window->SetLastKey(9);
    grid->SetSelectedField(QStringLiteral("fMSu"));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(value("fMSu"), QStringLiteral("2"));
    EXPECT_EQ(engine::textNum(value("fKin")), Fixed::fromInt(2000));

    // Arriving with Up or Down does not ask.
    grid->SetSelectedField(QStringLiteral("fMei"));
    window->SetLastKey(40);
    grid->SetSelectedField(QStringLiteral("fMSu"));
    EXPECT_EQ(shown, 1);
}

// ---- Set items -----------------------------------------------------------------------------

// The set 1500 of 1501 × 3, 1502 × 2.5 and the lump sum 1503 (式, 5,000) × 1 typed for 2
// sets, into a line inserted before line 1 and over the existing line 2: the children take the
// line's place with their quantities and the lump sum's doubled price, the grid stands on the
// last child choosing lines, the backup holds them, the next key leaves them as they are, and
// 元に戻す gives back the level as it was.
TEST_F(LineEntryTest, ASetTypedIntoALineBecomesItsChildrenAndCanBeUndone)
{
    BackupDir = testsupport::freshDir(QStringLiteral("backup")) + u'/';
    addItems(1,
             {{1500, "足場セット", "組", 0, 0, true},
              {1501, "単管", "本", 300, 200, false},
              {1502, "クランプ", "個", 120, 80, false},
              {1503, "足場運搬", "式", 5000, 3500, false}},
             {{1500, 1501, 3}, {1500, 1502, 2.5}, {1500, 1503, 1}});
    postItem("12001", "1", "1000");
    postItem("12002", "2");
    const QString backup = BackupDir + QStringLiteral("~=") + window->Document().BackupName()
        + QStringLiteral(".zk7");
    const QStringList before = storedRows("fHinCD");

    // The count is asked once: 2 sets; asked again, the count is cancelled.
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
        auto *sets = qobject_cast<TFrmSetSu *>(QApplication::activeModalWidget());
        if (!sets)
            return;
        if (++asked == 1) {
            QTest::keyClicks(sets->ui->eSu, QStringLiteral("2"));
            QTest::keyClick(sets->ui->eSu, Qt::Key_Return);
        } else {
            sets->reject();
        }
    });
    answer.start(20);

    const struct {
        int row; // the line the grid stands on
        Qt::Key key; // Insert: a new line before it; Return: the line itself
        QStringList expanded;
        int lastChild;
    } roads[] = {{1, Qt::Key_Insert, {"1:1501", "2:1502", "3:1503", "4:12001", "5:12002"}, 3},
                 {2, Qt::Key_Return, {"1:12001", "2:1501", "3:1502", "4:1503"}, 4}};
    for (const auto &road : roads) {
        SCOPED_TRACE(road.row);
        asked = 0;
        QFile::remove(backup);
        window->Document().TblMei.FindKey({window->Key(), 0, road.row});
        grid->setFocus();
        press(road.key);
        ASSERT_TRUE(window->LineChanging());
        windowAccess(window).SetCodeEntryMode(1);
        type("fHinCD", QStringLiteral("1500"));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(storedRows("fHinCD"), road.expanded);
        EXPECT_FALSE(window->LineChanging());
        EXPECT_EQ(window->CurrentLineNo(), road.lastChild);
        EXPECT_EQ(grid->currentIndex().row(), road.lastChild - 1);
        EXPECT_TRUE(grid->Options() & DBGrid::RowSelect);
        EXPECT_TRUE(QFile::exists(backup));
        press(Qt::Key_Escape);

        EXPECT_EQ(storedRows("fHinCD"), road.expanded);
        const int first = road.lastChild - 3;
        EXPECT_EQ(storedRows("fMSu").mid(first, 3),
                  (QStringList {QStringLiteral("%1:6").arg(first + 1),
                                QStringLiteral("%1:5").arg(first + 2),
                                QStringLiteral("%1:1").arg(first + 3)}));
        const auto last = [&](const char *field) {
            return storedRows(field).value(road.lastChild - 1).section(u':', 1);
        };
        EXPECT_EQ(last("fMei"), QStringLiteral("足場運搬"));
        EXPECT_EQ(last("fTani"), QStringLiteral("式"));
        EXPECT_EQ(last("fMTan"), QStringLiteral("10000"));
        EXPECT_EQ(last("fMGen"), QStringLiteral("7000"));
        // 6 × 300 + 5 × 120 + 10,000, and the lines of 1,000 and 500 that stay.
        window->Document().TblKen.Refresh();
        const int kept = road.key == Qt::Key_Insert ? 1000 + 500 : 1000;
        EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")),
                  Fixed::fromInt(12400 + kept));

        openMenu(window, "Edit1");
        ASSERT_TRUE(window->Item("Undo1")->isEnabled());
        window->Item("Undo1")->trigger();
        EXPECT_EQ(storedRows("fHinCD"), before);
        window->Document().TblKen.Refresh();
        EXPECT_EQ(engine::num(window->Document().TblKen.FieldByName("fKin")), Fixed::fromInt(1500));
    }
    BackupDir.clear();
}

// A lump-sum member of two sets takes the price of the two sets, and every figure that follows
// from it as typing that price on the line gives it: the member expanded from 1500 and the same
// item typed by hand with 10,000 and 7,000 are alike, 11,000 with tax at 10 %.
TEST_F(LineEntryTest, ALumpSumMemberOfSetsHasTheFiguresOfItsPriceTyped)
{
    setCover(window, "fZRitsu", 10);
    addItems(1,
             {{1500, "足場セット", "組", 0, 0, true}, {1503, "足場運搬", "式", 5000, 3500, false}},
             {{1500, 1503, 1}});
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *sets = qobject_cast<TFrmSetSu *>(QApplication::activeModalWidget())) {
            QTest::keyClicks(sets->ui->eSu, QStringLiteral("2"));
            QTest::keyClick(sets->ui->eSu, Qt::Key_Return);
        }
    });
    answer.start(20);
    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("1500"));
    answer.stop();
    ASSERT_EQ(storedRows("fHinCD"), QStringList {"1:1503"});

    newLine();
    windowAccess(window).SetCodeEntryMode(1);
    type("fHinCD", QStringLiteral("1503"));
    type("fMTan", QStringLiteral("10000"));
    type("fMGen", QStringLiteral("7000"));
    post();
    ASSERT_EQ(storedRows("fHinCD"), (QStringList {"1:1503", "2:1503"}));
    for (const char *field :
         {"fMSu", "fMTan", "fMGen", "fSouTan", "fKin", "fGen", "fSouKin", "fZai", "fZGen"}) {
        const QStringList rows = storedRows(field);
        EXPECT_EQ(rows[0].section(u':', 1), rows[1].section(u':', 1)) << field;
    }
    EXPECT_EQ(storedRows("fSouTan")[0], QStringLiteral("1:11000"));
    EXPECT_EQ(storedRows("fSouKin")[0], QStringLiteral("1:11000"));
}

// A set whose members' lines cannot hold the figures of its sets (1,000 sets of a member 1,000
// to a set: a quantity of 1,000,000) is refused naming the field and the member, after a member
// that fits: no member is stored, the lines after it keep their numbers and the level its total.
TEST_F(LineEntryTest, ASetWhoseMemberDoesNotFitItsLineStoresNoMember)
{
    addItems(1,
             {{1500, "足場セット", "組", 0, 0, true},
              {1501, "単管", "本", 300, 200, false},
              {1502, "クランプ", "個", 120, 80, false}},
             {{1500, 1501, 3}, {1500, 1502, 1000}});
    postItem("12001", "1", "1000");
    postItem("12002", "2");
    const QStringList before = storedRows("fHinCD") + storedRows("fMSu");
    const QString total = cover("fKin");
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *sets = qobject_cast<TFrmSetSu *>(QApplication::activeModalWidget())) {
            QTest::keyClicks(sets->ui->eSu, QStringLiteral("1000"));
            QTest::keyClick(sets->ui->eSu, Qt::Key_Return);
        }
    });
    answer.start(20);
    window->Document().TblMei.FindKey({window->Key(), 0, 1});
    grid->setFocus();
    press(Qt::Key_Insert);
    windowAccess(window).SetCodeEntryMode(1);
    dialogs.boxes.clear();
    type("fHinCD", QStringLiteral("1500"));
    answer.stop();
    ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral(
        "品ｺｰﾄﾞ 1502 : 項目 '見積数' は -999999.999 から 999999.999 の範囲が許されます")))
        << dialogs.boxes[0].text.toStdString();
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(storedRows("fHinCD") + storedRows("fMSu"), before);
    window->Document().TblKen.Refresh();
    EXPECT_EQ(cover("fKin"), total);
}

// ---- A set that does not take the line's place ------------------------------------------------

// The set count cancelled, a set the level has no room for, a set without members and one whose
// members are no longer items, typed over the stored line 「3001 ボードA 55 m2 1,200 / 900」:
// the line keeps every field it had before the code was typed; Esc puts the code back in its
// cell, and moving on stores nothing, takes no undo and leaves the level's total.
TEST_F(LineEntryTest, ASetThatIsNotExpandedLeavesTheLineAsItWas)
{
    // 3011: two members; 3012: none; 3013: members the item master no longer has.
    addItems(3,
             {{3001, "ボードA", "m2", 1200, 900, false},
              {3002, "石膏ボード", "枚", 800, 500, false},
              {3003, "養生費", "式", 5000, 0, false},
              {3011, "セットB", "式", 0, 0, true},
              {3012, "セットC", "式", 0, 0, true},
              {3013, "セットD", "式", 0, 0, true}},
             {{3011, 3002, 2}, {3011, 3003, 2}, {3013, 3998, 2}, {3013, 3999, 2}});
    postItem("3001", "55");
    postItem("12002", "1");
    ASSERT_EQ(storedRows("fMTan"), (QStringList {"1:1200", "2:250"}));

    // Every field of the line being entered, and of the stored line 1.
    const auto entered = [this] {
        QStringList values;
        DataSet &line = window->Document().TblMei;
        for (int i = 0; i < line.FieldCount(); ++i) {
            if (line.Fields(i).Kind() == FieldKind::Data)
                values << line.Fields(i).FieldName() + u'=' + line.Fields(i).AsString();
        }
        return values;
    };
    const auto stored = [this] {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.FindKey({window->Key(), 0, 1});
        QStringList values;
        for (int i = 0; i < lines.FieldCount(); ++i)
            values << lines.Fields(i).FieldName() + u'=' + lines.Fields(i).AsString();
        return values;
    };
    const auto levelTotal = [this] {
        Table covers(folders.work, QStringLiteral("Z9KENMEI.DB"));
        covers.Open();
        covers.FindKey({window->Key()});
        return covers.FieldByName("fKin").AsString();
    };
    const QString emptySet = QStringLiteral("このｾｯﾄ品番には子品番が１件も登録されていません。");
    const struct {
        const char *name;
        const char *code;
        const char *sets; // typed into the count; nullptr: cancelled
        bool full; // the level holds 999 lines
        QString box;
    } cases[] = {{"countCancelled", "3011", nullptr, false, QString()},
                 {"withoutMembers", "3012", "2", false, emptySet},
                 {"membersGone", "3013", "2", false, emptySet},
                 {"levelFull", "3011", "2", true, QString::fromUtf8(LineLimitMessage)}};
    const char *sets = nullptr;
    int asked = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *count = qobject_cast<TFrmSetSu *>(QApplication::activeModalWidget());
        if (!count)
            return;
        ++asked;
        if (!sets) {
            count->reject();
            return;
        }
        QTest::keyClicks(count->ui->eSu, QString::fromLatin1(sets));
        QTest::keyClick(count->ui->eSu, Qt::Key_Return);
    });
    answer.start(20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.full) {
            Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
            lines.Open();
            Transaction transaction(lines);
            for (int row = 3; row <= 999; ++row) {
                lines.Append();
                lines.FieldByName("fMisNo").SetAsString(window->Key());
                lines.FieldByName("fKouNo").SetAsInteger(0);
                lines.FieldByName("fGyoNo").SetAsInteger(row);
                lines.FieldByName("fHinCD").SetAsString(QStringLiteral("12002"));
                lines.FieldByName("fGyoKu").SetAsInteger(0);
                lines.FieldByName("fMSu").SetAsString(QStringLiteral("1"));
                lines.FieldByName("fMTan").SetAsString(QStringLiteral("10"));
                lines.Post();
            }
            transaction.Commit();
            window->Recalculate();
            window->ShowLevel(0);
        }
        window->Document().TblMei.FindKey({window->Key(), 0, 1});
        grid->setFocus();
        press(Qt::Key_Return);
        ASSERT_TRUE(window->LineChanging());
        const QStringList before = entered();
        const QStringList storedBefore = stored();
        const QString total = levelTotal();
        sets = c.sets;
        asked = 0;
        UndoAvailable = false;
        dialogs.boxes.clear();
        type("fHinCD", QString::fromLatin1(c.code));

        EXPECT_EQ(asked, c.box == emptySet ? 0 : 1);
        EXPECT_EQ(dialogs.boxTexts(), c.box.isEmpty() ? QStringList() : QStringList {c.box});
        EXPECT_EQ(entered(), before);
        press(Qt::Key_Escape);
        EXPECT_EQ(grid->InplaceEditor() ? grid->InplaceEditor()->text() : value("fHinCD"),
                  QStringLiteral("3001"));
        press(Qt::Key_Down);
        EXPECT_EQ(window->CurrentLineNo(), 2);
        EXPECT_EQ(stored(), storedBefore);
        EXPECT_EQ(levelTotal(), total);
        EXPECT_FALSE(UndoAvailable);
        if (window->LineChanging())
            press(Qt::Key_Escape);
    }
}

// ---- Keys ----------------------------------------------------------------------------------

TEST_F(LineEntryTest, HomeTogglesTheCodeEntryModeAndClearsTheCode)
{
    newLine();
    ASSERT_EQ(windowAccess(window).CodeEntryMode(), 0);
    grid->SetSelectedField(QStringLiteral("fHinCD"));
    press(Qt::Key_Home);
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 1);
    press(Qt::Key_Home);
    EXPECT_EQ(windowAccess(window).CodeEntryMode(), 0);
}

// F5 in the code column brings the material guide back to its tiles, but only while the code
// is being picked from the guide (code entry mode 2).
TEST_F(LineEntryTest, F5ShowsTheMaterialGuidesTilesWhileItsCodesArePicked)
{
    std::unique_ptr<TFrmGid2> materials(NewMaterialGuide(nullptr));
    newLine();
    const struct {
        int mode;
        const char *column;
        TFrmGid2::Display after;
    } cases[] = {
        {1, "fHinCD", TFrmGid2::Grid}, {2, "fMei", TFrmGid2::Grid}, {2, "fHinCD", TFrmGid2::Tiles}};
    for (const auto &c : cases) {
        materials->SetDisplay(TFrmGid2::Grid);
        grid->SetSelectedField(QString::fromLatin1(c.column));
        windowAccess(window).SetCodeEntryMode(c.mode);
        press(Qt::Key_F5);
        EXPECT_EQ(materials->CurrentDisplay(), c.after) << c.mode << ' ' << c.column;
    }
}

TEST_F(LineEntryTest, QuantityCellsTakeOnlyNumberKeys)
{
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    dialogs.beeps.clear();
    type("fMSu", QStringLiteral("2a*3"));
    EXPECT_EQ(engine::textNum(value("fMSu")), Fixed::fromInt(6));
    EXPECT_EQ(dialogs.beeps.size(), 1);
}

TEST_F(LineEntryTest, ALevelRowSkipsTheColumnsItDoesNotHave)
{
    newLine();
    type("fHinCD", QStringLiteral("3"));
    // Tab left the code column: the next column a level row has is current.
    const QString name = grid->SelectedField()->FieldName();
    for (const char *lacking : {"fMTan", "fMGen", "fKake", "fHinban", "fHinsyu", "fKin"})
        EXPECT_NE(name, QString::fromLatin1(lacking));
}

// ---- Factor choice -------------------------------------------------------------------------

// An automatic formula with the chosen factor T asks, when the item has several factors,
// which of them T stands for: OK takes the chosen row's factor, cancel factor 1.
TEST_F(LineEntryTest, AnAutomaticFormulaAsksWhichFactorTStandsFor)
{
    addRow(folders.masters, QStringLiteral("Z9KIS.DB"),
           {{"fCD1", 100},
            {"fCD2", 12001},
            {"fSyuTai", 1},
            {"fSiki1", QStringLiteral("T*100")},
            {"fMaru1", 0},
            {"fKeiKu", 1}});
    const struct {
        std::array<double, 5> factors; // of the item, 0 for none
        int chosen; // 0: cancel
        const char *price;
    } cases[] = {{{2, 0, 1.5, 0, 0}, 3, "150"},
                 {{2, 0, 1.5, 0, 0.5}, 5, "50"},
                 {{2, 0, 1.5, 0, 0.5}, 1, "200"},
                 {{2, 0, 1.5, 0, 0}, 0, "200"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        {
            Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
            items.Open();
            ASSERT_TRUE(items.FindKey({12001}));
            items.Edit();
            for (int n = 1; n <= 5; ++n)
                items.FieldByName(QStringLiteral("fKake%1").arg(n)).SetAsFloat(c.factors[n - 1]);
            items.Post();
        }
        QStringList asked;
        TFrSelKake::ModalHook = [&](TFrSelKake &dialog) {
            asked << dialog.ui->LbMsg1->text() + u'|' + dialog.ui->LbMsg2->text();
            for (int n = 1; n <= 5; ++n) {
                const QTableWidgetItem *value = dialog.ui->StrSelGrd1->item(n - 1, 2);
                EXPECT_EQ(value ? value->text().toDouble() : 0, c.factors[n - 1]) << n;
            }
            if (c.chosen == 0)
                return false;
            dialog.SelectRow(c.chosen);
            dialog.BtnOkClick();
            return true;
        };
        newLine();
        windowAccess(window).SetCodeEntryMode(1);
        type("fHinCD", QStringLiteral("12001"));
        EXPECT_EQ(asked,
                  QStringList {
                      QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。|"
                                     "式：T*100")});
        EXPECT_EQ(engine::textNum(value("fMTan")), Fixed::parse(c.price));
        press(Qt::Key_Escape);
        press(Qt::Key_Escape);
        ASSERT_FALSE(window->LineChanging());
    }
}

TEST_F(LineEntryTest, TheFactorDialogShowsTheLineFactorsAndReturnsTheChosenRow)
{
    addRow(folders.masters, QStringLiteral("Z7HINCD.DB"),
           {{"fCD", 100},
            {"fKakeMei1", QStringLiteral("普通")},
            {"fKakeMei3", QStringLiteral("高所")}});
    newLine();
    type("fHinCD", QStringLiteral("12002"));
    for (const char *empty : {"fMKake2", "fMKake4", "fMKake5"})
        window->Document().TblMei.FieldByName(empty).Clear();
    window->Document().TblMei.FieldByName("fMKake1").SetAsFloat(0.25);
    window->Document().TblMei.FieldByName("fMKake3").SetAsFloat(1.5);
    TFrSelKake dialog;
    dialog.LoadFactors(100, 0, 12002, &window->Document().TblMei);
    QTableWidget *grid = dialog.ui->StrSelGrd1;
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("0.2500"));
    EXPECT_EQ(grid->item(1, 2), nullptr);
    EXPECT_EQ(grid->columnWidth(1), 60);
    EXPECT_EQ(dialog.ui->EdKake1->text(), QStringLiteral("12002"));
    dialog.SelectRow(3);
    dialog.BtnOkClick();
    EXPECT_EQ(dialog.ChosenNumber, 3);
    EXPECT_EQ(dialog.ChosenValue, Fixed::parse("1.5").raw());
    EXPECT_EQ(dialog.ChosenName, QStringLiteral("高所"));
}

// A line that stops being a price-text line keeps no text: 単価文字 switched off, another item's
// code typed over it, or a set's code, whose members then take its place. Each leaves stored
// only ordinary lines without the text 「1100」.
TEST_F(LineEntryTest, ALineThatStopsShowingAPriceTextKeepsNoText)
{
    addItems(1, {{1500, "足場セット", "組", 0, 0, true}, {1501, "単管", "本", 300, 200, false}},
             {{1500, 1501, 3}});
    Table &line = window->Document().TblMei;
    for (const char *road : {"MnTMoji", "12002", "1500"}) {
        SCOPED_TRACE(road);
        postItem("12001", "1");
        line.Last();
        grid->SetSelectedField(QStringLiteral("fMTan"));
        ASSERT_TRUE(chooseItem(window, "MnTMoji"));
        // The text as the price cell's editor hands it over.
        line.FieldByName("fMTan").SetText(QStringLiteral("1100"));
        grid->setFocus();
        post();
        line.Last();
        ASSERT_EQ(line.FieldByName("fGyoKu").AsInteger(), int(LineKind::PriceText));
        ASSERT_EQ(line.FieldByName("fTanStr").AsString(), QStringLiteral("1100"));

        if (QByteArrayView(road) == "MnTMoji") {
            grid->SetSelectedField(QStringLiteral("fMTan"));
            ASSERT_TRUE(chooseItem(window, "MnTMoji"));
        } else {
            windowAccess(window).SetCodeEntryMode(1);
            typeWithoutLeaving("fHinCD", QString::fromLatin1(road));
            if (QByteArrayView(road) == "1500")
                testsupport::whenShown<TFrmSetSu>([](TFrmSetSu *sets) {
                    QTest::keyClicks(sets->ui->eSu, QStringLiteral("1"));
                    QTest::keyClick(sets->ui->eSu, Qt::Key_Return);
                });
            press(Qt::Key_Tab);
        }
        post();
        const QStringList kinds = storedRows("fGyoKu");
        EXPECT_EQ(kinds.filter(QStringLiteral(":7")), QStringList())
            << kinds.join(u' ').toStdString();
        for (const QString &text : storedRows("fTanStr"))
            EXPECT_TRUE(text.endsWith(u':')) << text.toStdString();
        ASSERT_FALSE(window->LineChanging());
    }
}

} // namespace
