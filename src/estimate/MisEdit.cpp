/*
 * Shows the estimate window's current line in one of two property dialogs, whose boxes are bound
 * by object name to the window's line table. The constructors read the line's kind and codes once,
 * so the table must already stand on the wanted line. TFrMeiEd1 also looks up the formulas and the
 * supplier that belong to the line and writes the formulas out in words. Edits stay in the table's
 * current record until Button2Click posts them or Button1Click cancels them; BtHinAddClick writes
 * to the item master independently of both.
 */
#include "estimate/MisEdit.h"

#include "core/FieldNumbers.h"
#include "core/FieldRules.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"

#include "ui_MisEdit.h"
#include "ui_MisEdit2.h"

#include <QKeyEvent>

QString LineKindName(int kind)
{
    // Kinds without a case, 9 and 10 among them, give an empty name, which leaves the dialog's
    // kind box blank.
    switch (kind) {
    case 0:
        return QStringLiteral("通常");
    case 1:
        return QStringLiteral("複合単価");
    case 2:
        return QStringLiteral("計算式");
    case 3:
        return QStringLiteral("自動計算式");
    case 4:
        return QStringLiteral("消費税");
    case 5:
        return QStringLiteral("小計");
    case 6:
        return QStringLiteral("注釈");
    case 7:
        return QStringLiteral("単価文字");
    case 8:
        return QStringLiteral("工事項目名");
    case 11:
        return QStringLiteral("入金");
    default:
        return {};
    }
}

QString CompositeFormulaInWords(QString formula, int factorNumber)
{
    // These three go first because later words bring in Latin letters of their own: E becomes 労A,
    // whose A would turn into 単価 if A were replaced afterwards.
    formula.replace(u'A', QStringLiteral("単価"));
    formula.replace(u'B', QStringLiteral("原価"));
    formula.replace(u'V', QStringLiteral("定価"));
    // T is swapped for the letter of the numbered factor before the table below runs. With number
    // 2, "A*T" goes through "単価*T" and "単価*D" to "単価*歩2". A number outside 1 to 5 leaves the T in
    // the text.
    if (formula.contains(u'T')) {
        static const char *const letters[] = {"C", "D", "Q", "R", "S"};
        if (factorNumber >= 1 && factorNumber <= 5)
            formula.replace(u'T', QLatin1StringView(letters[factorNumber - 1]));
    }
    static const std::pair<char16_t, const char *> words[]
        = {{u'C', "歩1"}, {u'D', "歩2"}, {u'Q', "歩3"}, {u'R', "歩4"}, {u'S', "歩5"},
           {u'E', "労A"}, {u'F', "労B"}, {u'G', "労C"}, {u'H', "労D"}, {u'I', "労E"},
           {u'J', "率1"}, {u'K', "率2"}, {u'L', "定1"}, {u'M', "定2"}, {u'U', "補給率"}};
    for (const auto &[letter, word] : words)
        formula.replace(QChar(letter), QString::fromUtf8(word));
    return formula;
}

QString AutoFormulaInWords(const QString &formula, int factorClass)
{
    QString text = formula;
    // Each call works on the result of the one before, so the order of the calls below is part of
    // the rule.
    const auto replace = [&text](std::initializer_list<std::pair<char16_t, const char *>> pairs) {
        for (const auto &[letter, words] : pairs)
            text.replace(QChar(letter), QString::fromUtf8(words));
    };
    replace({{u'A', "単価"}, {u'B', "原価"}, {u'V', "定価"}});
    static constexpr char16_t classes[] = {u'C', u'D', u'Q', u'R', u'S'};
    // Has to come before the factor letters are replaced: class 3 makes T a Q, which the next call
    // writes as 歩3. Any other class than 1 to 5 leaves the T.
    if (factorClass >= 1 && factorClass <= 5)
        text.replace(QChar(u'T'), QChar(classes[factorClass - 1]));
    replace({{u'C', "歩1"}, {u'D', "歩2"}, {u'Q', "歩3"}, {u'R', "歩4"}, {u'S', "歩5"}});
    replace({{u'E', "労A"}, {u'F', "労B"}, {u'G', "労C"}, {u'H', "労D"}, {u'I', "労E"}});
    // J to M differ from the composite formulas: K is 見積計 here and 率2 there, so the two functions
    // cannot share one table.
    replace({{u'J', "単価率"},
             {u'K', "見積計"},
             {u'L', "原価計"},
             {u'M', "歩計(見積)"},
             {u'N', "歩計(原価)"},
             {u'O', "数量計(見積)"},
             {u'P', "数量計(原価)"}});
    return text;
}

namespace {

// Read-only boxes are grey and out of the tab order.
void setEditable(DBEdit *box, bool editable)
{
    box->SetReadOnly(!editable);
    // moveOnEnter passes over NoFocus boxes, so Enter skips whatever is made read-only here.
    box->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, editable ? Qt::white : QColor(0xC0, 0xC0, 0xC0));
    box->setPalette(palette);
}

// Binds every data-aware box of the dialog ("Db" + the field less its "f") to the line.
void bindBoxes(QDialog *dialog, TFrmMis *window, std::initializer_list<const char *> readOnly)
{
    for (DBEdit *box : dialog->findChildren<DBEdit *>()) {
        // "DbMTan" is bound to fMTan, so renaming a box in the form changes the field it edits.
        QString field = QStringLiteral("f") + box->objectName().mid(2);
        // DbTeiTan2 first gives fTeiTan2; when the table has no such field, the 2 is cut off and
        // the box shares fTeiTan. A real field ending in 2 is found and keeps its name.
        if (field.endsWith(u'2') && !window->Document().TblMei.FindField(field))
            field.chop(1); // a second box of the same field
        box->SetDataSource(&window->Document().DsrMei);
        box->SetDataField(field);
        // Quantities, prices and amounts kept as text stand right and are typed with plain
        // keys, as numbers are.
        static const QStringList numbers {QStringLiteral("fMSu"),  QStringLiteral("fGSu"),
                                          QStringLiteral("fMTan"), QStringLiteral("fMGen"),
                                          QStringLiteral("fKin"),  QStringLiteral("fTeiTan")};
        // Tested after the 2 is cut off, so a second box of a number field is set up the same way.
        if (numbers.contains(field)) {
            box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            ui::closeInputMethod(box);
        }
    }
    // A name without a box in this dialog is passed over.
    for (const char *name : readOnly) {
        if (auto *box = dialog->findChild<DBEdit *>(QString::fromLatin1(name)))
            setEditable(box, false);
    }
}

// Enter moves to the next box, Shift+Enter to the previous one.
bool moveOnEnter(QDialog *dialog, QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !qobject_cast<QWidget *>(watched))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    QWidget *box = static_cast<QWidget *>(watched);
    // Buttons keep their own handling of Enter.
    if (!dialog->isAncestorOf(box) || qobject_cast<QAbstractButton *>(box))
        return false;
    QWidget *next = (key->modifiers() & Qt::ShiftModifier) ? box->previousInFocusChain()
                                                           : box->nextInFocusChain();
    // The focus chain is a ring: when no other box can take the focus, the search ends back at the
    // starting box.
    while (next && next != box && (next->focusPolicy() == Qt::NoFocus || !next->isEnabled()))
        next = (key->modifiers() & Qt::ShiftModifier) ? next->previousInFocusChain()
                                                      : next->nextInFocusChain();
    if (next)
        next->setFocus();
    // Consuming the key keeps it from QDialog, where Enter would press the default button.
    return true;
}

void editLine(TFrmMis *window)
{
    // A line already in Edit or Insert is left alone, so a write from code joins the changes begun
    // in the boxes.
    if (window->Document().TblMei.State() == DataSetState::Browse)
        window->Document().TblMei.Edit();
}

} // namespace

// ---- 明細ﾌﾟﾛﾊﾟﾃｨ -----------------------------------------------------------------------------

TFrMeiEd1::TFrMeiEd1(TFrmMis *window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrMeiEd1), window_(window)
{
    using namespace engine;
    ui->setupUi(this);
    Table &line = window->Document().TblMei;
    bindBoxes(
        this, window,
        {"DbGyoNo", "DbGyoKu", "DbHinCD", "DbKouNo", "DbKin", "DbGen", "DbTeiKin", "DbTeiTan2"});
    // The factor numbers of the field's list.
    for (const FieldChoice &choice : FieldRuleOf(fieldrule::Lines, "fKake1").choices)
        ui->DbKake1->addItem(choice.code);
    // Bound by hand because bindBoxes reaches DBEdit children only, and this is a combo box.
    ui->DbKake1->SetDataSource(&window->Document().DsrMei);
    ui->DbKake1->SetDataField(QStringLiteral("fKake1"));
    ui->DbKake1->installEventFilter(this);
    // QComboBox emits activated for the user's own choice only, so showing the stored factor does
    // not rewrite fKaMei0.
    connect(ui->DbKake1, &QComboBox::activated, this, &TFrMeiEd1::DbKake1Change);
    for (QWidget *box : findChildren<QLineEdit *>())
        box->installEventFilter(this);

    const int kind = intOf(line.FieldByName("fGyoKu"));
    ui->EdKuMei->setText(LineKindName(kind));
    // The read-only set changes for a price-text line: DbKin, closed by the list above, is opened
    // for typing, while DbMGen and DbTeiTan are closed.
    if (kind == int(LineKind::PriceText)) {
        setEditable(ui->DbKin, true);
        setEditable(ui->DbMGen, false);
        setEditable(ui->DbTeiTan, false);
    }
    const int code = lineCode(line.FieldByName("fHinCD").AsString());
    // Code 90999 can still be saved to the item master; from 91000 on the button is off.
    ui->BtHinAdd->setEnabled(code <= 90999);

    // The composite formulas of the kind, for composite lines; the automatic formula of the
    // line's item written out.
    const int itemKind = intOf(line.FieldByName("fHinsyu"));
    Table kinds(ZMROTBL7.toString(), QStringLiteral("Z7HINCD.DB"));
    kinds.SetSessionName(QStringLiteral("Session1"));
    kinds.Open();
    // The formula code is shown for any line kind once the item kind is found; the wording follows
    // for composite lines only.
    if (kinds.FindKey({itemKind})) {
        const QString formulaCode = kinds.FieldByName("fFTanCD").AsString();
        ui->EdFTanCD->setText(formulaCode);
        Table formulas(ZMROTBL7.toString(), QStringLiteral("Z9FUK.DB"));
        formulas.SetSessionName(QStringLiteral("Session1"));
        formulas.Open();
        // The test for an empty code is needed because toInt gives 0 for it, and FindKey would
        // then look for formula 0.
        if (kind == int(LineKind::Composite) && !formulaCode.isEmpty()
            && formulas.FindKey({formulaCode.toInt()})) {
            const int factor = intOf(line.FieldByName("fKake1"));
            ui->EdFSiki1->setText(
                CompositeFormulaInWords(formulas.FieldByName("fSiki1").AsString(), factor));
            ui->EdFSiki2->setText(
                CompositeFormulaInWords(formulas.FieldByName("fSiki2").AsString(), factor));
        }
    }
    Table automatic(ZMROTBL7.toString(), QStringLiteral("Z9KIS.DB"));
    automatic.SetSessionName(QStringLiteral("Session1"));
    automatic.Open();
    // Unlike the composite formula, this one does not depend on the line kind; item kind and item
    // code must both match.
    if (automatic.Locate(QStringLiteral("fCD1;fCD2"), {itemKind, code})) {
        const int factorClass = intOf(line.FieldByName("fKake1"));
        ui->EdKSiki1->setText(
            AutoFormulaInWords(automatic.FieldByName("fSiki1").AsString(), factorClass));
        ui->EdKSiki2->setText(
            AutoFormulaInWords(automatic.FieldByName("fSiki2").AsString(), factorClass));
    }
    Table suppliers(ZMROTBL7.toString(), QStringLiteral("Z6HAT.db"));
    suppliers.SetSessionName(QStringLiteral("Session1"));
    suppliers.Open();
    const int supplier = intOf(line.FieldByName("fHatCD"));
    // A supplier code of 0 is not looked up and leaves the name box as it is.
    if (supplier != 0 && suppliers.FindKey({supplier}))
        ui->EdHatMei->setText(suppliers.FieldByName("fMei").AsString());

    connect(ui->Button2, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->BtHinAdd, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtHinAddClick(); }); });
}

TFrMeiEd1::~TFrMeiEd1()
{
    ui::releaseForm(this, ui);
}

void TFrMeiEd1::SetKindName(const QString &name)
{
    // The constructor looks up neither this name nor the level name, so both have to be handed in.
    ui->EdHsyMei->setText(name);
}

void TFrMeiEd1::SetLevelName(const QString &name)
{
    ui->EdKomMei->setText(name);
}

bool TFrMeiEd1::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DbKake1) {
        // Taken each time the box gains the focus, so Escape returns to the name of this visit,
        // not to the one the dialog opened with.
        if (event->type() == QEvent::FocusIn)
            factorName_ = window_->Document().TblMei.FieldByName("fKaMei0").AsString();
        if (event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            // The line may still be in Browse when Escape is pressed, and the write below changes
            // a field.
            editLine(window_);
            window_->Document().TblMei.FieldByName("fKaMei0").SetAsString(factorName_);
            // Passed on, Escape would close the dialog.
            return true;
        }
    }
    if (moveOnEnter(this, watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFrMeiEd1::DbKake1Change(int index)
{
    // The position in the list gives the class, not the text of the item: item 0 is class 1 and
    // item 2 is class 3. The list must therefore keep its choices in class order.
    const int factorClass = index + 1;
    if (factorClass < 1 || factorClass > 5)
        return;
    editLine(window_);
    Table &line = window_->Document().TblMei;
    // fKaMei0 carries the name of the chosen class: picking class 3 copies fKaMei3 into it.
    line.FieldByName("fKaMei0").SetAsString(
        line.FieldByName(QStringLiteral("fKaMei%1").arg(factorClass)).AsString());
}

void TFrMeiEd1::Button2Click()
{
    Table &line = window_->Document().TblMei;
    // A line that was not touched is in Browse, and OK then just closes the dialog.
    if (line.State() == DataSetState::Edit || line.State() == DataSetState::Insert)
        line.Post();
    accept();
}

void TFrMeiEd1::Button1Click()
{
    // Drops what is not yet posted, including the name written by DbKake1Change.
    window_->Document().TblMei.Cancel();
    reject();
}

void TFrMeiEd1::BtHinAddClick()
{
    if (ui::alert(ui::Beep::Information,
                  QStringLiteral("入力中の品名情報を品名マスタに保存しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo)
        != ui::Answer::Yes)
        return;
    using namespace engine;
    Table &line = window_->Document().TblMei;
    Table items(ZMROHIN7.toString(), QStringLiteral("Z9HINMEI.DB"));
    items.SetSessionName(QStringLiteral("Session2"));
    items.Open();
    // The code box is read-only, so the item is keyed by the code the line came with. The line
    // itself is not posted here: a later ｷｬﾝｾﾙ undoes the line's changes but not the item saved
    // below.
    const int code = lineCode(line.FieldByName("fHinCD").AsString());
    // A known code has its record updated in place; an unknown one gets a new record, whose key is
    // set before the other fields.
    if (items.FindKey({code})) {
        items.Edit();
    } else {
        items.Append();
        items.FieldByName("fCD").SetAsInteger(code);
    }
    // Carries a null over as well, so an empty field of the line empties the item's.
    const auto copy = [&](const char *from, const char *to) {
        items.FieldByName(to).SetValue(line.FieldByName(from).Value());
    };
    // Keeps the figure an existing item already has when the line has none.
    const auto copyWhenSet = [&](const char *from, const char *to) {
        if (!line.FieldByName(from).IsNull())
            copy(from, to);
    };
    copy("fMei", "fMei");
    copy("fTani", "fTani");
    copyWhenSet("fMasTan", "fTanka");
    copyWhenSet("fMasGen", "fGenka");
    copyWhenSet("fHinSu", "fHinSu1");
    // A price-text line's list price is the 0 of its text, not a figure of the item's.
    if (intOf(line.FieldByName("fGyoKu")) != int(LineKind::PriceText))
        copyWhenSet("fTeiTan", "fTeika");
    // The line's fMKake1 to fMKake5 become the item's fKake1 to fKake5. The line's own fKake1 is
    // the chosen factor number and is not copied.
    for (int n = 1; n <= 5; ++n) {
        // Both names need a variable, as constData points into them while copyWhenSet runs.
        const QByteArray from = "fMKake" + QByteArray::number(n);
        const QByteArray to = "fKake" + QByteArray::number(n);
        copyWhenSet(from.constData(), to.constData());
    }
    copyWhenSet("fHinsyu", "fHinsyu");
    copy("fHinban", "fHinban");
    copy("fURL", "fURL");
    copy("fHokyu", "fHokyu");
    copy("fRitsu1", "fRi1");
    copy("fRitsu2", "fRi2");
    copy("fExpCD1", "fExpCD1");
    copy("fExpCD2", "fExpCD2");
    copy("fTiiki", "fTiiki");
    // Has to follow the copies, which can leave nulls: copy() carries them over, and copyWhenSet()
    // leaves fields of a new record unset.
    engine::zeroNullNumbers(items);
    // Cleared after zeroNullNumbers, so that call cannot fill the field again before the post.
    items.FieldByName("fColor").Clear();
    items.Post();
}

// ---- 工事項目ﾌﾟﾛﾊﾟﾃｨ -------------------------------------------------------------------------

TFrMeiEd2::TFrMeiEd2(TFrmMis *window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrMeiEd2), window_(window)
{
    ui->setupUi(this);
    // DbMGen is read-only for each line shown here, where the other dialog closes it for
    // price-text lines only.
    bindBoxes(this, window,
              {"DbGyoNo", "DbGyoKu", "DbHinCD", "DbKouNo", "DbMTan", "DbMGen", "DbKin", "DbGen",
               "DbKake"});
    ui->EdKuMei->setText(
        LineKindName(engine::intOf(window->Document().TblMei.FieldByName("fGyoKu"))));
    for (QWidget *box : findChildren<QLineEdit *>())
        box->installEventFilter(this);
    connect(ui->Button2, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button2Click(); }); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
}

TFrMeiEd2::~TFrMeiEd2()
{
    ui::releaseForm(this, ui);
}

void TFrMeiEd2::SetLevelName(const QString &name)
{
    ui->EdKomMei->setText(name);
}

bool TFrMeiEd2::eventFilter(QObject *watched, QEvent *event)
{
    // There is no combo box to look after here, so Enter is the only key taken before the base
    // class.
    if (moveOnEnter(this, watched, event))
        return true;
    return QDialog::eventFilter(watched, event);
}

void TFrMeiEd2::Button2Click()
{
    Table &line = window_->Document().TblMei;
    // Posting is tied to the state, as in the other dialog: a line still in Browse has nothing to
    // post.
    if (line.State() == DataSetState::Edit || line.State() == DataSetState::Insert)
        line.Post();
    accept();
}

void TFrMeiEd2::Button1Click()
{
    // Cancelled before reject, so the line has its posted values back when the opener carries on.
    window_->Document().TblMei.Cancel();
    reject();
}
