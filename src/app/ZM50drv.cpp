/*
 * Runs the settings dialog, whose values live in three places: the settings record in
 * FrmDbm->TblDrv, the settings store and the ini file's folders. The constructor connects the
 * controls and then has FormCreate load them. Many controls are bound to record fields and edit
 * them directly, while colours and fonts wait in sample palettes, combo boxes and kinds_ until OK.
 * Button2Click runs the checks first, then saves the record, refreshes open windows and guides,
 * writes the store, and moves the master tables to the chosen folder. Leaving by reject cancels
 * pending edits of the record.
 */
#include "app/ZM50drv.h"

#include "app/ZMmain.h"
#include "core/FieldRules.h"
#include "core/SettingsGlobals.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/EstimateWindow.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "estimate/MeiIni2.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/sys/AppFolders.h"
#include "platform/sys/IniFile.h"
#include "platform/sys/SettingsStore.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "ui_ZM50drv.h"

#include <QAction>
#include <QButtonGroup>
#include <QColorDialog>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QRadioButton>

#include <limits>

namespace {

// The ini section of the folders; FormCreate reads and saveFolders writes under it, so both must
// use this one name.
const QString Path = QStringLiteral("Path");
// Also the fallback of selectFont, which relies on installedFonts always listing it.
const QString OwnFontName = QStringLiteral("ＭＳ Ｐゴシック");
constexpr int OwnFontSize = 9;

// Line kinds of the colour list, in the order of the record's colour groups.
constexpr std::array<int, 9> ColourKinds {1, 2, 3, 4, 5, 6, 7, 8, 11};

// The named colours the settings start from.
const QColor White(255, 255, 255);
const QColor Teal(0, 128, 128);
const QColor Yellow(255, 255, 0);
const QColor Maroon(128, 0, 0);
const QColor Red(255, 0, 0);

// Needs FrmDbm to be set and the settings table open, so callers that can run without a data
// module test FrmDbm first.
Field &drvField(const QString &name)
{
    return FrmDbm->TblDrv.FieldByName(name);
}

// Both ends are included: sizes(0, 3) gives 0, 1, 2 and 3.
QStringList sizes(int from, int to)
{
    QStringList list;
    for (int size = from; size <= to; ++size)
        list << QString::number(size);
    return list;
}

// The installed fonts, with the system's names the windows use (they stand for installed
// fonts).
QStringList installedFonts()
{
    QStringList fonts {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("ＭＳ ゴシック"),
                       QStringLiteral("ＭＳ Ｐ明朝"), QStringLiteral("ＭＳ 明朝")};
    for (const QString &family : QFontDatabase::families()) {
        // The system names come first and are not repeated when the font database lists them too.
        if (!fonts.contains(family))
            fonts << family;
    }
    return fonts;
}

// A font name and size chosen in two lists: an unknown name selects the dialog's own font,
// an unknown size "9".
void selectFont(QComboBox *names, QComboBox *sizes, const QString &name, const QString &size)
{
    // Size 17, for example, is not in the narrow list, which goes from 16 to 18, so it ends up as
    // 9. The fallbacks work because the filled lists contain the own font and the size 9.
    const int at = names->findText(name);
    names->setCurrentIndex(at >= 0 ? at : names->findText(OwnFontName));
    const int sizeAt = sizes->findText(size);
    sizes->setCurrentIndex(sizeAt >= 0 ? sizeAt : sizes->findText(QStringLiteral("9")));
}

QColor registryColour(const SettingsStore &registry, const char *name, const QColor &fallback)
{
    // Both a missing value and one that makes no valid colour give the fallback.
    const std::optional<quint32> ref = registry.readColor(QString::fromLatin1(name));
    const QColor colour = ref ? ColorFromRef(*ref) : QColor();
    return colour.isValid() ? colour : fallback;
}

// A colour sample: a shape shows its colour as its fill, a sample text as its text.
QPalette::ColorRole sampleRole(const QWidget *sample)
{
    return qobject_cast<const QLabel *>(sample) ? QPalette::WindowText : QPalette::Window;
}

QColor sampleColour(const QWidget *sample)
{
    // The sample's palette is where a picked colour is kept until OK; saveRecord and saveRegistry
    // read it back through here.
    return sample->palette().color(sampleRole(sample));
}

void setSampleColour(QWidget *sample, const QColor &colour)
{
    QPalette palette = sample->palette();
    palette.setColor(sampleRole(sample), colour);
    sample->setPalette(palette);
}

// The fonts and colours the dialog keeps as registry values, with their controls.
struct RegistryFont {
    // The names of the two stored values, font name and size. loadRegistry and saveRegistry both
    // go through this table, so a renamed value stays the same for reading and writing.
    const char *name;
    const char *size;
    QComboBox *names;
    QComboBox *sizes;
};

// The grid font in cbMFont is not among them, because it belongs to the settings record (fFName
// and fFSize).
std::array<RegistryFont, 4> registryFonts(const Ui::TFrmDrv &ui)
{
    return {{{"HinFont", "HinFSize", ui.cbHFont, ui.cbHFSize},
             {"KenFont", "KenFSize", ui.cbKFont, ui.cbKFSize},
             {"ZaiFont", "ZaiFSize", ui.cbZFont, ui.cbZFSize},
             {"CodeFont", "CodeFSize", ui.cbCFont, ui.cbCFSize}}};
}

struct RegistryColour {
    const char *name;
    QWidget *sample;
    // Shown while the store holds no valid colour under the name.
    QColor fallback;
};

std::array<RegistryColour, 8> registryColours(const Ui::TFrmDrv &ui)
{
    return {{{"ZaiFColor", ui.LbGFont, White},
             {"ZaiBColor", ui.ShGBack, Teal},
             {"ZaiFSColor", ui.LbGSelect, Yellow},
             {"CodeFColor", ui.LbCFont, White},
             {"CodeBColor", ui.ShCBack, Teal},
             {"CodeFSColor", ui.LbCSelect, Yellow},
             {"GyoFColor", ui.ShGyoF, White},
             {"GyoBColor", ui.ShgyoB, Maroon}}};
}

// ComboT1 … ComboT6, the unit-price rounding of the six price bands.
QComboBox *priceBand(const QWidget *dialog, int band)
{
    // Looked up by object name, and callers use the result unchecked, so band must be 1 to 6 and
    // the form must keep these names.
    return dialog->findChild<QComboBox *>(QStringLiteral("ComboT%1").arg(band));
}

// The position is the button's place among the group's children, and it is the number that gets
// stored. Reordering the buttons in the form would change what stored values mean. With no button
// checked the result is 0, the same as for the first.
int checkedPosition(const QWidget *group)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    for (int i = 0; i < buttons.size(); ++i) {
        if (buttons[i]->isChecked())
            return i;
    }
    return 0;
}

void checkPosition(QWidget *group, int position)
{
    const QList<QRadioButton *> buttons = group->findChildren<QRadioButton *>();
    // A stored position the group does not have leaves the selection as it was.
    if (position >= 0 && position < buttons.size())
        buttons[position]->setChecked(true);
}

struct RadioBinding {
    // Ties a radio group of the form, by object name, to a record field. Item n of items stores
    // entry n of values.
    const char *control;
    const char *field;
    QStringList items;
    QStringList values;
    int nullItem; // shown while the field is null
};

const QList<RadioBinding> &radioBindings()
{
    const QStringList rounding {QStringLiteral("四捨五入"), QStringLiteral("切り捨て"),
                                QStringLiteral("切り上げ")};
    // Also used by the groups of two items; bindRecord cuts the list to the number of items, so
    // RgZSyori knows just 1 and 2.
    const QStringList oneTwoThree {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    static const QList<RadioBinding> bindings {
        {"RgZHasu", "fZHasu", rounding, oneTwoThree, 0},
        {"RgZSyori", "fZSyori", {QStringLiteral("する"), QStringLiteral("しない")}, oneTwoThree, 0},
        {"RgJyun",
         "fJyun",
         {QStringLiteral("標準"), QStringLiteral("工事項目番号順")},
         {QStringLiteral("0"), QStringLiteral("1")},
         1},
        {"RgKouRen",
         "fKouRen",
         {QStringLiteral("連動する"), QStringLiteral("連動しない"), QStringLiteral("記入しない")},
         {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")},
         0},
        {"RgTaniMd",
         "fTaniMd",
         {QStringLiteral("手動入力"), QStringLiteral("自動入力")},
         oneTwoThree,
         1},
        {"RgSuHa", "fSuHa", rounding, oneTwoThree, 0},
        {"RgKinHa", "fKinHa", rounding, oneTwoThree, 0},
        {"RgGSyori",
         "fGSyori",
         {QStringLiteral("原価数量×原価"), QStringLiteral("見積数量×原価")},
         oneTwoThree,
         0},
        {"RgYusen",
         "fYusen",
         {QStringLiteral("項目優先"), QStringLiteral("品名優先")},
         oneTwoThree,
         0},
    };
    return bindings;
}

// Plain DBEdits and their fields.
constexpr std::pair<const char *, const char *> EditBindings[] {
    {"DBEdit1", "fNengo"}, {"DBEdit2", "fWa"},      {"DBEdit7", "fZRitsu"}, {"DbSyaCD", "fSyaCD"},
    {"DBEdit3", "fHaHin"}, {"DBEdit4", "fHaHinCD"}, {"DBEdit5", "fAHinCD"}, {"DBEdit6", "fAHsyCD"},
};

// Numbered DBEdits bound to the numbered fields 1 … count.
struct NumberedBinding {
    // The prefix of the object names; the number follows it.
    const char *control;
    int firstControl; // the number of the control of field 1
    const char *field;
    int count;
};
constexpr NumberedBinding NumberedBindings[] {
    {"DBEdit", 10, "fRou", 5},  {"EdBunMei", 1, "fBunMei", 4}, {"EdBunS", 1, "fBunS", 14},
    {"EdBunE", 1, "fBunE", 14}, {"ePPat", 1, "fPPat", 10},
};

} // namespace

// The order here matters in one place: FormCreate comes last, after the connections.
TFrmDrv::TFrmDrv(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmDrv)
{
    ui->setupUi(this);
    QFont font(OwnFontName);
    font.setPointSize(OwnFontSize);
    setFont(font);

    connect(ui->Button2, &QPushButton::clicked, this, &TFrmDrv::Button2Click);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmDrv::reject);
    // One slot serves the four browse buttons and tells them apart by sender().
    for (QPushButton *browse : {ui->Button3, ui->Button4, ui->Button5, ui->Button6})
        connect(browse, &QPushButton::clicked, this, &TFrmDrv::Button3Click);
    connect(ui->SpBtn1, &QToolButton::clicked, this, &TFrmDrv::SpBtn1Click);
    connect(ui->Button7, &QPushButton::clicked, this, &TFrmDrv::Button7Click);
    // Toggled fires for the button going off as well as for the one going on; the slot just reads
    // RbMei1, so running twice does no harm.
    for (QRadioButton *layout : {ui->RbMei1, ui->RbMei2, ui->RbMei3})
        connect(layout, &QRadioButton::toggled, this, &TFrmDrv::RbMei1Click);
    connect(ui->Button8, &QPushButton::clicked, this, &TFrmDrv::Button8Click);
    connect(ui->DbSyaCD, &QLineEdit::editingFinished, this, &TFrmDrv::DbSyaCDExit);
    connect(ui->List1, &QListWidget::currentRowChanged, this, &TFrmDrv::List1Click);
    // Connected to clicked and not toggled: List1Click sets the box with setChecked, which emits
    // no clicked, so showing a row does not write back into kinds_.
    connect(ui->cBold, &QCheckBox::clicked, this, &TFrmDrv::cBoldClick);
    const std::pair<QToolButton *, QWidget *> pickers[] {
        {ui->SpGBack, ui->ShGBack}, {ui->SpGFont, ui->LbGFont}, {ui->SpGSelect, ui->LbGSelect},
        {ui->SpCBack, ui->ShCBack}, {ui->SpCFont, ui->LbCFont}, {ui->SpCSelect, ui->LbCSelect},
    };
    for (const auto &[button, sample] : pickers)
        connect(button, &QToolButton::clicked, this, [this, sample] { pickColour(sample); });
    const auto sampleFont = [](QComboBox *names, QComboBox *sizes, QLabel *a, QLabel *b) {
        // While the boxes are being filled, names are added before sizes, so the first signal
        // comes with no size selected yet.
        if (names->currentIndex() < 0 || sizes->currentIndex() < 0)
            return;
        for (QLabel *sample : {a, b}) {
            QFont font = sample->font();
            font.setFamily(names->currentText());
            font.setPointSize(sizes->currentText().toInt());
            sample->setFont(font);
        }
    };
    // Either box can change the sample, since the font is made from both.
    for (QComboBox *box : {ui->cbZFont, ui->cbZFSize}) {
        connect(box, &QComboBox::currentIndexChanged, this,
                [=, this] { sampleFont(ui->cbZFont, ui->cbZFSize, ui->LbGFont, ui->LbGSelect); });
    }
    for (QComboBox *box : {ui->cbCFont, ui->cbCFSize}) {
        connect(box, &QComboBox::currentIndexChanged, this,
                [=, this] { sampleFont(ui->cbCFont, ui->cbCFSize, ui->LbCFont, ui->LbCSelect); });
    }
    // A plain frame has no click signal, so eventFilter watches it for the mouse release.
    for (QFrame *shape : {ui->ShCol1, ui->ShCol2, ui->shAuto, ui->ShGyoF, ui->ShgyoB})
        shape->installEventFilter(this);
    // Keeps typed plus and minus signs out of the tax rate box (fZRitsu).
    ui::CharacterFilter::install(ui->DBEdit7, [](QChar ch) { return ch != u'+' && ch != u'-'; });
    ui::CharacterFilter::digits(ui->EdHyoMax);
    for (QLineEdit *edit : {ui->EdHyodai1, ui->EdHyodai2, ui->EdHyodai3})
        edit->setValidator(new dbui::ByteLengthValidator(14, edit));
    for (QLineEdit *edit : {ui->EdMemo1, ui->EdMemo2})
        edit->setValidator(new dbui::ByteLengthValidator(16, edit));
    ui->EdSumStr->setValidator(new dbui::ByteLengthValidator(64, ui->EdSumStr));
    // A paste wider than a box is refused whole, naming the box by its value's caption.
    for (const auto &[name, box] : fileBoxes()) {
        // A box whose value has no rule gets no paste check; there would be no caption to name it
        // by.
        if (const FieldDomain *rule
            = FieldRule(QString::fromLatin1(fieldrule::SettingsFile), QString::fromLatin1(name)))
            ui::PasteCheck::install(box, rule->caption);
    }

    // Runs after the connections on purpose: filling and selecting in the font boxes then already
    // sets the fonts of the sample labels.
    FormCreate();
}

TFrmDrv::~TFrmDrv()
{
    ui::releaseForm(this, ui);
}

// ---- Opening ---------------------------------------------------------------------------

void TFrmDrv::bindRecord()
{
    // Called only with a data module present. Controls are found by object name and used
    // unchecked, so renaming one in the form without changing the binding tables would end in a
    // null pointer.
    DataSource *source = &FrmDbm->DsrDrv;
    if (!FrmDbm->TblDrv.Active())
        FrmDbm->TblDrv.Open();
    for (const RadioBinding &binding : radioBindings()) {
        auto *group = findChild<DBRadioGroup *>(QString::fromLatin1(binding.control));
        group->SetColumns(int(binding.items.size()));
        group->SetItems(binding.items);
        // Cuts values to the number of items, since two-item groups are given the three-value
        // list.
        group->SetValues(binding.values.mid(0, binding.items.size()));
        group->SetDataSource(source);
        group->SetDataField(QString::fromLatin1(binding.field));
    }
    for (const auto &[control, field] : EditBindings) {
        auto *edit = findChild<DBEdit *>(QString::fromLatin1(control));
        edit->SetDataSource(source);
        edit->SetDataField(QString::fromLatin1(field));
    }
    for (const NumberedBinding &group : NumberedBindings) {
        for (int n = 1; n <= group.count; ++n) {
            // Control numbers may start elsewhere than field numbers: for fRou the first control
            // is 10, so n = 1 gives DBEdit10 with fRou1 and n = 5 gives DBEdit14 with fRou5.
            auto *edit = findChild<DBEdit *>(QString::fromLatin1(group.control)
                                             + QString::number(group.firstControl - 1 + n));
            edit->SetDataSource(source);
            edit->SetDataField(QString::fromLatin1(group.field) + QString::number(n));
        }
    }
    ui->cSuSyo->SetEditable(false);
    // The choices for decimal places: 0 to 3 in this box and 0 or 1 in cTanSyo.
    ui->cSuSyo->addItems(sizes(0, 3));
    ui->cTanSyo->SetEditable(false);
    ui->cTanSyo->addItems(sizes(0, 1));
    for (DBComboBox *box : {ui->cSuSyo, ui->cTanSyo}) {
        box->SetDataSource(source);
        box->SetDataField(box == ui->cSuSyo ? QStringLiteral("fSuSyo") : QStringLiteral("fTanSyo"));
    }
    // Connected after the controls, so that it runs after they showed the record.
    connect(source, &DataSource::dataChange, this, &TFrmDrv::showNullDefaults);
    connect(source, &DataSource::stateChange, this, &TFrmDrv::showNullDefaults);
    // The controls took in the record before these connections were made, so the first display
    // needs this direct call.
    showNullDefaults();
}

void TFrmDrv::showNullDefaults()
{
    // The signals can also come when the table is no longer open, and then there is no record to
    // ask.
    if (!FrmDbm->TblDrv.Active())
        return;
    for (const RadioBinding &binding : radioBindings()) {
        auto *group = findChild<DBRadioGroup *>(QString::fromLatin1(binding.control));
        // No selected item can also mean a value outside the group's list. The null test keeps
        // such a value from being shown as the default.
        if (group->ItemIndex() < 0 && drvField(QString::fromLatin1(binding.field)).IsNull())
            group->SetItemIndex(binding.nullItem);
    }
    // The combo boxes are judged by the selection alone: whatever is not in the list, null
    // included, shows as 3 here and as 1 below.
    if (ui->cSuSyo->currentIndex() < 0)
        ui->cSuSyo->setCurrentIndex(ui->cSuSyo->findText(QStringLiteral("3")));
    if (ui->cTanSyo->currentIndex() < 0)
        ui->cTanSyo->setCurrentIndex(ui->cTanSyo->findText(QStringLiteral("1")));
}

void TFrmDrv::FormCreate()
{
    // The starting look of a line kind is the dialog's own palette, which stays wherever the
    // record has no usable value.
    for (KindLook &kind : kinds_)
        kind = {palette().color(QPalette::WindowText), palette().color(QPalette::Base), false};
    // The position in this list is the stored KakeKu number, 0 to 5, so the order must not change.
    ui->cKakeKu->addItems({QStringLiteral("常に選択"), QStringLiteral("歩掛１"),
                           QStringLiteral("歩掛２"), QStringLiteral("歩掛３"),
                           QStringLiteral("歩掛４"), QStringLiteral("歩掛５")});
    // Stays selected when loadRegistry finds a KakeKu that is not a number from 0 to 5.
    ui->cKakeKu->setCurrentIndex(1);
    for (int band = 1; band <= 6; ++band) {
        // The chosen position is stored in the band's fTHasu field, so new choices can only be
        // added at the end.
        QStringList choices {QStringLiteral("初期設定"), QStringLiteral("整数"),
                             QStringLiteral("10")};
        static const char16_t *const places[]
            = {u"100", u"1,000", u"10,000", u"100,000", u"1,000,000"};
        // Higher bands get more places: band 1 has just the three basic choices, band 3 adds 100
        // and 1,000, and band 6 has all five, eight choices in total.
        for (int p = 0; p < band - 1; ++p)
            choices << QString::fromUtf16(places[p]);
        priceBand(this, band)->addItems(choices);
    }
    // The name is picked by the count before the new item is added, so the nine names must stand
    // in the order of ColourKinds. The last kind, 11, finds a count of 8 and takes 入金.
    for (const int kind : ColourKinds)
        ui->List1->addItem(QStringLiteral("%1 ").arg(kind)
                           + QStringList {QStringLiteral("複合単価"), QStringLiteral("計算式"),
                                          QStringLiteral("自動計算式"), QStringLiteral("消費税"),
                                          QStringLiteral("小計"), QStringLiteral("注釈"),
                                          QStringLiteral("単価文字"), QStringLiteral("工事項目名"),
                                          QStringLiteral("入金")}[ui->List1->count()]);

    // The dialog also opens without a data module; the parts that come from the record are then
    // left out.
    if (FrmDbm) {
        bindRecord();
        setSampleColour(
            ui->shAuto,
            drvField(QStringLiteral("fAColor")).IsNull()
                ? Red
                : ColorFromRef(quint32(drvField(QStringLiteral("fAColor")).AsInteger())));
        // Fields are named by the kind's number, but kinds_ goes by position, as do the list rows:
        // i = 8 is kind 11, so fMCol11 belongs to kinds_[8].
        for (size_t i = 0; i < ColourKinds.size(); ++i) {
            const Field &text = drvField(QStringLiteral("fMCol%1").arg(ColourKinds[i]));
            const Field &back = drvField(QStringLiteral("fMBCol%1").arg(ColourKinds[i]));
            const Field &bold = drvField(QStringLiteral("fMBold%1").arg(ColourKinds[i]));
            // A null field or an invalid colour keeps the palette colour set at the top of this
            // method.
            if (!text.IsNull() && ColorFromRef(quint32(text.AsInteger())).isValid())
                kinds_[i].text = ColorFromRef(quint32(text.AsInteger()));
            if (!bold.IsNull())
                kinds_[i].bold = bold.AsBoolean();
            if (!back.IsNull() && ColorFromRef(quint32(back.AsInteger())).isValid())
                kinds_[i].background = ColorFromRef(quint32(back.AsInteger()));
        }
    }
    paintKinds();
    // Fills the font lists; it has to come before loadRegistry, which selects in them.
    loadFonts();

    const IniFile ini(AppFolders::iniFilePath());
    ui->eMstDir->setText(ini.readString(Path, QStringLiteral("AliasTbl")));
    ui->eDatDir->setText(ini.readString(Path, QStringLiteral("DatDir")));
    ui->eRepDir->setText(ini.readString(Path, QStringLiteral("RepDir")));
    const QString itemBackups = ini.readString(Path, QStringLiteral("HbkDir"));
    // Without a folder of their own the item backups show the program folder, and OK then writes
    // that folder to the ini file.
    ui->eHbkDir->setText(itemBackups.isEmpty() ? AppFolders::programDir() : itemBackups);

    // Item 0 is the standard layout, and items 1 to 5 are the user patterns. Button7Click and
    // saveRecord use the position as the pattern's number.
    ui->CbMeiPat->addItem(QStringLiteral("見積書（通常）"));
    for (int n = 1; n <= 5; ++n) {
        const QString name
            = FrmDbm ? drvField(QStringLiteral("fMeiPat%1").arg(n)).AsString() : QString();
        // An unnamed pattern shows a numbered placeholder, for example ユーザーパターン3. saveRecord
        // stores the shown text, so after OK the placeholder is the pattern's name.
        ui->CbMeiPat->addItem(name.isEmpty() ? QStringLiteral("ユーザーパターン%1").arg(n) : name);
    }
    ui->CbMeiPat->setCurrentIndex(0);

    if (FrmDbm) {
        ui->EdSyaMei->setText(companyName(drvField(QStringLiteral("fSyaCD")).AsString()));
        for (int band = 1; band <= 6; ++band)
            priceBand(this, band)
                ->setCurrentIndex(drvField(QStringLiteral("fTHasu%1").arg(band)).AsInteger());
    }
    loadRegistry();
    // Both folders are kept for done(), which decides from them what the current directory will
    // be.
    datDirAtOpening_ = ui->eDatDir->text();
    folderAtOpening_ = QDir::currentPath();
    ui->PageControl1->setCurrentIndex(0);
}

void TFrmDrv::loadFonts()
{
    const QStringList fonts = installedFonts();
    for (QComboBox *names : {ui->cbMFont, ui->cbKFont, ui->cbZFont, ui->cbCFont, ui->cbHFont})
        names->addItems(fonts);
    const QStringList wide = sizes(7, 36);
    // Sizes 7 to 16 in single steps, then 18 to 24 in steps of two.
    const QStringList narrow = sizes(7, 16)
        + QStringList {QStringLiteral("18"), QStringLiteral("20"), QStringLiteral("22"),
                       QStringLiteral("24")};
    ui->cbMFSize->addItems(wide);
    ui->cbHFSize->addItems(wide);
    for (QComboBox *box : {ui->cbKFSize, ui->cbZFSize, ui->cbCFSize})
        box->addItems(narrow);
    if (!FrmDbm)
        return;
    // The grid font comes from the record, so it is selected here; the other four are selected by
    // loadRegistry.
    const Field &name = drvField(QStringLiteral("fFName"));
    const Field &size = drvField(QStringLiteral("fFSize"));
    selectFont(ui->cbMFont, ui->cbMFSize, name.IsNull() ? OwnFontName : name.AsString(),
               size.IsNull() ? QString::number(OwnFontSize) : size.AsString());
}

void TFrmDrv::loadRegistry()
{
    // Opened read-only, as loading never writes to the store.
    const SettingsStore registry(SettingsStore::ReadOnly);
    const auto text = [&registry](const char *name, const QString &fallback = {}) {
        return registry.readString(QString::fromLatin1(name), fallback);
    };
    // Text that is no number converts to 0 and checks the first button.
    checkPosition(ui->rFName, text("IniFName", QStringLiteral("0")).toInt());
    ui->CbDirect->setChecked(text("DEdit", QStringLiteral("0")) == QStringLiteral("1"));
    // The first two titles return to the standard wording when they were saved empty. The third
    // has no such wording and may stay empty.
    const QString title1 = text("Hyodai1Str");
    const QString title2 = text("Hyodai2Str");
    // The kept texts are shown as they stand; only what is typed is held to the widths.
    dbui::showText(*ui->EdHyodai1, title1.isEmpty() ? QStringLiteral("御見積書") : title1);
    dbui::showText(*ui->EdHyodai2, title2.isEmpty() ? QStringLiteral("御請求書") : title2);
    dbui::showText(*ui->EdHyodai3, text("Hyodai3Str"));
    dbui::showText(*ui->EdMemo1, text("Memo1Str", QStringLiteral("メモ1")));
    dbui::showText(*ui->EdMemo2, text("Memo2Str", QStringLiteral("メモ2")));
    ui->EdHyoMax->setText(text("HyoMaxCnt", QStringLiteral("0")));
    dbui::showText(*ui->EdSumStr, text("SumStr"));
    bool isNumber = false;
    const int factor = text("KakeKu", QStringLiteral("1")).toInt(&isNumber);
    // A number outside the list is ignored, leaving the choice FormCreate made.
    if (isNumber && factor >= 0 && factor <= 5)
        ui->cKakeKu->setCurrentIndex(factor);
    // Positions count from 0, so the default 1 checks the second button.
    checkPosition(ui->rTaniPer, text("TaniPer", QStringLiteral("1")).toInt());
    const QString ownSize = QString::number(OwnFontSize);
    for (const RegistryFont &font : registryFonts(*ui))
        selectFont(font.names, font.sizes, text(font.name, OwnFontName), text(font.size, ownSize));
    for (const RegistryColour &colour : registryColours(*ui))
        setSampleColour(colour.sample, registryColour(registry, colour.name, colour.fallback));
    ui->cGyoBold->setChecked(registry.readBool(QStringLiteral("GyoBold"), false));
    ui->CbHin1->setChecked(registry.readBool(QStringLiteral("HinUBFlg"), true));
}

QString TFrmDrv::companyName(const QString &code) const
{
    // Finds the name for a code typed or stored as text; empty or non-numeric text gives an empty
    // name without touching the table.
    bool isNumber = false;
    const int number = code.toInt(&isNumber);
    // A code no company can have names none; the code's own field has said why already.
    if (!isNumber || number < std::numeric_limits<qint16>::min()
        || number > std::numeric_limits<qint16>::max())
        return {};
    Table &companies = FrmDbm->TblSya;
    // The table is opened for this one lookup and closed again below, so code that needs TblSya
    // open must reopen it after a call.
    companies.Open();
    const QString name
        = companies.Lookup(QStringLiteral("fCD"), {number}, QStringLiteral("fMei1")).toString();
    companies.Close();
    return name;
}

// ---- Colours, fonts and samples --------------------------------------------------------

void TFrmDrv::pickColour(QWidget *sample)
{
    const QColor chosen = QColorDialog::getColor(sampleColour(sample), this);
    // Cancelling the colour dialog returns an invalid colour, and the sample keeps what it had.
    if (chosen.isValid())
        setSampleColour(sample, chosen);
}

void TFrmDrv::paintKinds()
{
    // The list is merely a view of kinds_: row i shows kinds_[i]. After a change to kinds_ this
    // must run, or the list shows the old look.
    for (int i = 0; i < ui->List1->count(); ++i) {
        QListWidgetItem *item = ui->List1->item(i);
        item->setForeground(kinds_[size_t(i)].text);
        item->setBackground(kinds_[size_t(i)].background);
        QFont font = ui->List1->font();
        font.setBold(kinds_[size_t(i)].bold);
        item->setFont(font);
    }
}

void TFrmDrv::List1Click()
{
    const int row = ui->List1->currentRow();
    // No current row gives -1, which would be a huge index after the conversion to size_t.
    if (row < 0)
        return;
    // Copies the row's look into the samples; edits then go back into kinds_ through eventFilter
    // and cBoldClick.
    setSampleColour(ui->ShCol1, kinds_[size_t(row)].text);
    setSampleColour(ui->ShCol2, kinds_[size_t(row)].background);
    ui->cBold->setChecked(kinds_[size_t(row)].bold);
}

void TFrmDrv::cBoldClick()
{
    const int row = ui->List1->currentRow();
    if (row < 0)
        return;
    // kinds_ holds the change until saveRecord writes it; the record is not touched here.
    kinds_[size_t(row)].bold = ui->cBold->isChecked();
    paintKinds();
}

bool TFrmDrv::eventFilter(QObject *watched, QEvent *event)
{
    // Reacts to the release of any mouse button on the five frames the constructor registered.
    if (event->type() == QEvent::MouseButtonRelease) {
        const int row = ui->List1->currentRow();
        // These two samples show the selected line kind, so without a selected row a click has
        // nothing to change.
        if ((watched == ui->ShCol1 || watched == ui->ShCol2) && row >= 0) {
            auto *shape = static_cast<QWidget *>(watched);
            // If the picker is cancelled the sample keeps its colour, and the assignment below
            // writes the same value back.
            pickColour(shape);
            (shape == ui->ShCol1 ? kinds_[size_t(row)].text : kinds_[size_t(row)].background)
                = sampleColour(shape);
            paintKinds();
        } else if (watched == ui->shAuto || watched == ui->ShGyoF || watched == ui->ShgyoB) {
            // These colours belong to no list row; the sample's palette alone holds them until OK.
            pickColour(static_cast<QWidget *>(watched));
        }
        // The event is not consumed, so the frame still gets it.
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

// ---- Buttons ---------------------------------------------------------------------------

void TFrmDrv::Button3Click()
{
    // The two arrays run in parallel: buttons[i] fills edits[i].
    QLineEdit *const edits[] = {ui->eMstDir, ui->eDatDir, ui->eRepDir, ui->eHbkDir};
    QPushButton *const buttons[] = {ui->Button3, ui->Button4, ui->Button5, ui->Button6};
    QLineEdit *edit = nullptr;
    for (int i = 0; i < 4; ++i) {
        if (sender() == buttons[i])
            edit = edits[i];
    }
    if (!edit)
        return;
    QString folder = edit->text();
    // The folder dialog gets the path without its final slash: /data/est/ becomes /data/est. The
    // size test keeps a lone / from turning into an empty path.
    if (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    if (BrowseFolder(this, folder))
        edit->setText(withTrailingSeparator(folder));
}

void TFrmDrv::SpBtn1Click()
{
    // The chosen file goes into the report slot that has the focus. With the focus elsewhere the
    // first slot is taken and focused.
    auto *edit = qobject_cast<DBEdit *>(focusWidget());
    if (!edit || !edit->objectName().startsWith(QLatin1StringView("ePPat"))) {
        edit = ui->ePPat1;
        edit->setFocus();
    }
    ui::FileDialog dialog(ui::FileDialog::Open);
    dialog.title = QStringLiteral("ﾚﾎﾟｰﾄﾌｧｲﾙ選択");
    dialog.filter = QStringLiteral(
        "ｻﾞﾑﾘｵ 7 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6)|*.rp6|ｻﾞﾑﾘｵ 6 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp5)|*.rp5|"
        "ｻﾞﾑﾘｵ 5 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp4)|*.rp4|ｻﾞﾑﾘｵ 4 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp2)|*.rp2|"
        "ｻﾞﾑﾘｵ 1-3 ﾚﾎﾟｰﾄﾌｧｲﾙ (*.zrp)|*.zrp|"
        "ｻﾞﾑﾘｵ ﾚﾎﾟｰﾄﾌｧｲﾙ (*.rp6;*.rp5;*.rp4;*.rp2;*.zrp)|*.rp6;*.rp5;*.rp4;*.zrp;*.rp2");
    dialog.initialDir = ui->eRepDir->text();
    if (!dialog.execute(this))
        return;
    // The record must be in edit state before a field is set; a cancelled file dialog has already
    // returned and leaves it alone.
    FrmDbm->TblDrv.Edit();
    // Stores the bare name by cutting four characters, the dot and three letters: layout.rp6
    // becomes layout. A file type with a longer or shorter extension in the filter would need
    // another way of cutting.
    edit->field()->SetAsString(QFileInfo(dialog.fileName).fileName().chopped(4));
}

void TFrmDrv::Button7Click()
{
    // Picks the layout to edit. Bill and composite win over the pattern box; with RbMei1 checked,
    // position 0 is the standard estimate and a user pattern counts from 10, so pattern 3 is kind
    // 13.
    int kind = LayoutKind::Estimate;
    const int pattern = ui->CbMeiPat->currentIndex();
    if (ui->RbMei2->isChecked())
        kind = LayoutKind::Bill;
    else if (ui->RbMei3->isChecked())
        kind = LayoutKind::Composite;
    else if (pattern >= 1)
        kind = 10 + pattern;
    TFrmMIni dialog(*FrmDbm, this);
    // The name must be in the dialog before it opens, since the dialog works on it and returns it
    // in the same member.
    if (kind >= LayoutKind::FirstUserPattern)
        dialog.PatternName = ui->CbMeiPat->currentText();
    dialog.ShowDefaultColumns(kind);
    if (dialog.exec() == QDialog::Accepted && kind >= LayoutKind::FirstUserPattern) {
        // A new name is put into the list only; saveRecord takes it from there into fMeiPat at OK.
        ui->CbMeiPat->setItemText(pattern, dialog.PatternName);
        ui->CbMeiPat->setCurrentIndex(pattern);
    }
}

void TFrmDrv::RbMei1Click()
{
    // User patterns exist for the estimate layout alone, so the box is off for the other two.
    ui->CbMeiPat->setEnabled(ui->RbMei1->isChecked());
}

void TFrmDrv::Button8Click()
{
    // Position 0 is 初期設定 in all six bands.
    for (int band = 1; band <= 6; ++band)
        priceBand(this, band)->setCurrentIndex(0);
}

void TFrmDrv::DbSyaCDExit()
{
    // Uses the text in the box, which may not be in the record yet.
    ui->EdSyaMei->setText(companyName(ui->DbSyaCD->text()));
}

// ---- OK --------------------------------------------------------------------------------

bool TFrmDrv::checkMasterFolder(QString &folder)
{
    // folder is also the result: Button2Click passes it on to repointMasters and saveFolders, so
    // it is set here in its final form with the separator.
    folder = withTrailingSeparator(ui->eMstDir->text());
    // A folder counts as a master folder when it holds Z8TIS.DB; the other master tables are not
    // looked for.
    if (!folder.isEmpty() && Database::TableExists(folder, QStringLiteral("Z8TIS.DB")))
        return true;
    ui::alert(ui::Beep::Information,
              QStringLiteral("提出先ﾏｽﾀが見つかりません。ﾏｽﾀのあるﾌｫﾙﾀﾞを指定してください。'")
                  + folder + QStringLiteral("Z8TIS.DB'"),
              ui::BoxKind::Warning, ui::Buttons::Ok, this);
    return false;
}

bool TFrmDrv::checkExpenseRanges()
{
    // Brings the box into view, gives the message and returns false, so a failed test can leave
    // with one return statement.
    const auto refuse = [this](QLineEdit *edit, const QString &message) {
        ui->PageControl1->setCurrentWidget(ui->TabSheet3);
        edit->setFocus();
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + message, ui::BoxKind::Warning,
                  ui::Buttons::Ok, this);
        return false;
    };
    const auto inRange = [](const QString &text, int &value) {
        bool isNumber = false;
        // The number is written to value even when it is refused, so callers must look at the
        // result first.
        value = text.trimmed().toInt(&isNumber);
        return isNumber && value >= 1001 && value <= 90999;
    };
    const QString outOfRange = QStringLiteral("経費ｺｰﾄﾞは 1001 から 90999 の値が許されます");
    for (int k = 1; k <= 14; ++k) {
        QLineEdit *start = findChild<QLineEdit *>(QStringLiteral("EdBunS%1").arg(k));
        QLineEdit *end = findChild<QLineEdit *>(QStringLiteral("EdBunE%1").arg(k));
        const QString first = start->text().trimmed();
        const QString last = end->text().trimmed();
        // An empty pair is an unused range and is allowed; a pair with just one end filled is
        // refused below.
        if (first.isEmpty() && last.isEmpty())
            continue;
        if (first.isEmpty())
            return refuse(start, QStringLiteral("開始ｺｰﾄﾞを入力してください"));
        if (last.isEmpty())
            return refuse(end, QStringLiteral("終了ｺｰﾄﾞを入力してください"));
        int from = 0;
        int to = 0;
        if (!inRange(first, from))
            return refuse(start, outOfRange);
        if (!inRange(last, to))
            return refuse(end, outOfRange);
        // Equal ends are allowed: 9001 to 9001 covers one code, while 9500 to 9001 is refused.
        if (to < from)
            return refuse(start, QStringLiteral("ｺｰﾄﾞ範囲指定の誤り"));
    }
    return true;
}

// A value typed outside its field's rule is refused by the field's caption before anything
// is saved.
bool TFrmDrv::checkRecordRules()
{
    DataSet &drv = FrmDbm->TblDrv;
    QString why;
    try {
        // Text may still sit in a control that has not handed it over. UpdateRecord moves it into
        // the record, so that the loop below checks what the user sees.
        if (drv.State() == DataSetState::Edit || drv.State() == DataSetState::Insert)
            drv.UpdateRecord();
    } catch (const DbError &e) {
        // A text the field cannot take at all fails here, and its message is used like a broken
        // rule.
        why = e.Message();
    }
    // Stops at the first refusal, so the user gets one message at a time.
    for (int i = 0; why.isEmpty() && i < drv.FieldCount(); ++i) {
        const Field &field = drv.Fields(i);
        why = FieldRuleRefusal(field, field.Value(), {});
    }
    if (why.isEmpty())
        return true;
    ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + why, ui::BoxKind::Warning,
              ui::Buttons::Ok, this);
    return false;
}

// The boxes of the settings file's values that hold texts, by the values' names.
std::vector<std::pair<const char *, QLineEdit *>> TFrmDrv::fileBoxes() const
{
    // The names do double duty: they find the value's rule, and they are the names under which
    // saveRegistry stores the texts.
    return {{"Hyodai1Str", ui->EdHyodai1}, {"Hyodai2Str", ui->EdHyodai2},
            {"Hyodai3Str", ui->EdHyodai3}, {"Memo1Str", ui->EdMemo1},
            {"Memo2Str", ui->EdMemo2},     {"HyoMaxCnt", ui->EdHyoMax},
            {"SumStr", ui->EdSumStr}};
}

// What the boxes of the settings file's values hold, a pasted text included (the key filters
// see only typed keys), is held to the values' rules: one outside is refused by its caption,
// its box shown, before anything is saved.
bool TFrmDrv::checkFileRules()
{
    for (const auto &[name, box] : fileBoxes()) {
        const FieldDomain *rule
            = FieldRule(QString::fromLatin1(fieldrule::SettingsFile), QString::fromLatin1(name));
        if (!rule)
            continue;
        const QString why = dbdomain::refusal(*rule, box->text());
        if (why.isEmpty())
            continue;
        // Climbs from the box to the tab page that holds it; indexOf is negative for the
        // containers in between.
        for (QWidget *page = box; page; page = page->parentWidget()) {
            if (ui->PageControl1->indexOf(page) >= 0) {
                ui->PageControl1->setCurrentWidget(page);
                break;
            }
        }
        box->setFocus();
        box->selectAll();
        const QString subject = QStringLiteral("項目 '%1'").arg(rule->caption);
        ui::alert(ui::Beep::Information,
                  QStringLiteral("\r\n") + subject
                      + (why.startsWith(u'は') ? QStringLiteral(" ") : QStringLiteral(" : ")) + why,
                  ui::BoxKind::Warning, ui::Buttons::Ok, this);
        return false;
    }
    return true;
}

void TFrmDrv::saveRecord()
{
    Table &drv = FrmDbm->TblDrv;
    // Runs after the checks in Button2Click, so the values are taken as they are. Bound controls
    // have already put theirs in the record; what follows adds the rest.
    drv.Edit();
    static const std::pair<const char *, const char *> defaults[] {
        {"fZSyori", "1"}, {"fZHasu", "1"}, {"fTaniMd", "2"}, {"fSuHa", "1"},   {"fKinHa", "1"},
        {"fGSyori", "1"}, {"fSuSyo", "3"}, {"fTanSyo", "1"}, {"fKouRen", "2"}, {"fYusen", "1"},
    };
    for (const auto &[name, value] : defaults) {
        Field &field = drvField(QString::fromLatin1(name));
        // Only null fields get a default; a value the user chose is never replaced.
        if (field.IsNull())
            field.SetAsString(QString::fromLatin1(value));
    }
    if (drvField(QStringLiteral("fWa")).IsNull())
        drvField(QStringLiteral("fWa")).SetAsInteger(0);

    // Colours are stored as integers in the form ColorFromRef reads back in FormCreate.
    drvField(QStringLiteral("fAColor")).SetAsInteger(int(ColorToRef(sampleColour(ui->shAuto))));
    for (size_t i = 0; i < ColourKinds.size(); ++i) {
        Field &text = drvField(QStringLiteral("fMCol%1").arg(ColourKinds[i]));
        if (kinds_[i].text == White)
            text.Clear();
        else
            text.SetAsInteger(int(ColorToRef(kinds_[i].text)));
        drvField(QStringLiteral("fMBCol%1").arg(ColourKinds[i]))
            .SetAsInteger(int(ColorToRef(kinds_[i].background)));
        drvField(QStringLiteral("fMBold%1").arg(ColourKinds[i])).SetAsBoolean(kinds_[i].bold);
    }
    drvField(QStringLiteral("fFName")).SetAsString(ui->cbMFont->currentText());
    drvField(QStringLiteral("fFSize")).SetAsInteger(ui->cbMFSize->currentText().toInt());
    // Item 0 is the standard layout and has no field, so n serves as both list position and field
    // number.
    for (int n = 1; n <= 5; ++n)
        drvField(QStringLiteral("fMeiPat%1").arg(n)).SetAsString(ui->CbMeiPat->itemText(n));
    for (int band = 1; band <= 6; ++band) {
        drvField(QStringLiteral("fTHasu%1").arg(band))
            .SetAsInteger(priceBand(this, band)->currentIndex());
    }
    if (drv.State() == DataSetState::Edit)
        drv.Post();
}

void TFrmDrv::applyToEstimateWindows()
{
    // Without a main window there are no open estimates to refresh.
    if (!mainWindowHost())
        return;
    static const char16_t *const digits[] = {u"１", u"２", u"３", u"４"};
    QString otherCosts[4]; // the titles of the columns of other costs 1 to 4
    for (int n = 1; n <= 4; ++n) {
        const QString name = findChild<QLineEdit *>(QStringLiteral("EdBunMei%1").arg(n))->text();
        const QString other = QStringLiteral("その他") + QString::fromUtf16(digits[n - 1]);
        // An unnamed cost column gets a numbered title, for example その他２ for n = 2.
        otherCosts[n - 1] = name.isEmpty() ? other : name;
    }
    // Read from the record and not from the boxes, so saveRecord must have run before.
    const QString fontName = drvField(QStringLiteral("fFName")).AsString();
    const int fontSize = drvField(QStringLiteral("fFSize")).AsInteger();
    for (EstimateWindow *window : mainWindowHost()->EstimateWindows()) {
        DBGrid *grid = window->LineGrid();
        DBGridColumns &columns = grid->Columns();
        for (int n = 1; n <= 4; ++n) {
            // A grid need not contain these columns; a negative index means there is nothing to
            // rename.
            const int amount = columns.IndexOf(QStringLiteral("fEKei%1").arg(n));
            if (amount >= 0)
                columns[amount].SetTitleCaption(otherCosts[n - 1]);
            const int cost = columns.IndexOf(QStringLiteral("fEGen%1").arg(n));
            if (cost >= 0)
                columns[cost].SetTitleCaption(otherCosts[n - 1] + QStringLiteral("原価"));
        }
        const int lineNumber = columns.IndexOf(QStringLiteral("fGyoNo"));
        if (lineNumber >= 0) {
            // The line number column has a look of its own, with the bold flag and both colours
            // taken straight from the dialog.
            QFont font(fontName);
            font.setPointSize(fontSize);
            font.setBold(ui->cGyoBold->isChecked());
            columns[lineNumber].SetFont(font);
            columns[lineNumber].SetFontColor(sampleColour(ui->ShGyoF));
            columns[lineNumber].SetColor(sampleColour(ui->ShgyoB));
        }
        QFont font = grid->font();
        if (font.family() != fontName)
            font.setFamily(fontName);
        if (font.pointSize() != fontSize)
            font.setPointSize(fontSize);
        // The grid and title fonts are set only when family or size really differ, sparing
        // unchanged grids the work.
        if (font != grid->font()) {
            grid->setFont(font);
            grid->SetTitleFont(font);
        }
        window->SetCoverFont(ui->cbKFont->currentText(), ui->cbKFSize->currentText().toInt());
        for (int n = 1; n <= 5; ++n) {
            // A window may have no menu item for a pattern. The added (&3), for instance, makes 3
            // the access key.
            if (QAction *item = window->PatternItem(n))
                item->setText(drvField(QStringLiteral("fMeiPat%1").arg(n)).AsString()
                              + QStringLiteral("(&%1)").arg(n));
        }
    }
}

void TFrmDrv::applyToGuides()
{
    const auto look = [](QComboBox *names, QComboBox *sizes) {
        QFont font(names->currentText());
        font.setPointSize(sizes->currentText().toInt());
        return font;
    };
    // Either guide may be missing; its choices are still stored by saveRegistry.
    if (guide::MaterialGuideLink *material = guide::materialGuide()) {
        material->ApplyLook(look(ui->cbZFont, ui->cbZFSize), sampleColour(ui->LbGFont),
                            sampleColour(ui->ShGBack), sampleColour(ui->LbGSelect));
    }
    if (guide::CodeGuideLink *code = guide::codeGuide()) {
        code->ApplyLook(look(ui->cbCFont, ui->cbCFSize), sampleColour(ui->LbCFont),
                        sampleColour(ui->ShCBack), sampleColour(ui->LbCSelect));
    }
}

bool TFrmDrv::saveRegistry()
{
    SettingsStore registry;
    bool written = true;
    const auto put = [&registry, &written](const char *name, const QString &value) {
        // The write stands before && so that it runs even after an earlier failure. Turned round,
        // the first failed value would keep the later ones from being tried.
        written = registry.writeString(QString::fromLatin1(name), value) && written;
    };
    // Positions are read once and used twice, for the stored texts and for the globals further
    // down.
    const int fileName = checkedPosition(ui->rFName);
    const int percent = checkedPosition(ui->rTaniPer);
    const int factor = ui->cKakeKu->currentIndex();
    put("IniFName", QString::number(fileName));
    put("DEdit", ui->CbDirect->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    put("Hyodai1Str", ui->EdHyodai1->text());
    put("Hyodai2Str", ui->EdHyodai2->text());
    put("Hyodai3Str", ui->EdHyodai3->text());
    put("Memo1Str", ui->EdMemo1->text());
    put("Memo2Str", ui->EdMemo2->text());
    // An emptied box is stored as 0, the same as the default loadRegistry uses.
    put("HyoMaxCnt", ui->EdHyoMax->text().isEmpty() ? QStringLiteral("0") : ui->EdHyoMax->text());
    put("SumStr", ui->EdSumStr->text());
    put("KakeKu", QString::number(factor));
    put("TaniPer", QString::number(percent));
    for (const RegistryFont &font : registryFonts(*ui)) {
        put(font.name, font.names->currentText());
        put(font.size, font.sizes->currentText());
    }
    for (const RegistryColour &colour : registryColours(*ui)) {
        // Write first, then the flag, for the same reason as in put.
        written = registry.writeColor(QString::fromLatin1(colour.name),
                                      ColorToRef(sampleColour(colour.sample)))
            && written;
    }
    written = registry.writeBool(QStringLiteral("GyoBold"), ui->cGyoBold->isChecked()) && written;
    written = registry.writeBool(QStringLiteral("HinUBFlg"), ui->CbHin1->isChecked()) && written;
    // A new line-input mode takes effect at the next start.
    IniFName = quint8(fileName);
    // The running program reads these globals, so they are set whether or not the store took the
    // values.
    TaniPer = quint8(percent);
    KakeKu = quint8(factor);
    // Must follow the assignment to KakeKu, whose new value the main window is to show.
    if (MainWindowHost *main = mainWindowHost())
        main->ShowKakeKu();
    return written;
}

namespace {

void reportUnwritableRegistry()
{
    ui::alert(ui::Beep::Information,
              QStringLiteral("\r\n設定ﾌｧｲﾙに書き込めませんでした。\r\n")
                  + SettingsStore(SettingsStore::ReadOnly).fileName(),
              ui::BoxKind::Error);
}

} // namespace

void TFrmDrv::repointMasters(const QString &folder)
{
    // Whatever uses session 1 is closed first, because the connections are dropped and the alias
    // moved next. The tables and lists stay closed on return; Button2Click reopens what it needs.
    FrmDbm->CloseSessionTables(1);
    // The guide's data source may have no data set attached.
    if (DataSet *guide = FrmDbm->DsrGid.DataSet())
        guide->Close();
    if (guide::CodeGuideLink *code = guide::codeGuide())
        code->CloseList();
    Session &session = FrmDbm->Session1;
    session.DropConnections();
    session.SetNetFileDir(folder);
    const QString alias = ZMROTBL7.toString();
    // The alias may not exist in the session yet; then it is created instead of changed.
    if (session.IsAlias(alias))
        session.ModifyAlias(alias, {{QStringLiteral("PATH"), folder}});
    else
        session.AddStandardAlias(alias, folder, QStringLiteral("PARADOX"));
}

void TFrmDrv::saveFolders(const QString &masterFolder)
{
    // FormCreate reads these same four values the next time the dialog opens. The master folder
    // comes as checked, the other three as they stand in the boxes.
    IniFile ini(AppFolders::iniFilePath());
    ini.writeFolder(Path, QStringLiteral("AliasTbl"), masterFolder);
    ini.writeFolder(Path, QStringLiteral("DatDir"), ui->eDatDir->text());
    ini.writeFolder(Path, QStringLiteral("RepDir"), ui->eRepDir->text());
    ini.writeFolder(Path, QStringLiteral("HbkDir"), ui->eHbkDir->text());
}

void TFrmDrv::Button2Click()
{
    QString masterFolder;
    // The checks run in this order and stop at the first that fails, so one message appears and
    // nothing has been saved. The first also fills masterFolder.
    if (!checkMasterFolder(masterFolder) || !checkExpenseRanges() || !checkRecordRules()
        || !checkFileRules())
        return;
    // Nothing is saved when the settings cannot be written at all: OK rewrites IniFName in
    // any case, so writing it first changes nothing but shows the file takes writes.
    SettingsStore probe;
    if (!probe.writeString(QStringLiteral("IniFName"),
                           probe.readString(QStringLiteral("IniFName"), QStringLiteral("0")))) {
        reportUnwritableRegistry();
        return;
    }
    // The globals and the open windows take their values from the record, so it has to be saved
    // before they are refreshed.
    saveRecord();
    LoadRecordGlobals(FrmDbm->TblDrv);
    applyToEstimateWindows();
    applyToGuides();
    // The result is only remembered here, because the master tables must be moved and reopened
    // even when the store refused a value.
    const bool registryWritten = saveRegistry();
    repointMasters(masterFolder);
    saveFolders(masterFolder);
    // Reopening has to wait until repointMasters has set the alias, so that the tables come from
    // the new folder.
    FrmDbm->TblHsy.Open();
    if (DataSet *guide = FrmDbm->DsrGid.DataSet())
        guide->Open();
    if (guide::CodeGuideLink *code = guide::codeGuide())
        code->ReopenList();
    // What was written stays; the dialog stays open with the choices that were not.
    if (!registryWritten) {
        reportUnwritableRegistry();
        return;
    }
    // Ends in done() with Accepted, where the current directory is settled.
    accept();
}

void TFrmDrv::reject()
{
    // Bound controls may have begun an edit of the shared settings record. It is cancelled here,
    // or the half-made edit would outlive the dialog. Escape comes this way too, as QDialog
    // answers it with reject().
    if (FrmDbm && FrmDbm->TblDrv.Active()) {
        const DataSetState state = FrmDbm->TblDrv.State();
        if (state == DataSetState::Edit || state == DataSetState::Insert)
            FrmDbm->TblDrv.Cancel();
    }
    QDialog::reject();
}

void TFrmDrv::done(int result)
{
    // Both OK and cancel pass through here. A changed data folder becomes the current directory
    // after OK; otherwise the directory from before the dialog is restored, whatever was set in
    // the meantime.
    if (result == QDialog::Accepted && ui->eDatDir->text() != datDirAtOpening_)
        QDir::setCurrent(ui->eDatDir->text());
    else
        QDir::setCurrent(folderAtOpening_);
    QDialog::done(result);
}
