/*
 * Scales a level of an estimate to a typed total, on the estimate itself or on a scratch copy.
 * ShowCurrentTotal must come first: it sets the key, level and current totals the factor rests on.
 * OK and the two copy buttons then take the same path of checking input, saving settings, posting
 * edits and forming a factor. OK makes a trial run that keeps nothing and then rewrites the
 * estimate; the others adjust a copy under ScratchKey and preview it or open it as a new estimate.
 * A confirmed preview returns through apply.
 */
#include "estimate/KinSet.h"

#include "core/FieldNumbers.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "estimate/EstimateCopies.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "files/LeftBehind.h"
#include "files/Zmio7.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"
#include "tools/ui/Sisan.h"

#include "ui_KinSet.h"

#include <QKeyEvent>
#include <algorithm>

std::function<bool(TFrSisan &)> TFrmKin::PreviewHook;

namespace {

// The key of the scratch copy a trial adjusts.
const QString ScratchKey = QStringLiteral("FrmMis_zzz");

// One list serves all six bands: a band takes the first BandItemCounts[i] items, so the stored
// index is simply the position in this list.
const QStringList BandItems
    = {QStringLiteral("初期設定"), QStringLiteral("整数"),     QStringLiteral("10"),
       QStringLiteral("100"),      QStringLiteral("1,000"),    QStringLiteral("10,000"),
       QStringLiteral("100,000"),  QStringLiteral("1,000,000")};

QString settingsPath(const TFrmDbm &dbm)
{
    return AliasDir(dbm, QStringLiteral("ZMROINI7")) + QString::fromLatin1(amount::KinSettingsFile);
}

// The band choices of the settings record (fTHasu1 … fTHasu6), each within its list.
amount::BandChoices settingsBands(TFrmDbm &dbm)
{
    // All zeros, the first item of each list, is the answer while the settings table is closed or
    // empty.
    amount::BandChoices bands {};
    Table &settings = dbm.TblDrv;
    if (!settings.Active() || settings.IsEmpty())
        return bands;
    for (int i = 0; i < amount::BandCount; ++i) {
        const int index
            = engine::intOf(settings.FieldByName(QStringLiteral("fTHasu%1").arg(i + 1)));
        // An index outside its list falls back to 0: for a list of five items 4 stays 4, while 5
        // and -1 become 0.
        bands[i] = index >= 0 && index < amount::BandItemCounts[i] ? index : 0;
    }
    return bands;
}

// The scratch copy's rows go whatever ends the trial.
class ScratchRows {
public:
    // Rows left under the scratch key would mix with the copy about to be loaded, so they are
    // deleted at the start as well as at the end.
    explicit ScratchRows(TFrmDbm &dbm) : dbm_(dbm) { dbm_.DeleteEstimateRows(ScratchKey); }
    ~ScratchRows()
    {
        // An exception leaving a destructor ends the program, so a failed delete is swallowed
        // here.
        try {
            dbm_.DeleteEstimateRows(ScratchKey);
        } catch (...) {
            // Leaving after an error: the error being reported is the one that matters.
        }
    }
    // A copied guard would delete the rows at the end of its own life, while the first one still
    // needs them.
    ScratchRows(const ScratchRows &) = delete;
    ScratchRows &operator=(const ScratchRows &) = delete;

private:
    TFrmDbm &dbm_;
};

} // namespace

TFrmDbm &TFrmKin::dbm() const
{
    return window_.Document().DataModule();
}

TFrmKin::TFrmKin(TFrmMis &window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmKin), window_(window)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this,
                    {{"EdHsyCD1", "金額変更しない品種 1."},
                     {"EdHsyCD2", "金額変更しない品種 2."},
                     {"EdHsyCD3", "金額変更しない品種 3."},
                     {"EdHsyCD4", "金額変更しない品種 4."},
                     {"EdHsyCD5", "金額変更しない品種 5."},
                     {"EdHinCD1", "金額変更しない品ｺｰﾄﾞ 1."},
                     {"EdHinCD2", "金額変更しない品ｺｰﾄﾞ 2."},
                     {"EdHinCD3", "金額変更しない品ｺｰﾄﾞ 3."},
                     {"EdHinCD4", "金額変更しない品ｺｰﾄﾞ 4."},
                     {"EdHinCD5", "金額変更しない品ｺｰﾄﾞ 5."}});
    setObjectName(QStringLiteral("FrmKin"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    QComboBox *bands[]
        = {ui->ComboT1, ui->ComboT2, ui->ComboT3, ui->ComboT4, ui->ComboT5, ui->ComboT6};
    for (int i = 0; i < amount::BandCount; ++i) {
        // The second list needs at least five items, since items[4] is overwritten. It is blanked,
        // not removed, so the stored indices keep their positions.
        QStringList items = BandItems.mid(0, amount::BandItemCounts[i]);
        if (i == 1)
            items[4] = QString(); // 100-999 has no thousands; its fifth item stays empty
        bands[i]->addItems(items);
    }
    // Kept settings win over the settings record. Without them the bands come from the record and
    // the exclusion boxes stay as the form sets them up.
    const amount::BandChoices defaults = settingsBands(dbm());
    const std::optional<amount::KinSettings> kept
        = amount::ReadKinSettings(settingsPath(dbm()), defaults);
    for (int i = 0; i < amount::BandCount; ++i)
        bands[i]->setCurrentIndex(kept ? kept->bands[i] : defaults[i]);
    const auto edits = exclusionEdits();
    for (int i = 0; i < 10; ++i) {
        if (kept)
            edits[i]->setText(kept->exclusions[i]);
        // The event filter judges key presses; text committed by an input method reaches a box as
        // another kind of event.
        ui::closeInputMethod(edits[i]);
        edits[i]->installEventFilter(this);
    }
    ui::closeInputMethod(ui->Edit2);
    ui->Edit2->installEventFilter(this);
    // Chosen before the signal is connected, so Combo1Change does not run while the current totals
    // are still unset.
    ui->Combo1->setCurrentIndex(0);

    // Turns a member function into a slot that runs inside guarded. The slot takes no arguments,
    // so it also fits signals that carry an index or a checked state.
    const auto guard = [this](auto work) {
        return [this, work] { ui::guarded([this, work] { (this->*work)(); }); };
    };
    connect(ui->Combo1, &QComboBox::currentIndexChanged, this, guard(&TFrmKin::Combo1Change));
    connect(ui->Button3, &QPushButton::clicked, this, guard(&TFrmKin::Button3Click));
    connect(ui->Button1, &QPushButton::clicked, this, guard(&TFrmKin::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Both buttons share one handler; the captured pointer tells it which of them was pressed.
    for (QPushButton *button : {ui->BtCalc, ui->BtNew})
        connect(button, &QPushButton::clicked, this,
                [this, button] { ui::guarded([this, button] { BtCalcClick(button); }); });
    if (parent)
        move(parent->window()->geometry().center() - rect().center());
}

TFrmKin::~TFrmKin()
{
    ui::releaseForm(this, ui);
}

// Kinds sit at even positions and codes at odd ones. CheckInput, the saved settings and
// ExclusionsOf all go by this order, so a change here would assign saved codes to the wrong boxes.
std::array<QLineEdit *, 10> TFrmKin::exclusionEdits() const
{
    return {ui->EdHsyCD1, ui->EdHinCD1, ui->EdHsyCD2, ui->EdHinCD2, ui->EdHsyCD3,
            ui->EdHinCD3, ui->EdHsyCD4, ui->EdHinCD4, ui->EdHsyCD5, ui->EdHinCD5};
}

amount::BandChoices TFrmKin::bandChoices() const
{
    return {ui->ComboT1->currentIndex(), ui->ComboT2->currentIndex(), ui->ComboT3->currentIndex(),
            ui->ComboT4->currentIndex(), ui->ComboT5->currentIndex(), ui->ComboT6->currentIndex()};
}

int TFrmKin::shownLevel() const
{
    return level_;
}

// Digits, Backspace, Enter and Esc pass; any other key beeps and is dropped.
bool TFrmKin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys held with Ctrl or Alt (the paste key) type nothing.
        if (ui::typesCharacter(*key) && text.size() == 1 && (text[0] < u'0' || text[0] > u'9')) {
            ui::beep(ui::Beep::Default);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Keeps the key and level for the later runs. Combo1Change is called directly because new totals
// do not change the combo's index, so no signal would refresh Edit1.
void TFrmKin::ShowCurrentTotal(const QString &key, int level)
{
    key_ = key;
    level_ = level;
    KinCurrentTotals = amount::CurrentTotals(dbm(), key, level);
    Combo1Change();
}

void TFrmKin::Combo1Change()
{
    // A combo with nothing chosen gives -1, which is held at 0 to stay within the two totals.
    const int mode = std::clamp(ui->Combo1->currentIndex(), 0, 1);
    ui->Edit1->setText(fmt::formatScaled(u"#,##0", KinCurrentTotals[mode].raw()));
}

// Only the lists change; the kept settings stay as they are until the next run that passes
// CheckInput saves them.
void TFrmKin::Button3Click()
{
    const amount::BandChoices bands = settingsBands(dbm());
    QComboBox *lists[]
        = {ui->ComboT1, ui->ComboT2, ui->ComboT3, ui->ComboT4, ui->ComboT5, ui->ComboT6};
    for (int i = 0; i < amount::BandCount; ++i)
        lists[i]->setCurrentIndex(bands[i]);
}

// Stops at the first bad box and puts the focus there. An exclusion text strToInt cannot read
// throws out of this method, which ends the command before anything is saved.
bool TFrmKin::CheckInput()
{
    const auto refuse = [this](const QString &message, QLineEdit *edit) {
        ui::alert(ui::Beep::Information, message, ui::BoxKind::Error, ui::Buttons::Ok, this);
        edit->setFocus();
        return false;
    };
    // An empty target becomes 0, so it meets the request to enter an amount and not the message
    // about an invalid number.
    if (ui->Edit2->text().trimmed().isEmpty())
        ui->Edit2->setText(QStringLiteral("0"));
    try {
        if (targetAmount().isZero())
            return refuse(QStringLiteral("\r\n設定金額を入力してください"), ui->Edit2);
    } catch (const NumberError &e) {
        return refuse(QStringLiteral("\r\n") + e.message(), ui->Edit2);
    }
    const auto edits = exclusionEdits();
    for (int i = 0; i < 5; ++i) {
        // Reads the boxes in pairs: i = 2 takes edits[4] and edits[5], the third kind and the
        // third code.
        QLineEdit *kind = edits[2 * i];
        QLineEdit *code = edits[2 * i + 1];
        if (!kind->text().isEmpty()) {
            const int value = fmt::strToInt(kind->text());
            // Both ends are allowed: 100 and 9999 pass, 99 and 10000 are refused. Empty boxes are
            // skipped.
            if (value < 100 || value > 9999)
                return refuse(QStringLiteral("\r\n品種コードは100から9999の値で入力してください"),
                              kind);
        }
        if (!code->text().isEmpty()) {
            const int value = fmt::strToInt(code->text());
            // The lower bound itself is refused here: 1000 fails, 1001 and 90999 pass.
            if (value <= 1000 || value > 90999)
                return refuse(QStringLiteral("\r\n品名コードは1001から90999の値で入力してください"),
                              code);
        }
    }
    return true;
}

// Runs before the factor is known, so the choices are kept even when the run is then refused. The
// target and the mode are not among them.
void TFrmKin::SaveSettings()
{
    amount::KinSettings settings;
    settings.bands = bandChoices();
    const auto edits = exclusionEdits();
    for (int i = 0; i < 10; ++i)
        settings.exclusions[i] = edits[i]->text();
    amount::WriteKinSettings(settingsPath(dbm()), settings);
}

// Whole yen up to the largest amount the estimate holds, not just what 32 bits hold.
Fixed TFrmKin::targetAmount() const
{
    const QString text = ui->Edit2->text().trimmed();
    // Allows plain digits alone: 1000 passes, while 1,000, -5 and 10.5 throw NumberError.
    const bool digits = !text.isEmpty()
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits)
        throw NumberError(NumberError::Kind::NotANumber,
                          u'\'' + text + QStringLiteral("' は有効な整数値ではありません"));
    return Fixed::parse(text);
}

// Call after CheckInput: targetAmount throws on a target that is not a number. The remainder item
// comes from the settings record, not from the dialog.
amount::Choices TFrmKin::choices() const
{
    amount::Choices c;
    c.mode = ui->Combo1->currentIndex() == 1 ? amount::Mode::Cost : amount::Mode::Estimate;
    c.target = targetAmount();
    c.bands = bandChoices();
    std::array<QString, 10> texts;
    const auto edits = exclusionEdits();
    for (int i = 0; i < 10; ++i)
        texts[i] = edits[i]->text();
    c.exclusions = amount::ExclusionsOf(texts);
    amount::ReadRemainderItem(dbm().TblDrv, c);
    return c;
}

void TFrmKin::Button1Click()
{
    apply(false);
}

bool TFrmKin::formFactor(const amount::Choices &c, amount::ScaleFactorResult &factor)
{
    // The mode serves as index into KinCurrentTotals, so its values must follow the order of the
    // totals there, estimate first and cost second.
    factor = amount::ScaleFactor(dbm(), key_, level_, KinCurrentTotals[int(c.mode)], c);
    if (factor.outcome == amount::FactorOutcome::Scale)
        return true;
    ui::alert(ui::Beep::Information,
              factor.outcome == amount::FactorOutcome::OutOfReach
                  ? amount::OutOfReachMessage(factor.fixedPart)
                  : amount::NothingToScaleMessage(),
              ui::BoxKind::Error, ui::Buttons::Ok, this);
    ui->Edit2->setFocus();
    return false;
}

// Asks nothing when the target is reached; otherwise any answer but Yes stops the run.
bool TFrmKin::acceptShortfall(const amount::Choices &c, const amount::Outcome &outcome)
{
    if (outcome.shortfall == amount::Shortfall::None)
        return true;
    return ui::alert(ui::Beep::Information, amount::ShortfallQuestion(c.target, outcome, c),
                     ui::BoxKind::Confirmation, ui::Buttons::YesNo, this)
        == ui::Answer::Yes;
}

void TFrmKin::apply(bool shortfallAnswered)
{
    if (!CheckInput())
        return;
    SaveSettings();
    // A line still being edited must be posted first, or the factor would be formed without it.
    window_.Document().PostEdits();
    const amount::Choices c = choices();
    amount::ScaleFactorResult factor;
    if (!formFactor(c, factor))
        return;
    if (!shortfallAnswered) {
        // What the run reaches is known only by running it: a run that keeps nothing first,
        // so that a refusal leaves the estimate and its undo step as they were.
        amount::Outcome trial;
        {
            // The block ends before the question, so the busy cursor is gone by the time the user
            // has to answer.
            ui::BusyCursor busy;
            trial = amount::ApplyAmountSetting(dbm(), key_, level_, factor.factor, c,
                                               RemainderLinePos, amount::Keep::Nothing);
        }
        // The trial worked on the estimate's own key, so TblKen is read again before anything else
        // is shown.
        window_.Document().TblKen.Refresh();
        if (!acceptShortfall(c, trial))
            return;
    }
    {
        ui::BusyCursor busy;
        // Without Keep::Nothing the amounts now stay, and Rewrite makes the run one undoable
        // change. ShowLevel follows so that the window shows the new amounts.
        window_.Document().Rewrite([&] {
            amount::ApplyAmountSetting(dbm(), key_, level_, factor.factor, c, RemainderLinePos);
        });
        window_.ShowLevel(level_);
    }
    accept();
}

// Shares apply's checks, then adjusts a copy. Refusing the shortfall or closing the preview
// without confirming leaves the estimate's lines unscaled and this dialog open.
void TFrmKin::BtCalcClick(QPushButton *sender)
{
    if (!CheckInput())
        return;
    SaveSettings();
    PasteAvailable = false;
    window_.Document().PostEdits();
    const amount::Choices c = choices();
    // Computed on the estimate itself, which the copy equals.
    amount::ScaleFactorResult factor;
    if (!formFactor(c, factor))
        return;
    bool confirmed = false;
    zmio::EstimateWindowState copied;
    {
        // Declared first in its block, so the scratch rows go on every way out, and before a
        // confirmed trial rewrites the real estimate.
        ScratchRows scratch(dbm());
        amount::Outcome outcome;
        {
            ui::BusyCursor busy;
            {
                // The copy is made by writing the estimate to a file and loading it under the
                // scratch key. The file object has to live until the load is done.
                zmio::ScratchEstimate file;
                {
                    window_.Document().TblMei.DisableControls();
                    // Resumes the display also when the write throws; otherwise the window's lines
                    // would stay suspended.
                    struct Resume {
                        Table &lines;
                        ~Resume() { lines.EnableControls(); }
                    } resume {window_.Document().TblMei};
                    file.write(dbm(), key_, window_.Context().state);
                }
                zmio::LoadEstimateFile(dbm(), file.path(), ScratchKey, &copied);
            }
            // Needs no Rewrite: the changed rows belong to the scratch key, not to the estimate
            // the user can undo.
            outcome = amount::ApplyAmountSetting(dbm(), ScratchKey, level_, factor.factor, c,
                                                 RemainderLinePos);
        }
        if (!acceptShortfall(c, outcome))
            return;
        // Both branches read the rows under ScratchKey and so must run before the guard's block
        // ends.
        if (sender == ui->BtNew)
            newEstimateFromCopy(copied);
        else
            confirmed = preview();
    }
    // The confirmed result is not copied back; apply computes it again on the estimate. For BtNew
    // confirmed stays false, and the dialog just closes.
    if (confirmed)
        apply(true);
    else if (sender == ui->BtNew)
        accept();
}

bool TFrmKin::preview()
{
    TFrSisan sisan(window_.Key(), ScratchKey, this);
    const QString subject = window_.Document().CoverText("fKMei");
    sisan.FillPreviewTree(subject.isEmpty() ? window_.Document().CoverText("fMisNo2") : subject);
    // Set before ShowTotals, so that the totals are shown for the chosen mode.
    sisan.ShowCost = ui->Combo1->currentIndex() == 1 ? 1 : 0;
    sisan.ShowTotals();
    sisan.SelectLevel(level_);
    if (PreviewHook)
        return PreviewHook(sisan);
    return sisan.exec() == QDialog::Accepted;
}

// The adjusted copy as a new untitled estimate, its rows passing to the new window with the
// grid layouts they carry.
void TFrmKin::newEstimateFromCopy(const zmio::EstimateWindowState &copied)
{
    EstimateFromRows(dbm(), ScratchKey, copied);
}
