// Every box of a dialog that holds a limited number of characters, walked: a paste longer than
// the box is refused whole as it is pasted, naming the box, and the box keeps its text (the
// edit control alone cut the paste to what fitted, without a word). A box with a limit that the
// table does not name fails the walk.
#include "LineFixture.h"

#include "estimate/HinFind.h"
#include "estimate/HinHen1.h"
#include "estimate/KinSet.h"
#include "estimate/MeiIni2.h"
#include "estimate/ZMHani.h"
#include "estimate/ZMHani5.h"
#include "exchange/ui/HinLoad.h"
#include "exchange/ui/HinLoadKB.h"
#include "exchange/ui/HinLoadSK.h"
#include "exchange/ui/HinOut.h"
#include "exchange/ui/ZMInpMei.h"
#include "files/ui/DirSelB.h"
#include "masters/ui/Hpt.h"
#include "masters/ui/TanHen5.h"
#include "masters/ui/TisOut.h"
#include "masters/ui/ZM50Gid2.h"
#include "masters/ui/ZMHani2.h"
#include "printing/ZMPg2.h"
#include "printing/ZMPg3.h"
#include "spreadsheet/ui/ExpExl.h"
#include "tools/ui/GyoSel1.h"
#include "tools/ui/HatEdit.h"
#include "tools/ui/ZMKei.h"
#include "tools/ui/ZMTanHen.h"
#include "tools/ui/ZaiTanHen.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <map>
#include <memory>
#include <set>

namespace {

// One row of the table the walk is run over: how to open a dialog, and which of its boxes have a
// limit.
struct DialogPastes {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char *dialog;
    // Gets the estimate window and the open item table; a row uses what its dialog needs and
    // ignores the rest. The test owns the widget returned.
    std::function<std::unique_ptr<QWidget>(TFrmMis *, Table &items)> open;
    // Each box with a limit, by its component name, and the caption its refusal names.
    std::map<std::string, const char *> captions;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// DialogPastes. Without it a failure would print the parameter as raw bytes.
void PrintTo(const DialogPastes &c, std::ostream *os)
{
    *os << c.dialog;
}

// Shared dialog for the row that needs one in its constructor.
ui::FileDialog &saveDialog()
{
    // Built on the first call, which comes while a test runs, and kept until the program ends, so
    // it outlives the dialog that is given it.
    static ui::FileDialog dialog(ui::FileDialog::Save);
    return dialog;
}

// The table is filled before main runs, but the lambdas are only stored then; FrmDbm is read when
// a test calls them. A box given a limit needs an entry here, and an entry whose box loses its
// limit fails as well. The captions are compared letter for letter with the refusal, so the
// half-width katakana must be kept as they are.
const DialogPastes dialogPastes[] = {
    {"EstimateListFilter",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmSibo>(*FrmDbm); },
     {{"eStrYY", "提出日付 開始年"},
      {"eStrMM", "提出日付 開始月"},
      {"eStrDD", "提出日付 開始日"},
      {"eEndYY", "提出日付 終了年"},
      {"eEndMM", "提出日付 終了月"},
      {"eEndDD", "提出日付 終了日"},
      {"eTeiCD", "提出先"},
      {"eTanCD", "担当者"},
      {"eSyaCD", "自社名"}}},
    {"SpreadsheetOutput",
     [](TFrmMis *w, Table &) {
         // Only the key is filled in: the walk pastes into boxes and closes the dialog, without
         // starting an output.
         return std::make_unique<TFrExpExl>(SheetOutputTarget {w->Key(), {}, {}, {}}, saveDialog());
     },
     {{"EdHyodai", "表題文字"},
      {"EdMMoji1", "見積文字設定 1."},
      {"EdMMoji2", "見積文字設定 2."},
      {"EdMMoji3", "見積文字設定 3."},
      {"EdJiyo", "次葉文字"},
      {"EdKei", "合計文字"},
      {"EdZenyo", "前葉文字"}}},
    {"ItemRegistration",
     [](TFrmMis *w, Table &) {
         // The counts match the estimate the test prepares, which has one line, and that line is
         // the current one.
         TFrmHen1::Window window;
         window.key = w->Key();
         window.lineCount = 1;
         window.currentLine = 1;
         return std::make_unique<TFrmHen1>(window);
     },
     {{"eGyoNo", "品名ﾏｽﾀに登録する明細の行No."}, {"eHinCD", "登録先の品名ﾏｽﾀのｺｰﾄﾞ"}}},
    {"Suppliers",
     [](TFrmMis *, Table &) { return std::make_unique<TFrEdHat>(1); },
     {{"Edit1", "入力範囲 開始行"}, {"Edit2", "入力範囲 終了行"}, {"EdHatCD", "発注先"}}},
    {"NameSearch",
     [](TFrmMis *w, Table &) { return std::make_unique<TFrHinFnd>(w); },
     {{"EdMei", "検索文字"}}},
    {"NameReplacement",
     [](TFrmMis *w, Table &) { return std::make_unique<TFrHinHen1>(w); },
     {{"Edit1", "範囲指定 開始行"}, {"Edit2", "範囲指定 終了行"}}},
    {"ItemTextInput",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHLd>(); },
     {{"eStrCD", "入力ﾚｺｰﾄﾞ範囲 開始"},
      {"eEndCD", "入力ﾚｺｰﾄﾞ範囲 終了"},
      {"eHinCD1", "品名ﾌｧｲﾙ更新 開始ｺｰﾄﾞ"},
      {"eHinCD2", "品名ﾌｧｲﾙ更新 終了ｺｰﾄﾞ"},
      {"eRecLn", "ﾚｺｰﾄﾞ長"},
      {"EdSpace", "結合文字"}}},
    {"PriceBookKB",
     [](TFrmMis *, Table &) { return std::make_unique<TFrLoadKB>(); },
     {{"EdSpace", "結合文字"},
      {"EdKB1S", "建設物価コード 大 開始"},
      {"EdKB2S", "建設物価コード 中 開始"},
      {"EdKB3S", "建設物価コード 小 開始"},
      {"EdKB1E", "建設物価コード 大 終了"},
      {"EdKB2E", "建設物価コード 中 終了"},
      {"EdKB3E", "建設物価コード 小 終了"},
      {"EdHmeS", "分類コード 開始"},
      {"EdHmeE", "分類コード 終了"}}},
    {"PriceBookSK",
     [](TFrmMis *, Table &) { return std::make_unique<TFrLoadSK>(); },
     {{"EdSpace", "結合文字"},
      {"EdKB1S", "分類２ 開始"},
      {"EdKB2S", "表コード 開始"},
      {"EdKB1E", "分類２ 終了"},
      {"EdKB2E", "表コード 終了"},
      {"EdHmeS", "分類コード 開始"},
      {"EdHmeE", "分類コード 終了"}}},
    {"ItemTextOutput",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHOut>(); },
     {{"eStrCD", "範囲設定 開始品ｺｰﾄﾞ"}, {"eEndCD", "範囲設定 終了品ｺｰﾄﾞ"}, {"eRecLn", "ﾚｺｰﾄﾞ長"}}},
    {"ItemCopies",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHpt>(); },
     {{"eStrHin", "複写先品ｺｰﾄﾞ"}}},
    {"AmountSetting",
     [](TFrmMis *w, Table &) { return std::make_unique<TFrmKin>(*w); },
     {{"EdHsyCD1", "金額変更しない品種 1."},
      {"EdHsyCD2", "金額変更しない品種 2."},
      {"EdHsyCD3", "金額変更しない品種 3."},
      {"EdHsyCD4", "金額変更しない品種 4."},
      {"EdHsyCD5", "金額変更しない品種 5."},
      {"EdHinCD1", "金額変更しない品ｺｰﾄﾞ 1."},
      {"EdHinCD2", "金額変更しない品ｺｰﾄﾞ 2."},
      {"EdHinCD3", "金額変更しない品ｺｰﾄﾞ 3."},
      {"EdHinCD4", "金額変更しない品ｺｰﾄﾞ 4."},
      {"EdHinCD5", "金額変更しない品ｺｰﾄﾞ 5."}}},
    {"ColumnLayout",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmMIni>(*FrmDbm); },
     {{"eHaba", "項目の幅"}}},
    {"CustomerTextOutput",
     [](TFrmMis *, Table &) { return std::make_unique<TFrTisExp>(); },
     {{"eStrCD", "範囲設定 開始提出先ｺｰﾄﾞ"}, {"eEndCD", "範囲設定 終了提出先ｺｰﾄﾞ"}}},
    {"MaterialGuide",
     [](TFrmMis *, Table &) { return std::unique_ptr<QWidget>(NewMaterialGuide(nullptr)); },
     {{"Edit1", "品番の頭文字"},
      {"Edit2", "含まれる文字 1"},
      {"Edit3", "含まれる文字 2"},
      {"Edit4", "含まれる文字 3"},
      {"Edit5", "単価 下限"},
      {"Edit6", "単価 上限"},
      {"EdMei", "品名"}}},
    {"LineRange",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHani0>(); },
     {{"Edit1", "計算範囲 開始行"}, {"Edit2", "計算範囲 終了行"}}},
    {"QuantitySum",
     [](TFrmMis *w, Table &) { return std::make_unique<TFrmHani5>(w); },
     {{"Edit1", "計算範囲 開始行"}, {"Edit2", "計算範囲 終了行"}, {"EdTani", "単位"}}},
    {"ItemRange",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHani2>(); },
     {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}}},
    {"ItemCodeChange",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmHani3>(); },
     {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}, {"eNewHin", "新ｺｰﾄﾞ"}}},
    {"ItemDeletion",
     [](TFrmMis *, Table &items) { return std::make_unique<TFrmHani4>(items); },
     {{"eStrHin", "開始品ｺｰﾄﾞ"}, {"eEndHin", "終了品ｺｰﾄﾞ"}}},
    {"RangePercent",
     [](TFrmMis *w, Table &) {
         return std::make_unique<TFrmKei1>(CalcTarget {w->Key(), 0, 1, 1, 1});
     },
     {{"Edit3", "率"}}},
    {"TotalPercent",
     [](TFrmMis *w, Table &) {
         return std::make_unique<TFrmKei2>(CalcTarget {w->Key(), 0, 1, 1, 1},
                                           std::array<QString, 4> {});
     },
     {{"Edit3", "率"}}},
    {"FactorCalculator",
     [](TFrmMis *, Table &) {
         // This dialog takes its figures directly, so neither the estimate window nor its key is
         // passed.
         return std::make_unique<TFrmKei3>(1, TFrmKei3::LineValues {"1200", "800", "", {}});
     },
     {{"Edit1", "基準値"}, {"Edit2", "率"}}},
    {"ItemPrint",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmPg2>(); },
     {{"Edit1", "開始品ｺｰﾄﾞ"}, {"Edit2", "終了品ｺｰﾄﾞ"}}},
    {"MasterLists",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmPg3>(); },
     {{"Edit1", "範囲指定 開始"}, {"Edit2", "範囲指定 終了"}, {"Edit3", "カラム"}}},
    {"PriceConversion",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmTan1>(QStringLiteral("100")); },
     {{"Edit1", "計算範囲 開始行"},
      {"Edit2", "計算範囲 終了行"},
      {"Edit3", "率"},
      {"Edit4", "端数処理桁"}}},
    {"QuantityConversion",
     [](TFrmMis *, Table &) { return std::make_unique<TFrmTan2>(); },
     {{"Edit1", "計算範囲 開始行"},
      {"Edit2", "計算範囲 終了行"},
      {"Edit3", "率"},
      {"Edit4", "小数点以下桁"}}},
    {"SummaryItemChange",
     [](TFrmMis *, Table &) {
         // The callback does nothing because the walk never confirms a change in the dialog.
         return std::make_unique<TFrZaiTan1>([](const summary::ItemChange &) {});
     },
     {{"EdName2", "品名"}}},
    {"ItemPrices",
     [](TFrmMis *, Table &items) { return std::make_unique<TFrmTan5>(items, QList<Bookmark> {}); },
     {{"Edit1", "率"}}},
    {"LineImport",
     [](TFrmMis *w, Table &) { return std::make_unique<TFrInpMei>(w->Key(), 0); },
     {{"EdStart", "入力レコードの開始行"},
      {"EdEnd", "入力レコードの終了行"},
      {"EdHinCD", "品ｺｰﾄﾞ"},
      {"EdHsyCD", "品種ｺｰﾄﾞ"}}},
};

// Joins the estimate fixture, which supplies the folders and the scripted message boxes, with one
// row of the table.
class BoxPastes : public LineFixture, public ::testing::WithParamInterface<DialogPastes> { };

// Opens the row's dialog and tries each named box with a limit in turn. The check runs both ways:
// a limited box must be in the table, and a box in the table must have been found with a limit.
TEST_P(BoxPastes, APasteLongerThanABoxIsRefusedWholeNamingTheBox)
{
    const DialogPastes &c = GetParam();
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001");
    showLines(w, 0);
    // Declared before the dialog, so that it is destroyed after it: some rows hand this table to
    // their dialog.
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    const std::unique_ptr<QWidget> dialog = c.open(w, items);
    dialog->show();
    // Names of the limited boxes met, for the check against the table at the end.
    std::set<std::string> walked;
    // The search goes down through nested widgets, so boxes inside groups or pages are found
    // without being shown first.
    for (QLineEdit *box : dialog->findChildren<QLineEdit *>()) {
        // QLineEdit's own limit when none is set.
        if (box->maxLength() >= 32767 || box->objectName().isEmpty())
            continue;
        const std::string name = box->objectName().toStdString();
        // Adds the box's name to a failure message; otherwise only the dialog would be known.
        SCOPED_TRACE(name);
        walked.insert(name);
        const auto caption = c.captions.find(name);
        // Must stop the test rather than just report, since the caption is read through this
        // iterator further down.
        ASSERT_NE(caption, c.captions.end()) << "a box with a limit the table does not name";
        // A box may start disabled or read-only until some option is chosen. It would then take no
        // paste at all, and the text would stay the same for the wrong reason.
        box->setEnabled(true);
        box->setReadOnly(false);
        box->setFocus();
        // Read after the focus is set, so that a change made on gaining the focus is not put down
        // to the paste.
        const QString held = box->text();
        // With everything selected the paste would replace the whole text, so what the box already
        // holds does not affect the room left. A refusal must leave the selected text standing
        // too.
        box->selectAll();
        // One character over the limit: a box of 4 gets "11111". Digits are used so that boxes for
        // numbers can be walked with the same text.
        const QString pasted(box->maxLength() + 1, QChar(u'1'));
        QApplication::clipboard()->setText(pasted);
        // Drops messages from opening the dialog or from the box before, so the comparison below
        // sees this paste alone.
        dialogs.boxes.clear();
        // Pastes by the keyboard, as a user does; setting the text from code would not go through
        // the box's key handling.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        // With Qt's own handling a box of 4 would now hold "1111".
        EXPECT_EQ(box->text(), held);
        // Exactly one message is expected. The first arg call fills caption and pasted text
        // together, the second puts the limit into the remaining %3: for a limit of 4, the text
        // quotes "11111" and says 4.
        EXPECT_EQ(dialogs.boxTexts(),
                  QStringList {QStringLiteral("\r\n項目 '%1' : '%2' は %3 文字を超えます。")
                                   .arg(QString::fromUtf8(caption->second), pasted)
                                   .arg(box->maxLength())});
    }
    // The other direction: an entry whose box was renamed, removed or left without a limit is
    // reported here. These checks do not stop the test, so several such entries show up in one
    // run.
    for (const auto &[name, caption] : c.captions)
        EXPECT_TRUE(walked.count(name)) << name << " has no limit";
    dialog->close();
}

// Makes one test per row, named after its dialog, so a single dialog can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Dialogs, BoxPastes, ::testing::ValuesIn(dialogPastes),
                         [](const auto &info) { return std::string(info.param.dialog); });

} // namespace
