// The cover page of the estimate window: what each cover control shows and accepts, how
// typed texts become the cover's values, the customer, staff and group look-ups with their
// registration, and what a post of the cover adds.
#include "estimate/ZM50Mis.h"

#include "core/FieldRules.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "core/myLib50.h"
#include "document/CoverRules.h"
#include "estimate/ColumnLayout.h"
#include "estimate/MisDrv.h"
#include "estimate/Seikyu.h"
#include "estimate/TisInfo.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/NumberFormat.h"
#include "platform/text/SystemText.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"

#include "ui_ZM50Mis.h"

#include <QAction>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <optional>

namespace {

// Each flag is one bit, so a control can carry several at once. EditTeiCD has Digits | GuideKey,
// which is 3, and the event filter tests the bits one after another.
enum CoverKeys : unsigned {
    Digits = 1, // EditTeiMMKeyPress
    GuideKey = 2, // EditTanCDKeyDown: F1
    RememberKey = 4, // EditKeiCDKeyDown
    LabourKeys = 8, // EditRou1KeyPress
};

// Entering a control with this value hides the guide when it is set to show automatically. A guide
// opened by hand stays.
constexpr int NoList = -1;
constexpr int KeepsGuide = -2; // BtTis: its entry leaves the guide as it is

// The cover's controls: the field prompt of their entry, their keys and the code guide's
// list they switch to.
struct CoverControl {
    // Compared exactly with the widget's object name. BindCover skips a row whose widget it does
    // not find, so a renamed widget silently loses its prompt and key handling.
    const char *name;
    quint8 prompt;
    unsigned keys;
    // The list numbers agree with the cases of PutCoverCodePick: 0 customer, 1 staff, 2 remark
    // texts, 6 own company, 9 group. A new list needs its number in both places.
    int guideList;
};
// A control takes part in the prompt, guide and key handling only through its row here. BindCover
// installs the filter from this table, and the filter ignores an object that has no row.
constexpr CoverControl CoverControls[] = {
    {"EditMisNo2", 1, 0, NoList},
    {"EditTeiNengou", 22, 0, NoList},
    {"EditTeiYY", 2, Digits, NoList},
    {"EditTeiMM", 2, Digits, NoList},
    {"EditTeiDD", 2, Digits, NoList},
    {"EditTeiCD", 3, Digits | GuideKey, 0},
    {"EdGrpCD", 60, Digits | GuideKey, 9},
    {"EdGrpMei", 61, 0, NoList},
    {"EditTeiSaki", 4, 0, NoList},
    {"EditTeiSaki2", 5, 0, NoList},
    {"EditKeiCD", 6, Digits | RememberKey, NoList},
    {"EditKeisyo", 21, 0, NoList},
    {"EditTanKu", 64, Digits, NoList},
    {"EditTanRistu", 7, Digits, NoList},
    {"EditHasu", 8, Digits, NoList},
    {"BtTis", 49, 0, KeepsGuide},
    {"EditTanCD", 9, Digits | GuideKey, 1},
    {"EditTanMei", 10, 0, NoList},
    {"EditInsHyoudai", 15, Digits | RememberKey, NoList},
    {"EditHyodai", 16, 0, NoList},
    {"EditKouMei", 11, GuideKey, 2},
    {"EditKouBasyo", 12, GuideKey, 2},
    {"EditYuuKigen", 13, GuideKey, 2},
    {"EditBikou", 14, GuideKey, 2},
    {"EdGaiyo", 44, GuideKey, 2},
    {"EdHarai", 45, GuideKey, 2},
    {"EditJyuKu", 17, Digits, NoList},
    {"EditRou1", 18, LabourKeys, NoList},
    {"EditRou2", 18, LabourKeys, NoList},
    {"EditRou3", 18, LabourKeys, NoList},
    {"EditRou4", 18, LabourKeys, NoList},
    {"EditRou5", 18, LabourKeys, NoList},
    {"EditSyoSyori", 19, Digits, NoList},
    {"EditSyoZei", 50, 0, NoList},
    {"EditSyoHasu", 51, Digits, NoList},
    {"EditMemo", 20, 0, NoList},
    {"DbSyaCD", 41, Digits | GuideKey, 6},
};

// Finds the row by object name. Null means the object is not a cover control, and the callers then
// leave the event alone.
const CoverControl *coverControl(const QObject *object)
{
    for (const CoverControl &control : CoverControls) {
        if (object->objectName() == QLatin1StringView(control.name))
            return &control;
    }
    return nullptr;
}

// Codes 1 to 3 in order. Code 4 has no entry because its text is typed by the user, see
// TblKenfKeiCDSetText.
const char *const HonorificNames[] = {"御中", "様", "殿"};

// The name of code n (1-based) of a list; empty outside it.
template<size_t N>
QString nameOf(const char *const (&names)[N], int n)
{
    // Codes start at 1 and the array at 0: code 2 reads names[1], which is 様. Codes such as 0 or 4
    // give an empty text instead of reading past the array.
    return n >= 1 && n <= int(N) ? QString::fromUtf8(names[n - 1]) : QString();
}

// The code of the field's list (FieldRules) a typed code stands for, compared as a number:
// compared as texts, "10" would lie between "1" and "3".
std::optional<int> listCode(const Field &field, const QString &text)
{
    bool ok = false;
    // An empty text does not convert and so counts as no code. Setters that accept an empty box
    // have to test for it before they call this.
    const int n = systext::plainKeys(text).trimmed().toInt(&ok);
    if (!ok || !field.Domain())
        return std::nullopt;
    // The list's codes are converted as well, so a typed "02" finds the choice "2". The number
    // goes back to the caller, which stores it without the leading zero.
    for (const FieldChoice &choice : field.Domain()->choices)
        if (choice.code.toInt() == n)
            return n;
    return std::nullopt;
}

// The name of code n of the field's list; empty outside it.
QString listName(const Field &field, int n)
{
    if (field.Domain())
        for (const FieldChoice &choice : field.Domain()->choices)
            if (choice.code.toInt() == n)
                return choice.name;
    return {};
}

// The number a typed code stands for, when it is one within low..high. Codes are compared
// as numbers: compared as texts, "10" would lie between "1" and "3".
std::optional<int> codeInRange(const QString &text, int low, int high)
{
    bool ok = false;
    const int n = systext::plainKeys(text).trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

// Never returns, so code after a failed check runs only with an accepted code. That is why the
// setters can read their optional right after calling it.
[[noreturn]] void refuse(const QString &message)
{
    ui::alert(ui::Beep::Information, message, ui::BoxKind::Warning);
    abortSilently();
}

// A missing main window or menu item counts as switched off, so the guide then opens only on F1.
bool guideShownAutomatically(MainWindowHost *main)
{
    const QAction *item = main ? main->Command(QStringLiteral("MnAutoG")) : nullptr;
    return item && item->isChecked();
}

// A master table of the data module, opened for one look-up and closed again unless it was
// open already (the code guide or a master dialog may be reading it).
class MasterTable {
public:
    // Whether the table was open is noted before Open is called. Read afterwards, it would be true
    // each time and the destructor would leave the table open.
    explicit MasterTable(Table &table) : table_(table), wasOpen_(table.Active())
    {
        if (!wasOpen_)
            table_.Open();
    }
    ~MasterTable()
    {
        // Runs when a look-up is left by an exception too, so a refused value does not leave the
        // master open.
        if (!wasOpen_)
            table_.Close();
    }
    // Two copies would both remember a closed table, and the first one destroyed would close it
    // under the other.
    MasterTable(const MasterTable &) = delete;
    MasterTable &operator=(const MasterTable &) = delete;
    Table *operator->() { return &table_; }
    Table &operator*() { return table_; }

private:
    Table &table_;
    bool wasOpen_;
};

// The number of a code text; 0 for an empty text or one that is no number.
int codeNumber(const QString &text)
{
    // 0 serves as "no code" here, so callers test for 0 before they search a master. Full-width
    // digits are not converted first, unlike in listCode.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// The character a key press types, or a null character for keys that type none.
QChar typedChar(const QKeyEvent *event)
{
    // Arrow and function keys give no text and come back as the null character, which the key
    // handlers let pass.
    const QString text = event->text();
    return text.size() == 1 ? text.at(0) : QChar();
}

} // namespace

// The cover controls' entries and keys reach the window through this filter.
class TFrmMis::CoverEvents : public ui::WindowFilter {
public:
    explicit CoverEvents(TFrmMis *window) : ui::WindowFilter(window), window_(window) { }

protected:
    // Returning true swallows a key before the control sees it. Focus events and accepted keys
    // return false and reach the control as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const CoverControl *control = coverControl(watched);
        if (!control)
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        switch (event->type()) {
        // There is no test of the focus reason here, so the prompt and guide are also brought up
        // to date when the window is activated again.
        case QEvent::FocusIn:
            ui::guarded([&] { window_->CoverControlEnter(widget); });
            break;
        case QEvent::FocusOut:
            // Opening a popup menu or switching to another window is not leaving the field, so no
            // check and no error message follow in those two cases.
            if (watched->objectName() == QLatin1StringView("EditJyuKu")
                && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason
                && static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason) {
                // After the edit has written its text.
                QTimer::singleShot(0, window_,
                                   [w = window_] { ui::guarded([w] { w->EditJyuKuExit(); }); });
            }
            break;
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            // Comes first and does not swallow the key: the field's setter later reads which key
            // left the box, and the tests below still have to see the same key.
            if (control->keys & RememberKey)
                window_->EditKeiCDKeyDown(key);
            // Once F1 has been handled the event ends here, so neither the digit test nor the
            // control gets it.
            if ((control->keys & GuideKey) && window_->EditTanCDKeyDown(widget, key))
                return true;
            if ((control->keys & Digits)
                && window_->EditTeiMMKeyPress(qobject_cast<QLineEdit *>(widget), key))
                return true;
            if ((control->keys & LabourKeys) && window_->EditRou1KeyPress(key))
                return true;
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    TFrmMis *window_;
};

// ---- Binding -------------------------------------------------------------------------------

void TFrmMis::BindCover()
{
    // One filter object serves the whole table. It tells the controls apart by object name, so it
    // needs no state of its own for each control.
    auto *events = new CoverEvents(this);
    for (const CoverControl &control : CoverControls) {
        QWidget *widget = findChild<QWidget *>(QString::fromLatin1(control.name));
        if (!widget)
            continue;
        widget->installEventFilter(events);
        // The boxes of digits take plain keys, whatever the input method was left at.
        if (control.keys & (Digits | LabourKeys))
            ui::closeInputMethod(widget);
    }
    // Three characters, so 100 can be typed and 1000 cannot.
    ui->EditTanRistu->setMaxLength(3);

    // Routes the text typed for a field to one of the window's handlers. The handler is given the
    // field and has to store the value itself, which lets one handler serve several fields.
    const auto setText
        = [this](const char *field, void (TFrmMis::*handler)(Field &, const QString &)) {
              TblKen.FieldByName(field).OnSetText
                  = [this, handler](Field &f, const QString &text) { (this->*handler)(f, text); };
          };
    // These fields keep the text as typed, apart from the digit conversion for fields whose rule
    // allows digits only.
    for (const char *field : {"fMisNo", "fNengo2", "fMM2", "fDD2", "fTeiCD", "fTei1", "fTei2",
                              "fTRitsu", "fTanCD", "fTMei", "fHyodai", "fKeisyo", "fMemo"})
        setText(field, &TFrmMis::TblKenfMisNoSetText);
    // In these fields a short number stands for a code of the remarks master and is replaced by
    // that remark's text.
    for (const char *field : {"fKMei", "fKBasyo", "fKigen", "fBikou", "fGaiyo", "fHarai"})
        setText(field, &TFrmMis::TblKenfKMeiSetText);
    setText("fYY2", &TFrmMis::TblKenfYY2SetText);
    setText("fHasu", &TFrmMis::TblKenfHasuSetText);
    setText("fZHasu", &TFrmMis::TblKenfZHasuSetText);
    setText("fZSyori", &TFrmMis::TblKenfZSyoriSetText);
    setText("fZRitsu", &TFrmMis::TblKenfZRitsuSetText);
    setText("fKeiCD", &TFrmMis::TblKenfKeiCDSetText);
    setText("fPHyo", &TFrmMis::TblKenfPHyoSetText);
    setText("fTanKu", &TFrmMis::TblKenfTanKuSetText);
    setText("fSyaCD", &TFrmMis::TblKenfSyaCDSetText);
    // The setter stores the typed year plus fWa2, so this getter has to take it off again. The two
    // must be changed together.
    TblKen.FieldByName("fYY2").OnGetText
        = [this](Field &f, QString &text, bool display) { TblKenfYY2GetText(f, text, display); };
    // The five labour prices share one setter and one getter, which work on the field they are
    // handed rather than on a fixed name.
    for (int n = 1; n <= 5; ++n) {
        Field &labour = TblKen.FieldByName(QStringLiteral("fRoumu%1").arg(n));
        labour.OnSetText = [this](Field &f, const QString &text) { TblKenfRoumu1SetText(f, text); };
        labour.OnGetText = [this](Field &f, QString &text, bool display) {
            TblKenfRoumu1GetText(f, text, display);
        };
    }

    // The validators get no value passed on. They read it back from TblKen, so they depend on the
    // new value being readable there when they run.
    TblKen.FieldByName("fTeiCD").OnValidate = [this](Field &) { TblKenfTeiCDValidate(); };
    TblKen.FieldByName("fTanCD").OnValidate = [this](Field &) { TblKenfTanCDValidate(); };
    TblKen.FieldByName("fGrpCD").OnValidate = [this](Field &) { TblKenfGrpCDValidate(); };
    TblKen.FieldByName("fPHyo").OnValidate = [this](Field &) { TblKenfPHyoValidate(); };
    for (const char *field : {"fZRitsu", "fZHasu"})
        TblKen.FieldByName(field).OnValidate = [this](Field &) { TblKenfZRitsuValidate(); };

    // The fields' own ranges, as their rules declare them (FieldRules).
    for (const char *field : {"fMM2", "fDD2", "fTRitsu", "fZRitsu", "fGrpCD"})
        ApplyRuleRange(TblKen.FieldByName(field));

    ui->DBRadioGroup1->SetReadOnly(false);
    for (QPushButton *button : {ui->BtTis, ui->BtMisDrv}) {
        button->setEnabled(true);
        // Tab passes over BtTis, which takes the focus by a click only. BtMisDrv can be reached
        // both ways.
        button->setFocusPolicy(button == ui->BtTis ? Qt::ClickFocus : Qt::StrongFocus);
    }
    // BtTis is in the table as well. Qt keeps a filter object once per watched object, so its
    // entry is not handled twice.
    ui->BtTis->installEventFilter(events);
    connect(ui->BtTis, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtTisClick(); }); });
    connect(ui->BtSei, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtSeiClick(); }); });
    connect(ui->BtMisDrv, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { BtMisDrvClick(); }); });
}

// ---- Entry and keys ------------------------------------------------------------------------

void TFrmMis::CoverControlEnter(QWidget *control)
{
    const CoverControl *entry = coverControl(control);
    if (!entry)
        return;
    // Comes before the guide is considered, so the prompt changes even without a guide and for
    // BtTis, which leaves the guide alone.
    ShowFieldPrompt(entry->prompt);
    guide::CodeGuideLink *guide = guide::codeGuide();
    if (!guide || entry->guideList == KeepsGuide)
        return;
    if (entry->guideList == NoList) {
        // Only the automatic guide is taken away. One the user called up with F1 while the option
        // is off stays on screen.
        if (guideShownAutomatically(host()))
            guide->HideGuide();
        return;
    }
    // Set even while the guide is hidden, so that it already stands on this control's list when it
    // appears.
    guide->SetListKind(entry->guideList);
    if (guide->IsShown()) {
        guide->ShowCodeList();
    } else if (guideShownAutomatically(host())) {
        // The list is built before the guide appears, and the guide is shown without activation so
        // that typing goes on in the cover control.
        guide->ShowCodeList();
        guide->ShowWithoutActivating();
    }
}

// Returns true when the key is to be swallowed. It judges single key presses only, so pasted text
// is left to the setters and field rules.
bool TFrmMis::EditTeiMMKeyPress(QLineEdit *edit, QKeyEvent *event)
{
    const QChar ch = typedChar(event);
    // Ctrl and Alt combinations pass untouched. Otherwise shortcuts for copying and pasting would
    // be refused as non-digits.
    if (ch.isNull() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // Backspace, Enter, Escape and Tab also arrive as characters. They have to pass, or the box
    // could not be corrected or left.
    if (ch == u'\b' || ch == u'\r' || ch == u'\n' || ch == u'\x1b' || ch == u'\t')
        return false;
    bool refused = !(ch >= u'0' && ch <= u'9');
    // With text selected, the digit replaces it and the box does not grow. In a box of width 2
    // holding "12", a third digit is refused, but it is taken when "12" is selected.
    if (!refused && edit && !edit->hasSelectedText()) {
        const auto *dbEdit = qobject_cast<DBEdit *>(edit);
        const Field *field = dbEdit ? dbEdit->field() : nullptr;
        // A box bound to a field is limited by the field's display width. A plain edit falls back
        // on its own maximum length.
        const int width = field ? field->DisplayWidth() : edit->maxLength();
        refused = edit->text().size() >= width;
    }
    if (refused)
        ui::beep(ui::Beep::Default);
    return refused;
}

bool TFrmMis::EditRou1KeyPress(QKeyEvent *event)
{
    const QChar ch = typedChar(event);
    if (ch.isNull() || event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    // The point too: a price is raised by ten percent with "*1.1".
    static const QString passing = QStringLiteral("\b\r\n\x1b\t*+-/.0123456789");
    // Only the characters are checked here, not their order or number. Whether the whole makes a
    // price is decided by TypeLabourPrice when the text is stored.
    if (passing.contains(ch))
        return false;
    ui::beep(ui::Beep::Default);
    return true;
}

bool TFrmMis::EditTanCDKeyDown(QWidget *control, QKeyEvent *event)
{
    // F1 alone: with Ctrl, Shift or Alt it is another key.
    if (event->key() != Qt::Key_F1 || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    guide::CodeGuideLink *guide = guide::codeGuide();
    // F1 is swallowed even without a guide, so the control never acts on it.
    if (!guide)
        return true;
    // A guide that is already open got its list when the control was entered, so only the focus
    // has to move.
    if (!guide->IsShown()) {
        // The negative values NoList and KeepsGuide are not lists and must not be passed on as
        // one.
        if (const CoverControl *entry = coverControl(control); entry && entry->guideList >= 0)
            guide->SetListKind(entry->guideList);
        guide->ShowCodeList();
        guide->ShowWithoutActivating();
    }
    guide->FocusTiles();
    return true;
}

void TFrmMis::EditKeiCDKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Tab:
    // Recorded as Tab too. The direction is kept in shiftHeld_, which is set for Backtab below.
    case Qt::Key_Backtab:
        lastKey_ = 9;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        lastKey_ = 13;
        break;
    default:
        // The native key code is preferred. Without one, the mask cuts Qt's larger key value down
        // to 15 bits, so the result fits a qint16 and stays positive.
        lastKey_
            = qint16(event->nativeVirtualKey() ? event->nativeVirtualKey() : event->key() & 0x7fff);
        break;
    }
    // Qt reports Shift+Tab as Backtab, so that key counts as Shift held. Together with lastKey_
    // this tells the honorific setter whether the user is moving forward.
    shiftHeld_ = event->modifiers() == Qt::ShiftModifier || event->key() == Qt::Key_Backtab;
}

void TFrmMis::EditJyuKuExit()
{
    // The check is started by a timer after the focus has left, and the cover may have been closed
    // or emptied by then.
    if (!TblKen.Active() || TblKen.IsEmpty())
        return;
    const Field &order = TblKen.FieldByName("fJyuKu");
    const QString code = order.AsString();
    // An empty box counts as code 1: the name of code 1 is shown while the field itself stays
    // empty.
    const std::optional<int> n
        = code.trimmed().isEmpty() ? std::optional<int>(1) : listCode(order, code);
    if (n) {
        ui->EditJMei->setText(listName(order, *n));
        return;
    }
    // The value has already been written at this point, so it cannot be refused as in a setter.
    // The message and the returned focus ask the user to correct it.
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n受注区分コードの誤り"),
              ui::BoxKind::Warning);
    ui->EditJyuKu->setFocus(Qt::OtherFocusReason);
}

// ---- Text handlers -------------------------------------------------------------------------

void TFrmMis::TblKenfMisNoSetText(Field &field, const QString &text)
{
    // A record in Browse state has to be opened for editing before a value goes in. In Edit or
    // Insert state it is already open, and the other setters follow the same pattern.
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // A code of digits takes full-width digits as the digits they are; any other text is
    // refused by the field's rule, naming it.
    const FieldDomain *rule = field.Domain();
    field.SetAsString(rule && rule->digitsOnly ? systext::plainKeys(text).trimmed() : text);
}

void TFrmMis::TblKenfKMeiSetText(Field &field, const QString &text)
{
    // One to three plain digits are a code: "12" looks up remark 12, while "1234" or full-width
    // digits stay ordinary text. A remark of one to three plain digits therefore cannot be typed
    // literally.
    const bool code = !text.isEmpty() && text.size() <= 3
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!code) {
        field.SetAsString(text);
        return;
    }
    // A code that the master does not hold empties the field instead of leaving the digits in it
    // as a remark.
    MasterTable remarks(dbm().TblBco);
    field.SetAsString(remarks->FindKey({text.toInt()}) ? remarks->FieldByName("fBikou").AsString()
                                                       : QString());
}

void TFrmMis::TblKenfYY2SetText(Field &field, const QString &text)
{
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    bool ok = false;
    const int year = systext::plainKeys(text).trimmed().toInt(&ok);
    if (!text.trimmed().isEmpty() && !ok) {
        field.SetAsString(text); // the field's own conversion error
        return;
    }
    // The box takes a year of the era and the field keeps the sum. With 2018 in fWa2, a typed 6 is
    // stored as 2024.
    if (ok && year != 0) {
        field.SetAsInteger(TblKen.FieldByName("fWa2").AsInteger() + year);
        return;
    }
    // An empty text and a typed 0 both mean no year. The field gets 0, which the getter shows as
    // blank, and the era offset goes back to the one in TblDrv.
    field.SetAsInteger(0);
    const Field &era = dbm().TblDrv.FieldByName("fWa");
    TblKen.FieldByName("fWa2").SetAsInteger(era.AsInteger());
}

void TFrmMis::TblKenfYY2GetText(Field &field, QString &text, bool)
{
    text.clear();
    if (field.IsNull() || field.AsInteger() == 0)
        return;
    // Reverses the setter: 2024 with 2018 in fWa2 shows 6. Display and editing get the same text,
    // so an unchanged box reads back as the same year.
    const int year = field.AsInteger() - TblKen.FieldByName("fWa2").AsInteger();
    if (year != 0)
        text = QString::number(year);
}

void TFrmMis::TblKenfHasuSetText(Field &field, const QString &text)
{
    // Checked before the record is opened for editing, so a refused code leaves both the value and
    // the record's state as they were.
    const std::optional<int> n = listCode(field, text);
    if (!n)
        refuse(QStringLiteral("\r\n端数入力の誤り"));
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    field.SetAsInteger(*n);
    ui->EditTanHa->setText(listName(field, *n));
}

void TFrmMis::TblKenfZHasuSetText(Field &field, const QString &text)
{
    const std::optional<int> n = listCode(field, text);
    if (!n)
        refuse(QStringLiteral("\r\n端数入力の誤り"));
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    ui->EditHaName->setText(listName(field, *n));
    field.SetAsString(QString::number(*n));
}

// The tax-included price and amount beside the price and the amount, under tax mode 3 only.
void TFrmMis::ShowTaxIncludedColumns(bool shown)
{
    DBGridColumns &columns = ui->DBGrd1->Columns();
    const auto placeAfter = [this, &columns](const char *after, const char *field,
                                             const char *title, bool readOnly) {
        // A column that is already there keeps its place and width, so calling this again with the
        // same mode adds nothing twice.
        if (columns.IndexOf(QString::fromLatin1(field)) >= 0)
            return;
        const int at = columns.IndexOf(QString::fromLatin1(after));
        // The new column goes right behind its neighbour: found at position 3 of 8, it is inserted
        // at 4. If the neighbour is the last column or is not shown, the new one goes to the end.
        DBGridColumn &column
            = at < 0 || at == columns.Count() - 1 ? columns.Add() : columns.Insert(at + 1);
        column.SetFieldName(QString::fromLatin1(field));
        column.SetTitleCaption(QString::fromUtf8(title));
        column.SetTitleAlignment(Qt::AlignHCenter);
        column.SetImeMode(ImeMode::Disabled); // a price or an amount
        column.SetReadOnly(readOnly);
        // The field has to be listed in the column catalog, because the index found is used
        // directly to read the stock width.
        const int stock = ColumnCatalog()[size_t(CatalogIndexOfField(column.FieldName()))].width;
        column.SetWidth(layout::ShownColumnWidth(*ui->DBGrd1, column.FieldName(), stock));
    };
    if (shown) {
        placeAfter("fMTan", "fSouTan", "税込単価", false);
        placeAfter("fKin", "fSouKin", "税込金額", true);
    } else {
        // Each position is looked up just before its deletion, since removing the first column
        // shifts those behind it.
        for (const char *name : {"fSouTan", "fSouKin"}) {
            const int at = columns.IndexOf(QString::fromLatin1(name));
            if (at >= 0)
                columns.Delete(at);
        }
    }
}

void TFrmMis::TblKenfZSyoriSetText(Field &field, const QString &text)
{
    const std::optional<int> mode = listCode(field, text);
    if (!mode)
        refuse(QStringLiteral("\r\n消費税処理区分の誤り"));
    // Mode 1 is refused while the cover holds a tax amount. The message tells the user that it
    // comes from tax entered in the lines.
    if (*mode == 1 && TblKen.FieldByName("fZei").AsFloat() != 0)
        refuse(QStringLiteral("明細に消費税が入力されています。自動計算設定できません"));
    // Has to be read before the new mode is stored. A null field counts as mode 3, so choosing 3
    // there is no change and asks for no recalculation.
    const int previous = field.IsNull() ? 3 : field.AsInteger();
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    field.SetAsString(QString::number(*mode));
    ui->EditZei->setText(listName(field, *mode));

    ShowTaxIncludedColumns(*mode == 3);
    ShowTaxIncludedTotal(*mode);

    // Asked only on a real change into mode 3 with an amount present: 1 to 3 asks, 3 to 3 does
    // not. After No the columns are still shown, but the lines are not recalculated.
    if (*mode == 3 && previous != 3 && TblKen.FieldByName("fKin").AsFloat() != 0
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("\r\n見積書を再計算して税込単価、税込金額を設定しますか？"),
                     ui::BoxKind::Information, ui::Buttons::YesNo)
            == ui::Answer::Yes) {
        // The engine computes from the stored cover: the new mode is posted first.
        document_->PostCoverQuietly();
        K11Click(false);
        // The post closed the edit. The cover is opened again because the user is still in the
        // middle of entering it.
        TblKen.Edit();
    }
}

void TFrmMis::TblKenfZRitsuSetText(Field &field, const QString &text)
{
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // An emptied box does not store null but takes the rate kept in TblDrv.
    if (!text.isEmpty())
        field.SetAsString(text); // a rate that is no whole number fails the conversion
    else
        field.SetAsInteger(KeptValue(dbm().TblDrv.FieldByName("fZRitsu")).toInt());
}

void TFrmMis::TblKenfKeiCDSetText(Field &field, const QString &text)
{
    // The range is fixed at 1 to 4 because the code below gives each number its meaning: three set
    // texts and 4 for free text.
    const std::optional<int> n = codeInRange(text, 1, 4);
    if (!n)
        refuse(QStringLiteral("\r\n敬称コードの誤り"));
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    field.SetAsString(QString::number(*n));

    DBEdit *honorific = ui->EditKeisyo;
    // Only code 4 opens EditKeisyo for typing. With the other codes it is read-only and cannot
    // take the focus, so Tab passes over it.
    const bool typed = *n == 4;
    honorific->SetReadOnly(!typed);
    honorific->setFocusPolicy(typed ? Qt::StrongFocus : Qt::NoFocus);
    // Under code 4 the old honorific stays in the field as a start for the user's own text.
    if (!typed)
        TblKen.FieldByName("fKeisyo").SetAsString(nameOf(HonorificNames, *n));
    // Only Tab or Enter without Shift moves the focus on. Going backwards keeps the direction the
    // user chose.
    if ((lastKey_ == 9 || lastKey_ == 13) && !shiftHeld_) {
        // Code 4 leads to the honorific, which now has to be typed. Codes 1 to 3 lead straight to
        // the rate.
        QWidget *next = typed ? static_cast<QWidget *>(honorific) : ui->EditTanRistu;
        // The edit is still being left: the focus moves once that is done.
        QTimer::singleShot(0, next, [next] { next->setFocus(Qt::TabFocusReason); });
    }
}

void TFrmMis::TblKenfPHyoSetText(Field &field, const QString &text)
{
    const std::optional<int> n = listCode(field, text);
    if (!n)
        refuse(QStringLiteral("\r\n印刷表題コードの誤り"));
    // An empty field converts to 0, which is none of the title codes, so a first choice of 2
    // counts as a change to the bill.
    const int previous = field.AsString().toInt();
    // The title cannot leave code 2 while fNyuKu is 0 and a payment is present. The user has to
    // delete the payment lines first, as the message says.
    if (*n != 2 && previous == 2 && TblKen.FieldByName("fNyuKu").AsInteger() == 0
        && TblKen.FieldByName("fNyukin").AsFloat() != 0)
        refuse(QStringLiteral(
            "明細に入金行が入力されています。入金行を削除してから印刷表題を変更してください。"));
    // Taken before the new code is stored: the columns now on screen belong to the old title and
    // are saved under its kind.
    const int previousKind = LayoutKind();
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // The field has a validator, TblKenfPHyoValidate, which asks whether the condition names are
    // to follow the new title.
    field.SetAsString(QString::number(*n));
    ui->EdHyodai2->setText(listName(field, *n));

    const SettingsStore registry(SettingsStore::ReadOnly);
    static const char *const titleValues[] = {"Hyodai1Str", "Hyodai2Str", "Hyodai3Str"};
    static const char *const titleDefaults[] = {"御見積書", "御請求書", ""};
    // The title text is replaced whenever a code is entered, even by the same code, so a title
    // typed by hand is lost then. Code 2 reads Hyodai2Str with 御請求書 as default. Both arrays have
    // three entries, so the field's list may hold only codes 1 to 3.
    TblKen.FieldByName("fHyodai").SetAsString(
        KeptSettingsValue(registry, titleValues[*n - 1], QString::fromUtf8(titleDefaults[*n - 1])));

    // The billing dialog belongs to code 2 alone, and the MnMeiPat item to the other codes.
    ui->BtSei->setEnabled(*n == 2);
    EnableItem("MnMeiPat", *n != 2);
    // Without a main window the method ends here: the title and the buttons are set, but the grid
    // keeps its columns.
    if (!host())
        return;
    // The layout calls below are not told which window they work for. This object lives to the end
    // of the method and so covers them all.
    AsCurrentEstimate current(this);
    // The columns change only when the title enters or leaves code 2. Going from 1 to 3 runs
    // neither branch.
    if (*n != 2 && previous == 2) {
        // The bill's columns are saved before the estimate's replace them. In the other order the
        // estimate's columns would be saved as the bill's.
        layout::SaveGridColumns(dbm(), ::LayoutKind::Bill);
        SetShownPattern(0);
        layout::ApplyLineGridColumns(dbm(), ::LayoutKind::Estimate);
        UpdateListPricePanel();
    } else if (*n == 2 && previous != 2) {
        // Saved under the kind noted at the start, because the field already holds code 2 by now.
        layout::SaveGridColumns(dbm(), previousKind);
        layout::ApplyLineGridColumns(dbm(), ::LayoutKind::Bill);
        UpdateListPricePanel();
    }
}

void TFrmMis::TblKenfRoumu1SetText(Field &field, const QString &text)
{
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // The stored price is passed along with the text because an input such as "*1.1" counts from
    // it. The field's size goes in too, as the result is stored as text.
    const TypedLabourPrice typed = TypeLabourPrice(text, field.AsString(), field.Size());
    switch (typed.outcome) {
    case TypedLabourPrice::Outcome::Empty:
        field.SetAsString(typed.stored);
        return;
    // This case has no break because refuse does not return, so it cannot run on into the next
    // one.
    case TypedLabourPrice::Outcome::Malformed:
        pendingErrorColumn_ = 0;
        refuse(QStringLiteral("\r\n労務単価入力の誤り"));
    case TypedLabourPrice::Outcome::Refused:
        refuse(typed.message);
    case TypedLabourPrice::Outcome::Value:
        break;
    }
    field.SetAsString(typed.stored);
    pendingErrorColumn_ = 999;
}

void TFrmMis::TblKenfRoumu1GetText(Field &field, QString &text, bool displayText)
{
    const QString value = field.AsString().trimmed();
    // A price of 0 is shown as a blank box, just like an empty one.
    if (value.isEmpty() || value == u'0') {
        text.clear();
        return;
    }
    const std::optional<double> number = fmt::toFloat(value);
    // A stored text that is no number leaves the caller's text as it came in.
    if (!number)
        return;
    // While typing, the plain number: a text with thousands commas would not read back.
    text = displayText ? fmt::formatFloat(u"#,##0.###", *number) : value;
}

void TFrmMis::TblKenfTanKuSetText(Field &field, const QString &text)
{
    // An empty box is allowed and checked as code 1, so it cannot fail here.
    const std::optional<int> n
        = text.trimmed().isEmpty() ? std::optional<int>(1) : listCode(field, text);
    // Does not use refuse, because the focus has to be put back between the message and the abort.
    if (!n) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n単価区分の誤り"),
                  ui::BoxKind::Warning);
        ui->EditTanKu->setFocus(Qt::OtherFocusReason);
        abortSilently();
    }
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // An empty entry stays empty in the field although the name of code 1 is shown beside it.
    field.SetAsString(text.trimmed().isEmpty() ? QString() : QString::number(*n));
    ui->EditTankaMei->setText(listName(field, *n));
}

void TFrmMis::TblKenfSyaCDSetText(Field &field, const QString &text)
{
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    // An empty box means no company: 0 is stored and the name cleared, without opening the master.
    if (text.trimmed().isEmpty()) {
        field.SetAsInteger(0);
        ui->DbSyaMei->clear();
        return;
    }
    MasterTable companies(dbm().TblSya);
    bool ok = false;
    const int code = text.trimmed().toInt(&ok);
    // Nothing has been written to the field yet, so an unknown code leaves the previous company
    // and its name standing.
    if (!ok || !companies->FindKey({code})) {
        ui::alert(ui::Beep::Information, QStringLiteral("自社名コードがありません！"),
                  ui::BoxKind::Error);
        abortSilently();
    }
    field.SetAsInteger(code);
    ui->DbSyaMei->setText(companies->FieldByName("fMei1").AsString());
    // Moves the guide to the same company, so that guide and cover agree after a code typed by
    // hand.
    if (guide::CodeGuideLink *guide = guide::codeGuide())
        guide->GoToListCode(6, code);
}

// ---- Validators ----------------------------------------------------------------------------

void TFrmMis::TblKenfTeiCDValidate()
{
    // Cleared on each new code. Otherwise a Yes given to an earlier unknown code would register
    // this one at the next post.
    RegisterCustomer = false;
    const QString code = TblKen.FieldByName("fTeiCD").AsString().trimmed();
    if (code.isEmpty()) {
        // These are the fields filled from the customer. The rate, rounding and group taken over
        // with them are kept.
        for (const char *name :
             {"fTei1", "fTei2", "fTAdd1", "fTAdd2", "fTTel1", "fTTel2", "fTYubin"})
            TblKen.FieldByName(name).Clear();
        return;
    }
    // A code that is no number becomes 0: it is not searched for, and no registration is offered.
    const int number = codeNumber(code);
    bool found = false;
    {
        // The inner braces close the customer master before the guide is moved and the question is
        // shown.
        MasterTable customers(dbm().TblTis);
        found = number != 0 && customers->FindKey({number});
        if (found) {
            // Customer field on the left, cover field on the right. The address names differ by a
            // T, as in fAdd1 and fTAdd1; CoverStored copies the same pairs the other way.
            const std::pair<const char *, const char *> copies[]
                = {{"fTei1", "fTei1"},    {"fTei2", "fTei2"},    {"fAdd1", "fTAdd1"},
                   {"fAdd2", "fTAdd2"},   {"fTel1", "fTTel1"},   {"fTel2", "fTTel2"},
                   {"fYubin", "fTYubin"}, {"fTRitsu", "fTRitsu"}};
            // A customer without a rounding code has 0 or nothing there and gets code 1, so the
            // cover receives a code of 1 or more.
            const int rounding = std::max(1, customers->FieldByName("fHasu").AsInteger());
            const int group = customers->FieldByName("fCD2").AsInteger();
            std::vector<std::pair<Field *, QVariant>> values;
            for (const auto &[from, to] : copies)
                values.emplace_back(&TblKen.FieldByName(to), customers->FieldByName(from).Value());
            values.emplace_back(&TblKen.FieldByName("fHasu"), rounding);
            values.emplace_back(&TblKen.FieldByName("fGrpCD"), group);
            // A customer's value the cover's field does not take refuses the code before
            // anything of the customer is written, naming the field and the customer.
            const QString place = QStringLiteral("提出先ｺｰﾄﾞ %1").arg(number);
            for (const auto &[to, value] : values)
                if (const QString refused = FieldRuleRefusal(*to, value, place); !refused.isEmpty())
                    throw DbError(refused, TblKen.ErrorTableName());
            for (const auto &[to, value] : values)
                to->SetValue(value);
            ui->EditTanHa->setText(listName(TblKen.FieldByName("fHasu"), rounding));
        }
    }
    if (found) {
        if (guide::CodeGuideLink *guide = guide::codeGuide())
            guide->GoToListCode(0, number);
    }
    // A Yes only sets the flag. The customer's name and address are still to be typed, so the
    // master row is written by CoverStored after the cover is posted.
    if (!found && number != 0
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("提出先コードがありません！追加登録しますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            == ui::Answer::Yes)
        RegisterCustomer = true;
}

void TFrmMis::TblKenfTanCDValidate()
{
    // Works like the customer's flag: it holds only for the code being checked now.
    RegisterStaff = false;
    const QString code = TblKen.FieldByName("fTanCD").AsString().trimmed();
    const int number = codeNumber(code);
    bool found = false;
    {
        MasterTable staff(dbm().TblTnt);
        found = number != 0 && staff->FindKey({number});
        if (found)
            TblKen.FieldByName("fTMei").SetAsString(staff->FieldByName("fTMei").AsString());
    }
    if (found) {
        if (guide::CodeGuideLink *guide = guide::codeGuide())
            guide->GoToListCode(1, number);
    }
    // As with customers, the answer is only remembered, so the name typed afterwards goes into the
    // new staff row.
    if (!found && !code.isEmpty() && number != 0
        && ui::alert(ui::Beep::Information,
                     QStringLiteral("担当者コードがありません！追加登録しますか？"),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo)
            == ui::Answer::Yes)
        RegisterStaff = true;
}

void TFrmMis::TblKenfGrpCDValidate()
{
    const int code = TblKen.FieldByName("fGrpCD").AsInteger();
    // 0 stands for no group, so the name goes too and no master is searched.
    if (code == 0) {
        TblKen.FieldByName("fGrpMei").Clear();
        return;
    }
    bool found = false;
    {
        MasterTable groups(dbm().TblGrp);
        found = groups->FindKey({code});
        if (found)
            TblKen.FieldByName("fGrpMei").SetAsString(groups->FieldByName("fMei").AsString());
    }
    // A Yes registers nothing: the cover's group name only shows what the group master
    // holds, so a new group would have no name to take.
    if (!found)
        ui::alert(ui::Beep::Information,
                  QStringLiteral("グループコードがありません！追加登録しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::YesNo);
}

void TFrmMis::TblKenfPHyoValidate()
{
    // Any answer but OK keeps the six condition names, which the user may have changed by hand.
    if (ui::alert(ui::Beep::Information, QStringLiteral("\r\n条件名を変更しますか？"),
                  ui::BoxKind::Confirmation, ui::Buttons::OkCancel)
        != ui::Answer::Ok)
        return;
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    MasterTable conditions(dbm().TblJMe);
    // The title code is the key of the condition master. Without a row for it the present names
    // stay.
    if (!conditions->FindKey({TblKen.FieldByName("fPHyo").AsString().toInt()}))
        return;
    for (int n = 1; n <= 6; ++n)
        TblKen.FieldByName(QStringLiteral("fJyo%1").arg(n))
            .SetAsString(conditions->FieldByName(QStringLiteral("fMei%1").arg(n)).AsString());
}

// ---- The cover's post ----------------------------------------------------------------------

void TFrmMis::CoverStored()
{
    // A code another user registered meanwhile is refused by the master's key: the row is
    // never written twice, whatever the order of the two posts.
    const auto registerCode = [this](Table &master, const char *what, const QString &code,
                                     const std::function<void(Table &)> &fill) {
        // Opens the master for this one row. Each failure below cancels the appended row before
        // the master is closed again.
        MasterTable table(master);
        table->Append();
        try {
            fill(*table);
            table->Post();
        } catch (const KeyViolation &) {
            // Only this registration is given up. The error ends here with a message, so a staff
            // registration still due goes ahead.
            table->Cancel();
            ui::alert(ui::Beep::Information,
                      QStringLiteral("他のﾕｰｻﾞｰが先に") + QString::fromUtf8(what)
                          + QStringLiteral(" ") + code + QStringLiteral(" を登録しています"),
                      ui::BoxKind::Warning);
        } catch (...) {
            // Other errors are passed on to the caller, but the unfinished row is dropped first.
            table->Cancel();
            throw;
        }
    };
    if (RegisterCustomer) {
        // Cleared before the attempt, so a failed registration is not repeated at the next post of
        // the cover.
        RegisterCustomer = false;
        const QString code = TblKen.FieldByName("fTeiCD").AsString().trimmed();
        registerCode(dbm().TblTis, "提出先ｺｰﾄﾞ", code, [this, &code](Table &customers) {
            customers.FieldByName("fTeiCD").SetAsInteger(codeNumber(code));
            const std::pair<const char *, const char *> copies[]
                = {{"fTei1", "fTei1"},  {"fTei2", "fTei2"},  {"fTRitsu", "fTRitsu"},
                   {"fHasu", "fHasu"},  {"fTAdd1", "fAdd1"}, {"fTAdd2", "fAdd2"},
                   {"fTTel1", "fTel1"}, {"fTTel2", "fTel2"}, {"fTYubin", "fYubin"}};
            for (const auto &[from, to] : copies)
                customers.FieldByName(to).SetValue(TblKen.FieldByName(from).Value());
            // A new customer starts without a group, even if the cover has one.
            customers.FieldByName("fCD2").SetAsInteger(0);
        });
    }
    if (RegisterStaff) {
        // If the customer's registration threw an error, this point is not reached and the staff
        // flag stays set for a later post.
        RegisterStaff = false;
        const QString code = TblKen.FieldByName("fTanCD").AsString().trimmed();
        registerCode(dbm().TblTnt, "担当者ｺｰﾄﾞ", code, [this, &code](Table &staff) {
            staff.FieldByName("fTanCD").SetAsInteger(codeNumber(code));
            staff.FieldByName("fTMei").SetAsString(TblKen.FieldByName("fTMei").AsString());
        });
    }
}

// ---- Picks of the code guide ---------------------------------------------------------------

void TFrmMis::PutCoverCodePick(int listKind, const QString &code, const QString &name)
{
    // QWidget::focusWidget gives this window's own focus child even while another window is
    // active. It is read before the picks below move the focus.
    QWidget *active = focusWidget();
    const auto put = [this](const char *field, const QString &text) {
        if (TblKen.State() == DataSetState::Browse)
            TblKen.Edit();
        // SetText goes through the field's text handler, so a picked code is treated like a typed
        // one.
        TblKen.FieldByName(field).SetText(text);
    };
    const auto focus = [](QWidget *next) {
        // A control that currently refuses the focus is passed over, and the focus stays where it
        // is.
        if (next->focusPolicy() != Qt::NoFocus)
            next->setFocus(Qt::OtherFocusReason);
    };
    switch (listKind) {
    case 0:
        put("fTeiCD", code);
        focus(ui->EditKeiCD);
        break;
    case 1:
        put("fTanCD", code);
        focus(ui->EditTanMei);
        break;
    case 2: {
        static const QStringList remarks {
            QStringLiteral("EditKouMei"),   QStringLiteral("EditKouBasyo"),
            QStringLiteral("EditYuuKigen"), QStringLiteral("EditBikou"),
            QStringLiteral("EdGaiyo"),      QStringLiteral("EdHarai")};
        auto *edit = qobject_cast<DBEdit *>(active);
        // A remark goes into the box the user was in. If that is none of these six, there is no
        // target and the pick is dropped.
        if (!edit || !remarks.contains(edit->objectName()))
            return;
        if (TblKen.State() == DataSetState::Browse)
            TblKen.Edit();
        // Stored directly and not through SetText: a remark such as "12" would otherwise be taken
        // for a code and looked up again.
        edit->field()->SetAsString(name);
        break;
    }
    case 6:
        put("fSyaCD", code);
        focus(ui->EditMisNo2);
        break;
    case 9:
        if (TblKen.State() == DataSetState::Browse)
            TblKen.Edit();
        // BindCover gives this field no text handler, so the number is set directly. A code that
        // is no number becomes 0, which the validator treats as no group.
        TblKen.FieldByName("fGrpCD").SetAsInteger(codeNumber(code));
        focus(ui->EdGrpMei);
        break;
    default:
        break;
    }
}

// ---- The cover's dialogs -------------------------------------------------------------------

void TFrmMis::BtSeiClick()
{
    TFrSeikyu dialog(this);
    dialog.InitPaymentMode();
    dialog.exec();
}

void TFrmMis::BtTisClick()
{
    {
        // The braces destroy the dialog before the prompt of BtTis is shown again.
        TFrTisInfo dialog(this);
        dialog.exec();
    }
    ShowFieldPrompt(49);
}

void TFrmMis::BtMisDrvClick()
{
    TFrMisDrv dialog(this);
    // The field counts from 1 and the dialog from 0: a stored 1 selects index 0, and a stored 0
    // gives -1. Saving adds the 1 back.
    dialog.SetKinHaIndex(TblKen.FieldByName("fKinHa").AsInteger() - 1);
    dialog.SetTaniPerIndex(TblKen.FieldByName("fTaniPer").AsInteger());
    // Cancelling leaves the cover as it was and starts no recalculation.
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (TblKen.State() == DataSetState::Browse)
        TblKen.Edit();
    TblKen.FieldByName("fKinHa").SetAsInteger(dialog.KinHaIndex() + 1);
    // This field holds the index itself. A dialog without a selection returns -1, which is stored
    // as 0.
    TblKen.FieldByName("fTaniPer").SetAsInteger(std::max(0, dialog.TaniPerIndex()));
    ShowCalcSettings();
    // The engine computes with the stored settings.
    document_->PostCoverQuietly();
    // Has to follow the post, or the lines would be recalculated with the old settings.
    K11Click(false);
}
