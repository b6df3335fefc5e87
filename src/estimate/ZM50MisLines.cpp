// Line entry of the estimate window: the code of a line (parsing, checks against the masters,
// completion from the item master), quantities and prices with their limits, the other line
// fields, and what happens before and after a line is stored.
#include "estimate/ZM50MisLines.h"
#include "estimate/ZM50Mis.h"

#include "app/ZMmain.h"
#include "core/FieldNumbers.h"
#include "core/LineEntry.h"
#include "core/LineVocabulary.h"
#include "core/SelKake.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "core/myLib50Ui.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/Cp932.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "tools/SetSu.h"

#include "ui_SetSu.h"
#include "ui_ZM50Mis.h"

#include <QLabel>
#include <QScopedValueRollback>
#include <QTimer>
#include <QTreeWidget>

using engine::num;
using engine::put;
using engine::textNum;

int TFrmMis::BackupDelayMs = 1500;

namespace {

bool isDigits(const QString &text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Opens a table of the data module for one look-up and closes it again when it was closed.
class Opened {
public:
    explicit Opened(Table &table) : table_(table), opened_(!table.Active())
    {
        if (opened_)
            table_.Open();
    }
    ~Opened()
    {
        if (opened_)
            table_.Close();
    }
    Opened(const Opened &) = delete;
    Opened &operator=(const Opened &) = delete;

private:
    Table &table_;
    bool opened_;
};

// The fields whose typed text the table-style input refuses by the line's kind.
const QStringList &GuardedFields()
{
    static const QStringList fields {
        QStringLiteral("FMTAN"),   QStringLiteral("FMGEN"),   QStringLiteral("FKIN"),
        QStringLiteral("FTEITAN"), QStringLiteral("FHINSYU"), QStringLiteral("FHATCD"),
        QStringLiteral("FHINBAN"), QStringLiteral("FKAMEI0"), QStringLiteral("FKAMEI1"),
        QStringLiteral("FKAMEI2"), QStringLiteral("FKAMEI3"), QStringLiteral("FKAMEI4"),
        QStringLiteral("FKAMEI5"), QStringLiteral("FKAKE"),   QStringLiteral("FDATE"),
        QStringLiteral("FMASTAN"), QStringLiteral("FMASGEN"), QStringLiteral("FMKAKE1"),
        QStringLiteral("FMKAKE2"), QStringLiteral("FMKAKE3"), QStringLiteral("FMKAKE4"),
        QStringLiteral("FMKAKE5"), QStringLiteral("FRITSU1"), QStringLiteral("FRITSU2"),
        QStringLiteral("FHOKYU")};
    return fields;
}

// The letter a composite formula's "T" stands for, by factor number.
QString factorLetter(int number)
{
    static const char *const letters[] = {"C", "D", "Q", "R", "S"};
    return number >= 1 && number <= 5 ? QString::fromLatin1(letters[number - 1])
                                      : QStringLiteral("T");
}

} // namespace

// ---- State ---------------------------------------------------------------------------------

LineEntryState::LineEntryState(TFrmMis &window) : window_(window)
{
    backupTimer.setSingleShot(true);
    QObject::connect(&backupTimer, &QTimer::timeout, &window,
                     [this] { ui::guarded([this] { window_.FlushBackup(); }); });
}

LineEntryState::~LineEntryState() = default;

Table &LineEntryState::storedLines()
{
    if (!stored_) {
        stored_ = std::make_unique<Table>(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
        stored_->SetSessionName(QStringLiteral("Session0"));
    }
    if (!stored_->Active())
        stored_->Open();
    return *stored_;
}

LineEntryState::Quiet::Quiet(TFrmMis &window, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        Field &field = window.TblMei.FieldByName(name);
        saved_.push_back({&field, std::exchange(field.OnValidate, nullptr)});
    }
}

LineEntryState::Quiet::~Quiet()
{
    for (auto &[field, handler] : saved_)
        field->OnValidate = std::move(handler);
}

// ---- Binding -------------------------------------------------------------------------------

void TFrmMis::BindLineHandlers()
{
    lines_ = std::make_shared<LineEntryState>(*this);
    auto text = [this](const char *name, void (TFrmMis::*handler)(Field &, const QString &)) {
        TblMei.FieldByName(name).OnSetText
            = [this, handler](Field &f, const QString &t) { (this->*handler)(f, t); };
    };
    auto validate = [this](const char *name, void (TFrmMis::*handler)(Field &)) {
        TblMei.FieldByName(name).OnValidate = [this, handler](Field &f) { (this->*handler)(f); };
    };
    text("fHinCD", &TFrmMis::TblMeifHinCDSetText);
    validate("fHinCD", &TFrmMis::TblMeifHinCDValidate);
    for (const char *name : {"fMSu", "fGSu"})
        text(name, &TFrmMis::TblMeifMSuSetText);
    for (const char *name : {"fMTan", "fMGen", "fKin", "fTeiTan"})
        text(name, &TFrmMis::TblMeifMTanSetText);
    text("fSouTan", &TFrmMis::TblMeifSouTanSetText);
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan"})
        validate(name, &TFrmMis::TblMeifMSuValidate);
    validate("fTani", &TFrmMis::TblMeifTaniValidate);
    text("fHinsyu", &TFrmMis::TblMeifHinsyuSetText);
    text("fMei", &TFrmMis::TblMeifMeiSetText);
    text("fTani", &TFrmMis::TblMeifTaniSetText);
    text("fKake", &TFrmMis::TblMeifKakeSetText);
    TblMei.FieldByName("fKake").OnValidate = [this](Field &) { CalcFactorProducts(); };
    for (const char *name :
         {"fHinban", "fKaMei0", "fKaMei1", "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5"})
        text(name, &TFrmMis::TblMeifHinbanSetText);
    for (const char *name : {"fMasTan", "fMasGen", "fMKake1", "fMKake2", "fMKake3", "fMKake4",
                             "fMKake5", "fRitsu1", "fRitsu2", "fHokyu"})
        text(name, &TFrmMis::TblMeifMasTanSetText);
    text("fKake1", &TFrmMis::TblMeifKake1SetText);
    text("fHatCD", &TFrmMis::TblMeifHatCDSetText);
    text("fDate", &TFrmMis::TblMeifDateSetText);
    TblMei.FieldByName("fRitsu1").SetMinValue(-999);
    TblMei.FieldByName("fRitsu1").SetMaxValue(999);
    TblMei.FieldByName("fRitsu2").SetMinValue(-999);
    TblMei.FieldByName("fRitsu2").SetMaxValue(999);
    BindLineDisplay();

    TblMei.BeforePost = [this](DataSet &d) { TblMeiBeforePost(d); };
    TblMei.AfterPost = [this](DataSet &d) { TblMeiAfterPost(d); };
    TblMei.AfterCancel = [this](DataSet &d) { TblMeiAfterCancel(d); };
    TblMei.AfterInsert = [this](DataSet &d) { TblMeiAfterInsert(d); };
    BindGridHandlers();
}

// ---- Helpers -------------------------------------------------------------------------------

Field &TFrmMis::line(const char *name)
{
    return TblMei.FieldByName(name);
}

int TFrmMis::shownLevel() const
{
    return ui->LKouNo->text().toInt();
}

int TFrmMis::lineKind()
{
    return line("fGyoKu").AsInteger();
}

int TFrmMis::lineCodeValue()
{
    return engine::lineCode(line("fHinCD").AsString());
}

// The refusal of an entry: the asterisk beep and the box, the column remembered as the one
// to correct, the entry dropped.
void TFrmMis::refuseEntry(const QString &text, bool error, bool pending)
{
    if (pending)
        PendingErrorColumnValue = ui->DBGrd1->SelectedIndex();
    ui::alert(ui::Beep::Information, text, error ? ui::BoxKind::Error : ui::BoxKind::Warning,
              ui::Buttons::Ok, this);
    abortSilently();
}

// ---- Entry allowed -------------------------------------------------------------------------

bool TFrmMis::EntryAllowed(const Field &field)
{
    if (!TableInput())
        return true;
    const QString name = field.FieldName().toUpper();
    if (!GuardedFields().contains(name))
        return true;
    switch (lineKind()) {
    case int(LineKind::Normal): {
        const int code = lineCodeValue();
        if (code >= 1 && code <= LastLevelCode)
            return false;
        return name != u"FKIN";
    }
    case int(LineKind::Tax):
    case int(LineKind::Subtotal):
        return false;
    case int(LineKind::Note):
        return name != u"FHATCD";
    case int(LineKind::PriceText):
        return name != u"FMGEN";
    default:
        return true;
    }
}

// ---- A. The typed code ---------------------------------------------------------------------

void TFrmMis::TblMeifHinCDSetText(Field &field, const QString &typed)
{
    PendingErrorColumnValue = 999;
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return;
    const int column = ui->DBGrd1->SelectedIndex();
    if (!isDigits(text)) {
        CodeEntryMode = 2;
        int code = 0;
        if (guide::MaterialGuideLink *g = guide::materialGuide())
            code = g->LookUpPartNumber(text);
        else
            code = FindPartNumber(text);
        if (code > 0) {
            field.SetAsString(QString::number(code));
            if (guide::MaterialGuideLink *g = guide::materialGuide())
                g->GoToCode(code);
        } else {
            ReturnColumn = quint8(qMax(0, column));
            ShowFieldPrompt(27);
        }
        return;
    }
    if (text.size() > 5)
        refuseEntry(QStringLiteral("\r\n5桁以内で入力してください"), false);
    const int n = text.toInt();
    ReturnColumn = 0;
    if (CodeEntryMode == 0 && n > 1000)
        CodeEntryMode = 1;
    if (CodeEntryMode == 0) {
        if (n < 1 || n > LastLevelCode)
            refuseEntry(QStringLiteral("\r\n項目番号は 1～999 の範囲で入力してください"), false);
        if (LevelNumberInUse(n))
            refuseEntry(QStringLiteral("項目番号がすでに使用されています"), false);
        field.SetAsString(QString::number(n));
        return;
    }
    if (CodeEntryMode != 1 && CodeEntryMode != 2)
        return;
    if (n >= 91 && n <= 1000)
        refuseEntry(QStringLiteral("\r\n品種分類は1～90の範囲で入力してください"), true);
    if (n == 0)
        refuseEntry(QStringLiteral("\r\n品名ｺｰﾄﾞ又は品種分類を入力してください"), true);
    if (n >= 1 && n <= 90) {
        if (guide::MaterialGuideLink *g = guide::materialGuide())
            g->GoToCode(n);
        CodeEntryMode = 2;
        ReturnColumn = quint8(qMax(0, column));
        ShowFieldPrompt(27);
        return;
    }
    if (n > LastSpecialCode)
        refuseEntry(QStringLiteral("\r\n品名ｺｰﾄﾞは 1001 ～ 90999 の範囲で入力してください"), true);
    if (n == int(SpecialLineCode::Tax) && CoverTaxMode() != 2)
        refuseEntry(
            QStringLiteral(
                "\r\n消費税行は消費税区分で”自動計算しない”を選択した場合のみ、入力できます。"),
            false);
    if (n == int(SpecialLineCode::Payment)) {
        if (coverText("fPHyo") != u"2")
            refuseEntry(
                QStringLiteral("\r\n入金行は表紙の”印刷表題”が請求書の場合のみ、入力できます。"),
                false);
        if (coverText("fNyuKu").toInt() != 0)
            refuseEntry(QStringLiteral("\r\n入金額が入力されています。明細で入金行を入力するには表"
                                       "紙の”請求項目”で入金入力区分を変更して下さい。"),
                        false);
    }
    if (n >= FirstItemCode && n <= LastItemCode) {
        const QString cls = QString::number(n / 1000);
        bool found = false;
        {
            Opened classes(FrmDbm->TblHme);
            found = FrmDbm->TblHme.FindKey({n / 1000});
        }
        if (!found) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("このコードが属する分類 '") + cls
                          + QStringLiteral("' がありません。分類 '") + cls
                          + QStringLiteral("' を先に登録してください"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            abortSilently();
        }
        Opened items(FrmDbm->TblHin);
        if (FrmDbm->TblHin.FindKey({n}))
            if (guide::MaterialGuideLink *g = guide::materialGuide())
                g->GoToCode(n);
    }
    CodeEntryMode = 2;
    field.SetAsString(QString::number(n));
}

bool TFrmMis::LevelNumberInUse(int n)
{
    engine::CursorKeeper keep(TblKbn);
    if (!TblKbn.FindKey({Key(), n}))
        return false;
    if (TblKbn.FieldByName("fFLG").AsInteger() == 1)
        return true;
    const int parent = TblKbn.FieldByName("fOKouNo").AsInteger();
    return TblKbn.FindKey({Key(), parent});
}

// Without the material guide a part number is looked up in the item master directly: the
// item whose part number begins with the text, when it is the only one and equals it
// (letter case ignored).
int TFrmMis::FindPartNumber(const QString &text)
{
    Table &items = FrmDbm->TblHin2;
    Opened open(items);
    const QString wanted = text.toUpper();
    int found = 0;
    int matches = 0;
    for (items.First(); !items.Eof() && matches < 2; items.Next()) {
        const QString number = items.FieldByName("fHinban").AsString().toUpper();
        if (!number.startsWith(wanted))
            continue;
        ++matches;
        found = number == wanted ? items.FieldByName("fCD").AsInteger() : 0;
    }
    return matches == 1 ? found : 0;
}

// ---- B. Validation and completion ----------------------------------------------------------

void TFrmMis::TblMeifHinCDValidate(Field &field)
{
    const QString codeText = field.AsString().trimmed();
    if (codeText.isEmpty())
        return;
    const int code = codeText.toInt();
    const bool inserting = TblMei.State() == DataSetState::Insert;
    const int row = inserting ? 0 : line("fGyoNo").AsInteger();
    const int p = qMax(1, (inserting ? NextInsertLine : row) - 1);

    if (code >= int(SpecialLineCode::LevelName) && code <= LastSpecialCode) {
        {
            LineEntryState::Quiet quiet(
                *this, {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan", "fTani", "fKake"});
            static const QStringList kept {QStringLiteral("FMISNO"), QStringLiteral("FKOUNO"),
                                           QStringLiteral("FGYONO"), QStringLiteral("FHINCD"),
                                           QStringLiteral("FGYOKU"), QStringLiteral("FHINSYU"),
                                           QStringLiteral("FSHIN")};
            const int first = line("fHinban").Index();
            for (int i = first; i < TblMei.FieldCount(); ++i) {
                Field &f = TblMei.Fields(i);
                if (f.Kind() == FieldKind::Data && !kept.contains(f.FieldName().toUpper())
                    && !f.IsNull())
                    f.Clear();
            }
            line("fHinsyu").SetAsInteger(0);
        }
        switch (SpecialLineCode(code)) {
        case SpecialLineCode::LevelName:
            line("fGyoKu").SetAsInteger(int(LineKind::LevelName));
            break;
        case SpecialLineCode::Subtotal: {
            const SettingsStore registry(SettingsStore::ReadOnly);
            QString name = registry.readString(QStringLiteral("SumStr"), QString());
            if (name.isEmpty())
                name = QString::fromUtf8(DefaultSubtotalName);
            line("fMei").SetAsString(name);
            line("fGyoKu").SetAsInteger(int(LineKind::Subtotal));
            line("fMSu").SetAsString(QStringLiteral("1"));
            line("fGSu").SetAsString(QString::number(p));
            FrmDbm->CalcSubtotalLine(Key(), shownLevel(), row, 1, p, TblMei);
            break;
        }
        case SpecialLineCode::Tax:
            line("fMei").SetAsString(QStringLiteral("消 費 税"));
            line("fGyoKu").SetAsInteger(int(LineKind::Tax));
            line("fMSu").SetAsString(QStringLiteral("1"));
            line("fGSu").SetAsString(QString::number(p));
            FrmDbm->CalcTaxLine(Key(), shownLevel(), row, 1, p, TblMei);
            break;
        case SpecialLineCode::Note:
            line("fGyoKu").SetAsInteger(int(LineKind::Note));
            break;
        case SpecialLineCode::Payment:
            line("fMei").SetAsString(QStringLiteral("当月入金額"));
            line("fGyoKu").SetAsInteger(int(LineKind::Payment));
            line("fMSu").SetAsString(QStringLiteral("1"));
            line("fGSu").SetAsString(QStringLiteral("1"));
            break;
        }
        CodeEntryMode = 2;
        return;
    }

    if (lineKind() > 3) {
        line("fMSu").Clear();
        line("fGSu").Clear();
    }
    line("fGyoKu").SetAsInteger(0);
    if (CodeEntryMode == 0)
        completeLevelRow(code);
    else
        completeItem(code, row);
}

// B3: a level row takes its level's totals.
void TFrmMis::completeLevelRow(int code)
{
    {
        LineEntryState::Quiet quiet(
            *this, {"fMSu", "fGSu", "fMTan", "fMGen", "fTeiTan", "fTani", "fKake"});
        for (const char *name :
             {"fHinsyu", "fSHin",   "fHinban", "fKake",   "fMTan",   "fMasTan", "fMGen",
              "fMasGen", "fMKake1", "fMKake2", "fKin",    "fGen",    "fZai",    "fZGen",
              "fRoumu",  "fRGen",   "fKeihi",  "fKGen",   "fEKei",   "fEGen",   "fEKei1",
              "fEGen1",  "fEKei2",  "fEGen2",  "fEKei3",  "fEGen3",  "fEKei4",  "fEGen4",
              "fRitsu1", "fRitsu2", "fKake1",  "fTanStr", "fKinStr", "fHatCD",  "fURL",
              "fImage",  "fRouTan", "fRouGen", "fSouTan", "fSouKin", "fDate",   "fMKake3",
              "fMKake4", "fMKake5", "fTiiki",  "fHokyu",  "fBikou2", "fKaMei0", "fKaMei1",
              "fKaMei2", "fKaMei3", "fKaMei4", "fKaMei5", "fExpCD1", "fExpCD2", "fTeiTan",
              "fTeiKin", "fBuKin",  "fBuGen",  "fHinSu"}) {
            Field &f = line(name);
            if (!f.IsNull())
                f.Clear();
        }
        line("fGSu").SetAsString(QStringLiteral("1"));
        line("fTani").SetAsString(QStringLiteral("式"));
        engine::CursorKeeper keep(TblKbn);
        if (TblKbn.FindKey({Key(), code})) {
            auto level = [this](const char *name) { return num(TblKbn.FieldByName(name)); };
            put(line("fMTan"), level("fTKin"));
            put(line("fMGen"), level("fTGen"));
            put(line("fSouTan"), level("fTSouKin"));
            put(line("fMasTan"), level("fTKake1"));
            put(line("fMasGen"), level("fTKake2"));
            put(line("fMKake1"), level("fTZei"));
            static const char *const lineCats[]
                = {"fZai",   "fZGen",  "fRoumu", "fRGen",  "fKeihi", "fKGen",  "fEKei",  "fEGen",
                   "fEKei1", "fEGen1", "fEKei2", "fEGen2", "fEKei3", "fEGen3", "fEKei4", "fEGen4"};
            static const char *const levelCats[]
                = {"fTZai",   "fTZGen",  "fTRou",   "fTRGen",  "fTKei",   "fTKGen",
                   "fTEKei",  "fTEGen",  "fTEKei1", "fTEGen1", "fTEKei2", "fTEGen2",
                   "fTEKei3", "fTEGen3", "fTEKei4", "fTEGen4"};
            for (int i = 0; i < 16; ++i)
                put(line(lineCats[i]), level(levelCats[i]));
            engine::putFourDecimals(line("fTanStr"), level("fTNyukin"));
            put(line("fMKake4"), level("fTKakeF1"));
            put(line("fMKake5"), level("fTKakeF2"));
            put(line("fTeiTan"), level("fTTeiKin"));
            put(line("fBuKin"), level("fTKakeF1"));
            put(line("fKake"), level("fTKakeF1"));
            put(line("fBuGen"), level("fTKakeF2"));
        }
    }
    // The quantity last, with its validation: the amounts follow the level's totals.
    line("fMSu").SetAsString(QStringLiteral("1"));
}

// B4: an item line completed from the item master.
void TFrmMis::completeItem(int code, int row)
{
    Table &drv = FrmDbm->TblDrv;
    line("fHikCD").SetValue(drv.FieldByName("fHikCD").Value());
    line("fHinsyu").SetAsInteger(0);
    int classKind = 0;
    {
        Opened classes(FrmDbm->TblHme);
        if (FrmDbm->TblHme.FindKey({code / 1000}))
            classKind = FrmDbm->TblHme.FieldByName("fHinsyu").AsInteger();
    }
    const int kakeKu = KakeKu;
    int chosenFactor = 0;
    Table &items = FrmDbm->TblHin;
    Opened openItems(items);
    if (items.FindKey({code})) {
        auto item = [&items](const char *name) -> Field & { return items.FieldByName(name); };
        int kind = item("fHinsyu").IsNull() ? 0 : item("fHinsyu").AsInteger();
        if (kind == 0)
            kind = classKind;
        line("fHinsyu").SetAsInteger(kind);
        line("fMei").SetAsString(item("fMei").AsString());
        line("fTani").SetAsString(item("fTani").AsString());

        Fixed base;
        switch (coverText("fTanKu").toInt()) {
        case 1:
            base = num(item("fTanka"));
            break;
        case 2:
            base = num(item("fGenka"));
            break;
        case 3:
            base = num(item("fTeika"));
            break;
        default:
            break;
        }
        Fixed price;
        if (!base.isZero())
            price = RoundValue(coverText("fHasu").toInt(), TanSyo,
                               base * Fixed::fromInt(coverText("fTRitsu").toInt())
                                   / Fixed::fromInt(100));
        put(line("fSouTan"),
            ApplyRate(coverText("fZHasu").toInt(), TanSyo, coverText("fZRitsu").toInt(), price));
        put(line("fMTan"), price);

        put(line("fMasTan"), num(item("fTanka")));
        line("fRitsu1").SetValue(item("fRi1").Value());
        line("fRitsu2").SetValue(item("fRi2").Value());
        line("fHokyu").SetValue(item("fHokyu").Value());
        if (!item("fGenka").IsNull()) {
            put(line("fMGen"), num(item("fGenka")));
            put(line("fMasGen"), num(item("fGenka")));
        } else {
            put(line("fMGen"), Fixed());
            put(line("fMasGen"), Fixed());
        }
        put(line("fTeiTan"), num(item("fTeika")));
        for (int n = 1; n <= 5; ++n)
            put(line(engine::FactorFields[n]),
                num(items.FieldByName(QStringLiteral("fKake%1").arg(n))));

        int factor = kakeKu;
        if (kakeKu == 0) {
            int count = 0;
            int only = 1;
            for (int n = 1; n <= 5; ++n) {
                if (!num(line(engine::FactorFields[n])).isZero()) {
                    ++count;
                    only = n;
                }
            }
            factor = count == 0 ? 1 : count == 1 ? only : ChooseLineFactor();
            chosenFactor = factor;
        }
        if (factor < 1 || factor > 5) {
            factor = 1;
            chosenFactor = 0;
        }
        if (const Field &k = items.FieldByName(QStringLiteral("fKake%1").arg(factor)); !k.IsNull())
            put(line("fKake"), num(k));
        line("fKake1").SetAsInteger(factor);
        line("fHinban").SetAsString(item("fHinban").AsString());

        if (item("fSetFlg").AsString() == u"1") {
            bool members = false;
            {
                Opened sets(FrmDbm->TblSet);
                members = FrmDbm->TblSet.FindKey({code, 1});
            }
            if (!members) {
                ui::alert(ui::Beep::Information,
                          QStringLiteral("このｾｯﾄ品番には子品番が１件も登録されていません。"),
                          ui::BoxKind::Warning, ui::Buttons::Ok, this);
                abortSilently();
            }
            ui::beep(ui::Beep::Information);
            TFrmSetSu count(this);
            if (!count.run())
                abortSilently();
            ExpandSetLine(engine::textNum(count.ui->eSu->text().trimmed()).toDouble());
            TblMei.Refresh();
            abortSilently();
        }

        line("fURL").SetAsString(item("fURL").AsString());
        CopyItemPicture();
        line("fTiiki").SetAsString(item("fTiiki").AsString());
        line("fExpCD1").SetAsString(item("fExpCD1").AsString());
        line("fExpCD2").SetAsString(item("fExpCD2").AsString());
        put(line("fHinSu"), num(item("fHinSu1")));
        if (const Fixed count = num(item("fHinSu1")); !count.isZero()) {
            const QString quantity = RoundValue(SuHa, SuSyo, count).toString();
            line("fMSu").SetAsString(quantity);
            line("fGSu").SetAsString(quantity);
        }
    } else {
        line("fHinsyu").SetAsInteger(classKind);
        for (const char *name :
             {"fSouTan", "fTeiTan", "fMTan", "fMasTan", "fMGen", "fMasGen", "fKake", "fMKake1",
              "fMKake2", "fMKake3", "fMKake4", "fMKake5", "fRitsu1", "fRitsu2", "fHokyu"})
            put(line(name), Fixed());
        line("fKake1").SetAsInteger(kakeKu == 0 ? 1 : kakeKu);
    }

    // Kind defaults.
    const int kind = line("fHinsyu").AsInteger();
    Table &kinds = FrmDbm->TblHsy;
    Opened openKinds(kinds);
    if (applyKindRates(kind)) {
        for (int n = 1; n <= 5; ++n)
            line(QStringLiteral("fKaMei%1").arg(n).toLatin1().constData())
                .SetAsString(kinds.FieldByName(QStringLiteral("fKakeMei%1").arg(n)).AsString());
        const int factor = line("fKake1").AsInteger();
        if (factor >= 1 && factor <= 5)
            line("fKaMei0").SetAsString(
                kinds.FieldByName(QStringLiteral("fKakeMei%1").arg(factor)).AsString());
    }

    // Automatic formula.
    bool formula = false;
    {
        Table &kis = FrmDbm->TblKis;
        Opened openKis(kis);
        if (kis.FindKey({kind, code})) {
            formula = true;
            FrmDbm->EvalKisFormula(Key(), shownLevel(), TblMei,
                                   TblMei.State() == DataSetState::Insert ? NextInsertLine : row);
            const int keiKu = kis.FieldByName("fKeiKu").AsInteger();
            if (keiKu == 3 || keiKu == 2)
                line("fGyoKu").SetAsInteger(keiKu);
        }
    }

    // Composite price.
    if (!formula && Item("MnFuk")->isChecked() && kinds.FindKey({kind}))
        applyCompositeFormula(kinds.FieldByName("fFTanCD").AsString(), chosenFactor);

    // Whole-unit rule.
    QString unit = line("fTani").AsString();
    while (unit.startsWith(u' ') || unit.startsWith(u'　'))
        unit.remove(0, 1);
    if (unit == u"式" && drv.FieldByName("fTaniMd").AsString() == u"2") {
        line("fMSu").SetAsString(QStringLiteral("1"));
        line("fGSu").SetAsString(QStringLiteral("1"));
    }
    CodeEntryMode = 2;
    ui->DBGrd1->Invalidate();
}

// B4 steps 7 and 8: the unit price and cost from the kind's composite formula.
void TFrmMis::applyCompositeFormula(const QString &composite, int chosenFactor)
{
    Table &formulas = FrmDbm->TblFuk;
    const bool wasOpen = formulas.Active();
    if (!wasOpen)
        formulas.Open();
    struct Close {
        Table &t;
        bool keep;
        ~Close()
        {
            if (!keep)
                t.Close();
        }
    } close {formulas, wasOpen || Item("MnFuEdit")->isChecked()};
    if (!formulas.FindKey({composite.toInt()}))
        return;
    const QString siki1 = formulas.FieldByName("fSiki1").AsString();
    const QString siki2 = formulas.FieldByName("fSiki2").AsString();
    int factor = 0;
    bool refused = false;
    const QString withT = siki1.contains(u'T') ? siki1 : siki2.contains(u'T') ? siki2 : QString();
    if (!withT.isEmpty()) {
        if (chosenFactor > 0) {
            factor = chosenFactor;
        } else {
            int count = 0;
            int only = 1;
            for (int n = 1; n <= 5; ++n) {
                if (!num(line(engine::FactorFields[n])).isZero()) {
                    ++count;
                    only = n;
                }
            }
            if (count <= 1) {
                factor = only;
            } else {
                TFrSelKake dialog(this);
                dialog.LoadFactors(line("fHinsyu").AsInteger(), 0, lineCodeValue(), &TblMei);
                dialog.SetMessages(
                    QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。"),
                    QStringLiteral("式：") + withT);
                if (dialog.run())
                    factor = dialog.SelectedRow();
                else
                    refused = true;
            }
        }
    }
    const int zHasu = coverText("fZHasu").toInt();
    const int zRitsu = coverText("fZRitsu").toInt();
    auto evaluate = [&](QString formula, const char *field, const char *maru) {
        if (formula.isEmpty())
            formula = line(field).AsString();
        if (factor > 0)
            formula.replace(u'T', factorLetter(factor));
        const QString digits = formulas.FieldByName(maru).AsString();
        int reported = 0;
        const Fixed value = FrmDbm->EvalFukFormula(Key(), TblMei, formula,
                                                   QStringView(digits).left(1), 0, reported);
        if (reported > 0) {
            line("fKake1").SetAsInteger(reported);
            put(line("fKake"), num(line(engine::FactorFields[reported])));
            line("fKaMei0").SetAsString(
                line(QStringLiteral("fKaMei%1").arg(reported).toLatin1().constData()).AsString());
        }
        return value;
    };
    if (!refused) {
        const Fixed price = evaluate(siki1, "fMTan", "fMaru1");
        put(line("fSouTan"), ApplyRate(zHasu, TanSyo, zRitsu, price));
        put(line("fMTan"), price);
        put(line("fMGen"), evaluate(siki2, "fMGen", "fMaru2"));
    }
    line("fGyoKu").SetAsInteger(int(LineKind::Composite));
}

// The rates and the supply rate of the item kind where the line has none; without the kind
// the rates become 0. True when the kind exists (TblHsy is then on it).
bool TFrmMis::applyKindRates(int kind)
{
    Table &kinds = FrmDbm->TblHsy;
    if (!kinds.FindKey({kind})) {
        put(line("fRitsu1"), Fixed());
        put(line("fRitsu2"), Fixed());
        return false;
    }
    auto fill = [&](const char *lineName, const char *kindName) {
        const Field &k = kinds.FieldByName(kindName);
        if (!k.IsNull() && num(line(lineName)).isZero())
            line(lineName).SetValue(k.Value());
    };
    fill("fRitsu1", "fRi1");
    fill("fRitsu2", "fRi2");
    fill("fHokyu", "fHokyu");
    return true;
}

// ---- Line factor choice --------------------------------------------------------------------

int TFrmMis::ChooseLineFactor()
{
    TFrSelKake dialog(this);
    dialog.LoadFactors(line("fHinsyu").AsInteger(), 0, lineCodeValue(), &TblMei);
    if (!dialog.run())
        return 0;
    const int number = dialog.SelectedRow();
    line("fKake").SetAsFloat(Fixed::fromRaw(dialog.ChosenValue).toDouble());
    line("fKake1").SetAsInteger(number);
    line("fKaMei0").SetAsString(dialog.ChosenName);
    if (dialog.DefaultChecked()) {
        KakeKu = quint8(number);
        SettingsStore().writeString(QStringLiteral("KakeKu"), QString::number(number));
        if (FrmMain)
            FrmMain->ShowKakeKu();
    }
    return number;
}

// ---- Default code and picture --------------------------------------------------------------

void TFrmMis::AssignDefaultItemCode()
{
    Field &code = line("fHinCD");
    if (!code.AsString().isEmpty())
        return;
    Table &drv = FrmDbm->TblDrv;
    const int defaultCode = drv.FieldByName("fAHinCD").AsInteger();
    if (defaultCode == 0)
        return;
    {
        LineEntryState::Quiet quiet(*this, {"fHinCD"});
        code.SetAsString(QString::number(defaultCode));
    }
    const int kind = drv.FieldByName("fAHsyCD").AsInteger();
    if (kind != 0) {
        line("fHinsyu").SetAsInteger(kind);
        return;
    }
    Opened classes(FrmDbm->TblHme);
    if (FrmDbm->TblHme.FindKey({defaultCode / 1000}))
        line("fHinsyu").SetAsInteger(FrmDbm->TblHme.FieldByName("fHinsyu").AsInteger());
}

void TFrmMis::CopyItemPicture()
{
    const Field &picture = FrmDbm->TblHin.FieldByName("fImage");
    if (picture.IsNull())
        line("fImage").Clear();
    else
        line("fImage").SetAsBytes(picture.AsBytes());
}

// ---- Quantities, prices and amounts --------------------------------------------------------

void TFrmMis::TblMeifMSuSetText(Field &field, const QString &text)
{
    if (TableInput() && (lineKind() == int(LineKind::Tax) || lineKind() == int(LineKind::Subtotal)))
        return;
    PendingErrorColumnValue = 999;
    if (text.trimmed().isEmpty()) {
        field.Clear();
    } else {
        const TypedNumber entry = TypedQuantity(text, num(field));
        if (entry.outcome != TypedNumber::Outcome::Value)
            refuseEntry(TypedNumberMessage(entry, field.DisplayLabel(), false), true);
        field.SetAsString(entry.value.toString());
        AssignDefaultItemCode();
    }
    Field &gSu = line("fGSu");
    const DBGridColumns &columns = ui->DBGrd1->Columns();
    const int column = columns.IndexOf(QStringLiteral("fGSu"));
    const bool shown = column >= 0 && columns[column].Visible();
    if (!shown || gSu.AsString().isEmpty())
        gSu.SetAsString(line("fMSu").AsString());
}

void TFrmMis::TblMeifMTanSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    PendingErrorColumnValue = 999;
    const bool unitPrice = field.FieldName().compare(u"fMTan", Qt::CaseInsensitive) == 0;
    if (lineKind() == int(LineKind::PriceText)) {
        if (cp932::byteLength(text) > 12) {
            ui::alert(ui::Beep::Information, QStringLiteral("\r\n漢字６文字以内で入力してください"),
                      ui::BoxKind::Warning, ui::Buttons::Ok, this);
            abortSilently();
        }
        line(unitPrice ? "fTanStr" : "fKinStr").SetAsString(text);
        for (const char *name : {"fMTan", "fMGen", "fTeiTan"})
            line(name).SetAsString(QStringLiteral("0"));
        return;
    }
    if (text.trimmed().isEmpty()) {
        field.Clear();
        if (unitPrice)
            put(line("fSouTan"), Fixed());
        return;
    }
    const TypedNumber entry = TypedPrice(text, num(field));
    if (entry.outcome != TypedNumber::Outcome::Value)
        refuseEntry(TypedNumberMessage(entry, field.DisplayLabel(), true), true);
    if (unitPrice) {
        const Fixed taxIncluded = lineKind() == int(LineKind::Payment)
            ? entry.value
            : ApplyRate(coverText("fZHasu").toInt(), TanSyo, coverText("fZRitsu").toInt(),
                        entry.value);
        put(line("fSouTan"), taxIncluded);
    }
    field.SetAsString(entry.value.toString());
    AssignDefaultItemCode();
}

void TFrmMis::TblMeifSouTanSetText(Field &field, const QString &text)
{
    Fixed value;
    if (!text.trimmed().isEmpty()) {
        // The field's own conversion refuses a text that is no number.
        const QVariant before = field.Value();
        field.SetAsString(text.trimmed());
        value = engine::realNum(field);
        field.SetValue(before);
    }
    value = RoundValue(RoundingKind::HalfUp, SouTanDigits, value);
    put(field, value);
    if (lineKind() == int(LineKind::Payment))
        line("fMTan").SetAsString(value.toString());
    else
        line("fMTan").SetAsString(PriceFromTaxIncluded(coverText("fZHasu").toInt(), TanSyo,
                                                       coverText("fZRitsu").toInt(), value)
                                      .toString());
}

void TFrmMis::TblMeifMSuValidate(Field &)
{
    if (lines_->calculating)
        return;
    QScopedValueRollback guard(lines_->calculating, true);
    CalcLineAmounts();
    CalcFactorProducts();
}

void TFrmMis::CalcLineAmounts()
{
    FrmDbm->CalcLineAmounts(Key(), TblMei);
}

void TFrmMis::CalcFactorProducts()
{
    FrmDbm->CalcFactorProducts(TblMei);
}

void TFrmMis::TblMeifTaniValidate(Field &field)
{
    const int code = lineCodeValue();
    if (PercentUnitRule == 1 && isPercentUnit(field.AsString()) && code >= 1
        && code <= LastLevelCode)
        ui::alert(
            ui::Beep::Information,
            QStringLiteral("工事項目行の単位に％を指定しても金額はパーセント計算されません。"),
            ui::BoxKind::Warning, ui::Buttons::Ok, this);
    if (lines_->calculating)
        return;
    QScopedValueRollback guard(lines_->calculating, true);
    CalcLineAmounts();
}

// ---- G. Before a line is stored ------------------------------------------------------------

void TFrmMis::TblMeiBeforePost(DataSet &)
{
    if (PendingErrorColumnValue != 999)
        abortSilently();
    if (TblMei.State() == DataSetState::Insert && line("fHinCD").AsString().trimmed().isEmpty()) {
        TblMei.Cancel();
        abortSilently();
    }
    LineEntryState::Quiet quiet(*this, {"fMTan", "fMGen"});
    const int level = shownLevel();
    line("fKouNo").SetAsInteger(level);
    line("fMisNo").SetAsString(Key());
    for (int i = 0; i < TblMei.FieldCount(); ++i) {
        Field &f = TblMei.Fields(i);
        if (f.Kind() != FieldKind::Data || !f.IsNull())
            continue;
        if (f.IsNumeric())
            f.SetAsInteger(0);
    }
    for (const char *name : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"}) {
        if (line(name).AsString().isEmpty())
            line(name).SetAsString(QStringLiteral("0"));
    }
    const int code = lineCodeValue();
    line("fSHin").SetAsInteger(code);

    int old = 0;
    if (TblMei.State() == DataSetState::Edit) {
        Table &stored = lines_->storedLines();
        if (stored.FindKey({Key(), level, line("fGyoNo").AsInteger()}))
            old = engine::lineCode(stored.FieldByName("fHinCD").AsString());
    }
    if (old != code) {
        engine::CursorKeeper keep(TblKbn);
        bool detached = false;
        bool reattached = false;
        if (old >= 1 && old <= LastLevelCode) {
            if (TblKbn.FindKey({Key(), old})) {
                TblKbn.Edit();
                TblKbn.FieldByName("fFLG").SetAsInteger(0);
                TblKbn.FieldByName("fOKouNo").SetAsInteger(1000);
                TblKbn.Post();
                detached = true;
            }
            TreeStale = true;
        }
        if (code >= 1 && code <= LastLevelCode) {
            if (TblKbn.FindKey({Key(), code})) {
                TblKbn.Edit();
                reattached = true;
            } else {
                TblKbn.Append();
                TblKbn.FieldByName("fMisNo").SetAsString(Key());
                TblKbn.FieldByName("fKouNo").SetAsInteger(code);
            }
            TblKbn.FieldByName("fFLG").SetAsInteger(1);
            TblKbn.FieldByName("fOKouNo").SetAsInteger(level);
            TblKbn.Post();
            TreeStale = true;
        }
        if (detached)
            FrmDbm->SetChildFlags(Key(), old, 0);
        if (reattached)
            FrmDbm->SetChildFlags(Key(), code, 1);
    }
    if (Item("MnAuto")->isChecked())
        AutoRegisterLineItem();
}

// ---- H. After a line is stored -------------------------------------------------------------

void TFrmMis::TblMeiAfterPost(DataSet &)
{
    const QString codeText = line("fHinCD").AsString().trimmed();
    if (codeText.isEmpty())
        return;
    const int code = codeText.toInt();
    const int level = shownLevel();
    int row = line("fGyoNo").AsInteger();
    const bool inserted = row == 0;
    {
        ui::BusyCursor busy;
        if (inserted) {
            FrmDbm->ShiftSumRanges(Key(), level, NextInsertLine, 1);
            renumberForInsert(level);
            row = NextInsertLine;
        }
        FrmDbm->RecalcChangedLevel(Key(), level, row);
    }
    if (code > LastLevelCode) {
        if (TreeStale) {
            refillTree(level);
            TreeStale = false;
        }
        if (inserted) {
            ShowLevel(level);
        } else {
            // The level's rows stay where they were: only values changed (the line, its
            // formula and sum lines, the level's totals), so they are painted again.
            ShowLevelTotals(level);
            ui->DBGrd1->Invalidate();
        }
        TblMei.FindKey({Key(), level, row});
        const int count = TblMei.RecordCount();
        if (row == count && (LastKey == 40 || (LastKey == 9 && !ShiftHeld))) {
            NextInsertLine = qint16(count + 1);
            ScheduleBackup();
            return;
        }
        if (!TableInput()) {
            SetGridEditing(false);
            DBGrd1ColEnter();
        }
        ScheduleBackup();
        return;
    }

    // A level row: the sub-level gets its first line and the window moves into it.
    if (FrmDbm->TblDrv.FieldByName("fKouRen").AsString() != u"2") {
        Table &stored = lines_->storedLines();
        const QString name = line("fMei").AsString();
        if (stored.FindKey({Key(), code, 1})) {
            if (FrmDbm->TblDrv.FieldByName("fKouRen").AsString() == u"0"
                && stored.FieldByName("fHinCD").AsString() == u"91000") {
                stored.Edit();
                stored.FieldByName("fMei").SetAsString(name);
                stored.Post();
            }
        } else {
            stored.Append();
            stored.FieldByName("fMisNo").SetAsString(Key());
            stored.FieldByName("fKouNo").SetAsInteger(code);
            stored.FieldByName("fGyoNo").SetAsInteger(1);
            stored.FieldByName("fHinCD").SetAsString(QStringLiteral("91000"));
            stored.FieldByName("fMei").SetAsString(name);
            for (const char *zero : {"fMSu", "fGSu", "fMTan", "fMGen", "fKin"})
                stored.FieldByName(zero).SetAsString(QStringLiteral("0"));
            stored.FieldByName("fGyoKu").SetAsInteger(int(LineKind::LevelName));
            stored.FieldByName("fHikCD").SetValue(FrmDbm->TblDrv.FieldByName("fHikCD").Value());
            for (int i = 0; i < stored.FieldCount(); ++i) {
                Field &f = stored.Fields(i);
                if (f.Kind() == FieldKind::Data && f.IsNull() && f.IsNumeric())
                    f.SetAsInteger(0);
            }
            stored.Post();
        }
        NextInsertLine = 2;
    }
    ScheduleBackup();
    TreeStale = false;
    refillTree(level);
    enterTreeLevel(code);
    if (TblMei.IsEmpty()) {
        GridEditingMode = true;
    } else if (!TableInput()) {
        SetGridEditing(false);
        ShowFieldPrompt(38);
    }
}

// Row numbers after a new line: the lines from NextInsertLine on move down by one, from the
// last backwards, and the new line (row 0) takes NextInsertLine.
void TFrmMis::renumberForInsert(int level)
{
    Table &stored = lines_->storedLines();
    const int count = [&] {
        int last = 0;
        stored.SetRange({Key(), level}, {Key(), level});
        if (!stored.IsEmpty()) {
            stored.Last();
            last = stored.FieldByName("fGyoNo").AsInteger();
        }
        return last;
    }();
    for (int row = count; row >= NextInsertLine && row > 0; --row) {
        if (!stored.FindKey({Key(), level, row}))
            continue;
        stored.Edit();
        stored.FieldByName("fGyoNo").SetAsInteger(row + 1);
        stored.Post();
    }
    if (stored.FindKey({Key(), level, 0})) {
        stored.Edit();
        stored.FieldByName("fGyoNo").SetAsInteger(NextInsertLine);
        stored.Post();
    }
    stored.CancelRange();
}

void TFrmMis::TblMeiAfterCancel(DataSet &)
{
    PendingErrorColumnValue = 999;
    ReturnColumn = 0;
    if (!TableInput()) {
        GridEditingMode = false;
        SetGridEditing(false);
    }
    DBGrd1ColEnter();
}

void TFrmMis::TblMeiAfterInsert(DataSet &)
{
    ui->DBGrd1->SetSelectedField(QStringLiteral("fHinCD"));
}

// ---- The automatic backup ------------------------------------------------------------------

void TFrmMis::ScheduleBackup()
{
    lines_->backupPending = true;
    if (BackupDelayMs <= 0)
        FlushBackup();
    else
        lines_->backupTimer.start(BackupDelayMs);
}

void TFrmMis::FlushBackup()
{
    if (!lines_ || !lines_->backupPending)
        return;
    lines_->backupTimer.stop();
    lines_->backupPending = false;
    zmio::BackupEstimate(Key(), Context());
}

bool TFrmMis::BackupPending() const
{
    return lines_ && lines_->backupPending;
}

// ---- Other line fields ---------------------------------------------------------------------

void TFrmMis::TblMeifHinsyuSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    const QString typed = text.trimmed();
    const int kind = typed.isEmpty() ? 0 : typed.toInt();
    if (kind != 0 && (kind < 100 || kind > 9999)) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n項目 '") + QStringLiteral("品種") + QStringLiteral("'")
                      + QStringLiteral(" は 100 から 9999 の範囲が許されます"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    field.SetAsInteger(kind);
    FrmDbm->SplitCostColumns(TblMei);
    Opened open(FrmDbm->TblHsy);
    if (applyKindRates(kind)) {
        if (guide::CodeGuideLink *g = guide::codeGuide(); g && g->IsShown() && g->ListKind() == 5)
            g->ShowCodeList();
    }
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        RecalcCompositeLine(2);
}

void TFrmMis::TblMeifMeiSetText(Field &field, const QString &text)
{
    if (CodeEntryMode != 0 || cp932::byteLength(text) > 3 || !isDigits(text)) {
        field.SetAsString(text);
        AssignDefaultItemCode();
        return;
    }
    if (text.isEmpty()) {
        field.Clear();
        return;
    }
    Table &names = FrmDbm->TblKom;
    Opened open(names);
    field.SetAsString(names.FindKey({text.toInt()}) ? names.FieldByName("fMei").AsString()
                                                    : QString());
}

void TFrmMis::TblMeifTaniSetText(Field &field, const QString &text)
{
    if (TableInput() && (lineKind() == int(LineKind::Tax) || lineKind() == int(LineKind::Subtotal)))
        return;
    if (text.isEmpty()) {
        field.Clear();
        return;
    }
    if (!isDigits(text)) {
        field.SetAsString(text);
        return;
    }
    Table &units = FrmDbm->TblTan;
    Opened open(units);
    field.SetAsString(units.FindKey({text.toInt()}) ? units.FieldByName("fMei").AsString()
                                                    : QString());
}

void TFrmMis::TblMeifKakeSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    if (text.trimmed().isEmpty())
        field.SetAsInteger(0);
    else
        field.SetAsString(text.trimmed());
}

void TFrmMis::TblMeifHinbanSetText(Field &field, const QString &text)
{
    if (EntryAllowed(field))
        field.SetAsString(text);
}

void TFrmMis::TblMeifMasTanSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    field.SetAsString(text.trimmed());
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        RecalcCompositeLine(2);
}

// An empty factor number empties the field and leaves the factor as it is.
void TFrmMis::TblMeifKake1SetText(Field &field, const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        field.Clear();
        return;
    }
    field.SetAsString(typed);
    const int number = field.AsInteger();
    if (number >= 1 && number <= 5)
        line("fKake").SetValue(line(engine::FactorFields[number]).Value());
    if (Item("MnFuEdit")->isChecked() && lineKind() == int(LineKind::Composite))
        RecalcCompositeLine(2);
}

void TFrmMis::TblMeifHatCDSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    const QString typed = text.trimmed();
    if (typed.isEmpty()) {
        field.SetAsInteger(0);
        return;
    }
    if (!isDigits(typed)) {
        field.SetAsString(typed); // the field's conversion error
        return;
    }
    const int code = typed.toInt();
    if (code > 999) {
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n項目 '") + QStringLiteral("発注") + QStringLiteral("'")
                      + QStringLiteral(" は 0 から 999 の範囲が許されます"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    bool found = false;
    {
        Opened open(FrmDbm->TblHat);
        found = FrmDbm->TblHat.FindKey({code});
    }
    if (!found) {
        ui::alert(ui::Beep::Information, QStringLiteral("発注先コードがありません！"),
                  ui::BoxKind::Error, ui::Buttons::Ok, this);
        abortSilently();
    }
    field.SetAsInteger(code);
    if (guide::CodeGuideLink *g = guide::codeGuide(); g && g->IsShown() && g->ListKind() == 7)
        g->ShowCodeList();
}

void TFrmMis::TblMeifDateSetText(Field &field, const QString &text)
{
    if (!EntryAllowed(field))
        return;
    if (text.trimmed().isEmpty())
        field.Clear();
    else
        field.SetAsString(text.trimmed());
}
