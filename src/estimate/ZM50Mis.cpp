/*
 * Runs the window of one estimate: the cover, the lines of the chosen level, the summary and the
 * memo pages, all over the tables of the EstimateDocument it holds. The constructor binds the
 * controls, builds the menus and ends with FormCreate, which opens the document and sets up the
 * grid. After that the line table's signals switch the commands, and ShowLevel changes the level
 * with its totals. FormActivate makes the active window the current one and matches the main
 * window's buttons to it. Closing goes through releaseEstimate, which finishes the backup before
 * it closes the document and deletes its rows.
 */
#include "estimate/ZM50Mis.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "core/ZMTbl.h"
#include "core/controls/ZMGrid.h"
#include "core/controls/myLib50Ui.h"
#include "core/links/CommandRegistry.h"
#include "core/links/GuideLink.h"
#include "core/links/MainWindowHost.h"
#include "estimate/ColumnLayout.h"
#include "files/Zmio7.h"
#include "platform/db/DbError.h"
#include "platform/sys/SettingsStore.h"
#include "platform/text/DateFormat.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/StoredColor.h"

#include "ui_ZM50Mis.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPaintEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

// A memo page's caption as the estimate file keeps it.
constexpr int kMemoCaptionBytes = 16;

// The cover controls and the fields they show.
struct CoverBinding {
    // The object name of the control in the form; the constructor passes over an entry whose
    // control it does not find.
    const char *control;
    const char *field;
};
constexpr CoverBinding CoverBindings[] = {
    {"EditMisNo2", "fMisNo2"},  {"EditTeiNengou", "fNengo2"}, {"EditTeiYY", "fYY2"},
    {"EditTeiMM", "fMM2"},      {"EditTeiDD", "fDD2"},        {"EditTeiCD", "fTeiCD"},
    {"EdGrpCD", "fGrpCD"},      {"EdGrpMei", "fGrpMei"},      {"EditTeiSaki", "fTei1"},
    {"EditTeiSaki2", "fTei2"},  {"EditKeiCD", "fKeiCD"},      {"EditKeisyo", "fKeisyo"},
    {"EditTanKu", "fTanKu"},    {"EditTanRistu", "fTRitsu"},  {"EditHasu", "fHasu"},
    {"EditTanCD", "fTanCD"},    {"EditTanMei", "fTMei"},      {"EditInsHyoudai", "fPHyo"},
    {"EditHyodai", "fHyodai"},  {"EditKouMei", "fKMei"},      {"EditKouBasyo", "fKBasyo"},
    {"EditYuuKigen", "fKigen"}, {"EditBikou", "fBikou"},      {"EdGaiyo", "fGaiyo"},
    {"EdHarai", "fHarai"},      {"EditJyuKu", "fJyuKu"},      {"EditRou1", "fRoumu1"},
    {"EditRou2", "fRoumu2"},    {"EditRou3", "fRoumu3"},      {"EditRou4", "fRoumu4"},
    {"EditRou5", "fRoumu5"},    {"EditSyoSyori", "fZSyori"},  {"EditSyoZei", "fZRitsu"},
    {"EditSyoHasu", "fZHasu"},  {"EditMemo", "fMemo"},        {"DbSyaCD", "fSyaCD"},
};

// The menus of the window: name, caption, shortcut; a null name is a separator, a caption
// starting with ">" opens a submenu and "<" closes it.
struct MenuEntry {
    // The closing "<" entries have an empty name and not a null one, because a null name is taken
    // for a separator before the caption is looked at.
    const char *name;
    const char *caption;
    const char *shortcut = nullptr;
};

constexpr MenuEntry FileMenu[] = {
    {"New1", "新規作成(&N)", "Ctrl+N"},
    {"Open1", "開く(&O)...", "Ctrl+O"},
    {"Open2", "一覧で開く(&I)...", "Ctrl+I"},
    {nullptr, nullptr},
    {"Save1", "上書き保存(&S)", "Ctrl+S"},
    {"SaveAs1", "名前を付けて保存(&A)..."},
    {nullptr, nullptr},
    {"N11", "見積書変換(&C)..."},
    {"N15", "ﾚﾎﾟｰﾄﾌｧｲﾙを展開(&R)..."},
    {nullptr, nullptr},
    {"MnExp", "見積書ﾃｷｽﾄ出力(&E)..."},
    {"MnInpMei", "見積明細ﾃｷｽﾄ入力(&T)..."},
    {"N16", "ｴｸｾﾙﾌｧｲﾙ出力(&F)..."},
    {"MnExp2", "発注書ﾃｷｽﾄ出力(&H)..."},
    {"MnExp3", "材料集計表ﾃｷｽﾄ出力(&Z)..."},
    {nullptr, nullptr},
    {"Print1", "ﾌﾟﾘﾝﾀ設定(&U)..."},
    {"PrintSetup1", "印刷(&P)...", "Ctrl+P"},
    {"Send1", "送信(&D)..."},
    {nullptr, nullptr},
    {"Exit1", "終了(&X)", "Ctrl+Q"},
};

constexpr MenuEntry EditMenu[] = {
    {"Undo1", "元に戻す(&U)", "Ctrl+Z"},  {nullptr, nullptr},
    {"Cut1", "切り取り(&T)", "Ctrl+X"},   {"Copy1", "ｺﾋﾟｰ(&C)", "Ctrl+C"},
    {"Paste1", "貼り付け(&P)", "Ctrl+V"}, {"Delete1", "削除(&D)"},
    {"SelectAll1", "すべて選択(&A)"},     {nullptr, nullptr},
    {"M1", "数量0の明細行を削除(&M)"},    {nullptr, nullptr},
    {"MnCopy2", "見積書を複製(&F)"},
};

// Each ">" entry needs its own "<" further down: createMenus keeps a stack of open submenus, and a
// missing "<" would put the entries that follow into the wrong menu.
constexpr MenuEntry EstimateMenu[] = {
    {"K2", "表紙(&H)", "F10"},
    {"K3", "明細(&M)", "F11"},
    {"K5", "材料集計(&Z)", "F12"},
    {nullptr, nullptr},
    {"K6", "金額表示(&K)"},
    {"MnYokoMax", "横幅を最大(&Y)"},
    {"MnUeKai", "上の階層へ(&U)", "Ctrl+U"},
    {"MnSitaKai", "下の階層へ(&D)", "Ctrl+D"},
    {"K11", "再計算(&R)"},
    {nullptr, nullptr},
    {"MnDEdit", "表形式で入力(&N)"},
    {"MnMEdit", "明細ﾌﾟﾛﾊﾟﾃｨ(&1)"},
    {"MnFuEdit", "複合単価一括修正(&P)"},
    {nullptr, nullptr},
    {"MnJyo", "条件名変更(&J)..."},
    {"MnAuto", "ｵｰﾄﾏｽﾀ(&E)"},
    {"MnTou", "品登録(&L)..."},
    {"MnKuri", "請求繰越処理(&I)..."},
    {"MnURL1", "URLのﾍﾟｰｼﾞを開く(&W)"},
    {"MnHSet", "明細ﾍｯﾀﾞ選択(&A)..."},
    {"MnLayout", "明細ﾚｲｱｳﾄ選択(&X)..."},
    {"MnPrtFlg", ">工事項目内訳印刷設定(&2)..."},
    {"MnPrtYes", "印刷する(&Y)"},
    {"MnPrtNo", "印刷しない(&N)"},
    {"A1", "全て印刷する(&A)"},
    {"", "<"},
    {"MnKin", "金額設定(&S)..."},
    {"MnHani1", ">範囲処理(&C)"},
    {"SMnSort1", "ｿｰﾄ(&S)..."},
    {"MnTanHen", "単価一括変換(&T)..."},
    {"MnGenHen", "原価一括変換(&G)..."},
    {"MnSuHen", "数量一括変換(&K)..."},
    {"MnMSuHen", "見積数量一括変換(&M)..."},
    {"MnGSuHen", "原価数量一括変換(&N)..."},
    {"MnKakeHen", "歩掛一括変換(&B)..."},
    {"MnEdHat", "発注先一括入力(&H)..."},
    {"MnHinHen", "品名置換(&R)..."},
    {"", "<"},
    {"MnHinFnd", "品名検索"},
    {"MnTan", ">単価・原価処理(&T)"},
    {"MnZai1", "雑材率１(&1)"},
    {"MnZai2", "雑材率２(&2)"},
    {"MnRoum", "労務費(&R)...", "Shift+F2"},
    {"MnKei", "合計×％(&S)...", "Shift+F4"},
    {"MnHaniP", "範囲×％(&C)...", "Shift+F5"},
    {"MnSelFuku", "複合単価に変更(&F)..."},
    {"MnKinP", "金額×％(&K)..."},
    {"MnTanP", "単価×％(&T)..."},
    {"MnGenP", "原価×％(&G)..."},
    {"MnTeiP", "定価×％(&Ａ)..."},
    {"MnKakeP", "歩掛×(&B)..."},
    {"MnTMoji", "単価文字(&M)"},
    {"", "<"},
    {"MnToksyu", ">特殊行(&G)"},
    {"MnSyou", "小計行(&S)"},
    {"MnZei", "消費税行(&Z)"},
    {"MnRem", "注釈行(&R)"},
    {"MnNyu", "入金行(&N)"},
    {"", "<"},
    {"MnKake", "歩掛切換(&B)"},
    {"MnFuk", "複合単価(&F)"},
    {"MnZaiTan", "材料集計単価変更(&O)..."},
    {"MnSuSum", "数量合計..."},
    {nullptr, nullptr},
    {"MnMeiPat", ">明細表示切換(&Q)"},
    {"MnPat0", "通常(&0)"},
    {"MnPat1", "ユーザーパターン1"},
    {"MnPat2", "ユーザーパターン2"},
    {"MnPat3", "ユーザーパターン3"},
    {"MnPat4", "ユーザーパターン4"},
    {"MnPat5", "ユーザーパターン5"},
    {"", "<"},
    {"K4", "明細表示設定(&V)..."},
};

// Paints the lines page's background itself, in the colour of the tab pane around it (the
// colour the style fills the pane with), and so stands opaque: what the page shows again after
// every post (the level's totals) is painted without the window's frames and the tab pane
// behind it. The page's palette, which its controls inherit, stays as it is.
class PaneColouredPage : public QObject {
public:
    // Finds the colour by letting the style draw a tab pane on a 32 by 32 image and reading the
    // pixel in its middle. The image is filled with the window colour first, so a style that draws
    // only a border gives that colour.
    PaneColouredPage(QTabWidget *tabs, QWidget *page) : QObject(page)
    {
        QStyleOptionTabWidgetFrame option;
        option.initFrom(tabs);
        option.rect = QRect(0, 0, 32, 32);
        option.shape = QTabBar::RoundedNorth;
        QImage pane(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        pane.fill(tabs->palette().color(QPalette::Window));
        QPainter painter(&pane);
        tabs->style()->drawPrimitive(QStyle::PE_FrameTabWidget, &option, &painter, tabs);
        painter.end();
        colour_ = pane.pixelColor(option.rect.center());
        // Promises Qt that the page paints its whole area, so nothing behind it is drawn first.
        // The promise holds only as long as eventFilter fills the exposed region.
        page->setAttribute(Qt::WA_OpaquePaintEvent);
        page->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // The painter lives in this block alone, so it has ended before the page handles the
            // same paint event itself.
            QPainter painter(static_cast<QWidget *>(watched));
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                painter.fillRect(rect, colour_);
        }
        // The event is not consumed: the page still gets its own paint event after the background
        // is filled.
        return false;
    }

private:
    QColor colour_;
};

// Gives null both without a main window and, through Command, possibly for a name it does not
// know; the callers here test the result before using it.
QAction *mainAction(MainWindowHost *main, const char *name)
{
    return main ? main->Command(QString::fromLatin1(name)) : nullptr;
}

void enableMain(MainWindowHost *main, const char *name, bool enabled)
{
    if (main)
        main->SetCommandEnabled(QString::fromLatin1(name), enabled);
}

void checkMain(MainWindowHost *main, const char *name, bool checked)
{
    // setChecked emits toggled but not triggered, so matching a button to a window's state does
    // not count as a click on it.
    if (QAction *action = mainAction(main, name))
        action->setChecked(checked);
}

bool mainChecked(MainWindowHost *main, const char *name)
{
    const QAction *action = mainAction(main, name);
    return action && action->isChecked();
}

// Turns a 1-based code into its text: "2" gives the second text, while an empty code, "0", "x" or
// a number beyond the list gives an empty string.
QString codeText(const QString &code, std::initializer_list<const char *> texts)
{
    bool ok = false;
    const int n = code.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > int(texts.size()))
        return {};
    return QString::fromUtf8(*(texts.begin() + (n - 1)));
}

// Null and unreadable values count as 0. The trailing blank keeps the figure off the right edge of
// its box: 1234567 becomes "1,234,567 ".
QString amountText(const Field &field, bool blank = true)
{
    double value = 0;
    if (!field.IsNull()) {
        if (field.DataType() == FieldType::String)
            value = fmt::toFloat(field.AsString()).value_or(0);
        else
            value = field.AsFloat();
    }
    return fmt::formatFloat(u"#,##0", value) + (blank ? QStringLiteral(" ") : QString());
}

// The width a totals box needs to show the text whole.
int figureBoxWidth(const QLabel *box, const QString &text)
{
    // The text width is rounded up, and the frame on both sides and two spare pixels are added, so
    // the last digit is not cut off.
    const qreal width = QFontMetricsF(box->font()).horizontalAdvance(text);
    return int(std::ceil(width)) + 2 * box->frameWidth() + 2;
}

// The totals bar fits the window's default size with every box shown while each holds a
// total of 13 digits; a longer total widens its box (laying the bar out again) for as long as
// it shows.
void showFigure(QLabel *box, const QString &text)
{
    const int width = std::max(figureBoxWidth(box, QStringLiteral("-9,999,999,999,999 ")),
                               figureBoxWidth(box, text));
    // Fixing the width starts a new layout of the bar, so it is done only when the width really
    // differs; most amounts fit the 13-digit width and just change the text.
    if (box->minimumWidth() != width || box->maximumWidth() != width)
        box->setFixedWidth(width);
    box->setText(text);
}

QString shortDate(const Field &field)
{
    return field.AsDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
}

// A stored date of 0 counts as not set, just as null does.
bool dateSet(const Field &field)
{
    return !field.IsNull() && field.AsFloat() != 0;
}

} // namespace

// ---- Names ---------------------------------------------------------------------------------

QString FreeEstimateWindowName()
{
    // Names are collected from all widgets of the application, hidden ones included. A window that
    // is closed but not yet deleted does not block its name, because releaseEstimate clears it.
    QSet<QString> used;
    for (QWidget *widget : QApplication::allWidgets()) {
        if (widget->objectName().startsWith(QLatin1StringView("FrmMis")))
            used.insert(widget->objectName());
    }
    const QString base = QStringLiteral("FrmMis");
    if (!used.contains(base))
        return base;
    // Takes the lowest free number: with FrmMis and FrmMis_1 in use the result is FrmMis_2, and a
    // gap left by a closed window is filled again.
    for (int n = 1;; ++n) {
        const QString name = base + u'_' + QString::number(n);
        if (!used.contains(name))
            return name;
    }
}

// ---- Creation ------------------------------------------------------------------------------

TFrmMis::TFrmMis(std::unique_ptr<EstimateDocument> document, MainWindowHost &mainWindow,
                 QWidget *parent)
    : QWidget(parent), ui(new Ui::TFrmMis), document_(std::move(document)), host_(mainWindow),
      TblKen(document_->TblKen), TblKbn(document_->TblKbn), TblMei(document_->TblMei),
      TblMem(document_->TblMem), DsrKen(document_->DsrKen), DsrMei(document_->DsrMei),
      DsrMem(document_->DsrMem)
{
    ui->setupUi(this);
    // The object name marks the key as taken for FreeEstimateWindowName. key_ holds its own copy,
    // since releaseEstimate empties the object name.
    setObjectName(document_->Key());
    key_ = document_->Key();
    // The totals boxes hold a 13-digit amount whole, however wide this system's digits are
    // (showFigure widens one for a longer amount). Their height is fixed too, at what a line
    // of text needs: a box of a fixed size takes a new amount without laying the window out
    // again, as each posted line shows one.
    for (QLabel *box : {ui->LSKin, ui->LKin, ui->LGen, ui->LTKin}) {
        // The empty text sets the 13-digit width. The sample amount is then put in only so that
        // sizeHint measures the height of a real line of text, and is cleared again.
        showFigure(box, QString());
        box->setText(QStringLiteral("-9,999,999,999,999 "));
        box->setFixedHeight(std::max(box->minimumHeight(), box->sizeHint().height()));
        box->clear();
    }
    // The submission year holds a western year whole (an estimate without an era shows one);
    // the boxes after it on its row move over by what it grows.
    {
        QLineEdit *year = ui->EditTeiYY;
        const int frame = year->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, year);
        const qreal digits = QFontMetricsF(year->font()).horizontalAdvance(QStringLiteral("0000"));
        // Four digits, the frame and a two-pixel margin on both sides, and one more pixel: with
        // digits 28 wide and a frame of 1 the box needs 35, so one designed at 30 grows by 5.
        const int grow = int(std::ceil(digits)) + 2 * (frame + 2) + 1 - year->width();
        if (grow > 0) {
            const QRect row = year->geometry();
            for (QWidget *after : year->parentWidget()->findChildren<QWidget *>(
                     QString(), Qt::FindDirectChildrenOnly)) {
                const QRect at = after->geometry();
                // Moves only what starts at or beyond the year's right edge and overlaps its row
                // in height; controls on other rows and those to its left keep their place.
                if (after != year && at.left() >= row.right() && at.top() < row.bottom()
                    && at.bottom() > row.top())
                    after->move(at.left() + grow, at.top());
            }
            year->resize(year->width() + grow, year->height());
        }
    }
    // The document keeps a pointer to this window from here on; the destructor takes it back with
    // SetView(nullptr).
    document_->SetView(this);
    connect(document_.get(), &EstimateDocument::BackupDue, this,
            [this] { ui::guarded([this] { document_->FlushBackup(); }); });
    connect(document_.get(), &EstimateDocument::LevelMarked, this, &TFrmMis::markLevelNode);

    for (const CoverBinding &binding : CoverBindings) {
        auto *edit = findChild<DBEdit *>(QString::fromLatin1(binding.control));
        // An entry of the table without a control in the form is skipped, not treated as an error.
        if (!edit)
            continue;
        edit->SetDataSource(&DsrKen);
        edit->SetDataField(QString::fromLatin1(binding.field));
    }
    for (int n = 1; n <= 6; ++n) {
        auto *label = findChild<DBText *>(QStringLiteral("DBJyo%1").arg(n));
        label->SetDataSource(&DsrKen);
        label->SetDataField(QStringLiteral("fJyo%1").arg(n));
    }
    ui->DBRadioGroup1->SetItems({QStringLiteral("項目優先"), QStringLiteral("品名優先")});
    ui->DBRadioGroup1->SetValues({QStringLiteral("1"), QStringLiteral("2")});
    ui->DBRadioGroup1->SetColumns(2);
    ui->DBRadioGroup1->SetDataSource(&DsrKen);
    ui->DBRadioGroup1->SetDataField(QStringLiteral("fYusen"));
    BindCover();
    ui->DBMemo1->SetDataSource(&DsrMem);
    ui->DBMemo1->SetDataField(QStringLiteral("fMemo"));
    // The position of a tab is the page number of its memo row: TabCtl1Change looks up fPage 0 for
    // the first tab and 1 for the second.
    ui->TabCtl1->addTab(QStringLiteral("メモ1"));
    ui->TabCtl1->addTab(QStringLiteral("メモ2"));
    ui->Splitter2->setStretchFactor(0, 0);
    ui->Splitter2->setStretchFactor(1, 1);

    for (int width : {110, 110, 110, 50}) {
        auto *panel = new QLabel(ui->StBar5);
        panel->setObjectName(QStringLiteral("StBar5Panel%1").arg(statusPanels_.size()));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(width);
        // The first three panels hold the dates at a fixed width. The fourth has the stretch and
        // takes the remaining room for the calculation settings.
        ui->StBar5->addWidget(panel, statusPanels_.size() == 3 ? 1 : 0);
        statusPanels_.append(panel);
    }
    // The three date panels keep 110 pixels unless the window's font needs more for a date.
    const int dateWidth = std::max(
        110,
        statusPanels_[0]->fontMetrics().horizontalAdvance(QStringLiteral("作成　0000/00/00"))
            + 2 * statusPanels_[0]->frameWidth() + 6);
    for (int n = 0; n < 3; ++n)
        statusPanels_[n]->setFixedWidth(dateWidth);

    ui->DBGrd1->SetDataSource(&DsrMei);
    ui->Splitter1->setSizes({185, 600});
    ui->Splitter1->setStretchFactor(0, 0);
    ui->Splitter1->setStretchFactor(1, 1);
    ui->PnTei->hide();
    new PaneColouredPage(ui->PgcMis, ui->Tbs2);

    // The window's commands: its menu items, then the items of its pop-up menus.
    commands_ = std::make_unique<CommandRegistry>(this, [this](const QString &name) -> QAction * {
        // The menu bar's items are searched first, then the pop-up menus, which may still be null
        // when a name is looked up.
        if (QAction *item = items_.value(name))
            return item;
        for (QMenu *popUp : {PopMn2, PopMn3}) {
            if (QAction *item = popUp ? popUp->findChild<QAction *>(name) : nullptr)
                return item;
        }
        return nullptr;
    });
    // Must come after commands_ has been made, because the menus bind their work through it.
    createMenus();
    connect(document_.get(), &EstimateDocument::CoverStored, this,
            [this] { ui::guarded([this] { CoverStored(); }); });
    connect(&DsrMei, &DataSource::stateChange, this, &TFrmMis::DsrMeiStateChange);
    connect(&DsrMei, &DataSource::dataChange, this,
            [this](Field *) { ui::guarded([this] { DsrMeiDataChange(); }); });
    connect(ui->TabCtl1, &QTabBar::currentChanged, this,
            [this](int index) { ui::guarded([&] { TabCtl1Change(index); }); });
    connect(ui->SpTabMei, &QToolButton::clicked, this,
            [this] { ui::guarded([&] { SpTabMeiClick(); }); });
    connect(ui->PgcMis, &QTabWidget::currentChanged, this, [this](int page) {
        if (page != 0) {
            // Leaving the cover posts it and its memo row: the registration of new names and
            // the backup follow at once.
            returnColumn_ = 0;
            // Posts the memo row before the cover, so its text is stored as well when the user
            // leaves the page.
            ui::guarded([&] { TabCtl1Changing(); });
            // A closed table is treated as Browse, so there is nothing to post.
            const DataSetState cover = TblKen.Active() ? TblKen.State() : DataSetState::Browse;
            if (cover == DataSetState::Edit || cover == DataSetState::Insert) {
                try {
                    TblKen.Post();
                } catch (...) {
                    // When the post fails, the error is shown and the cover page comes back, so
                    // the user can correct the entry that is still pending. Setting the page runs
                    // this handler again with page 0, which posts nothing.
                    ui::ErrorHandler::show(std::current_exception());
                    ui->PgcMis->setCurrentWidget(ui->Tbs1);
                }
            }
        } else if (guide::MaterialGuideLink *material = guide::materialGuide()) {
            // Back on the cover the material guide is hidden, but only while the main window's
            // MnAutoG command is checked.
            const QAction *follow = mainAction(host(), "MnAutoG");
            if (follow && follow->isChecked())
                material->HideGuide();
        }
    });
    // Choosing a level in the tree shows its lines.
    connect(ui->Tree1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // FillTree stores the level number of each node under UserRole, with 0 for the root.
        ui::guarded([&] { ShowLevel(item->data(0, Qt::UserRole).toInt()); });
    });
    FormCreate();
}

// Ends the constructor, as it needs what that has prepared: the menu items, the grid's data source
// and the status panels. The document is opened here, so the line and cover tables may still be
// closed before this point.
void TFrmMis::FormCreate()
{
    // Looked up from the masters for display only (BindLineDisplay gives their texts).
    if (!TblMei.FindField("fHatMei")) {
        // The fields are added before document_->Open() below, and only if the table does not have
        // them yet. They are read-only because they are looked up and never stored.
        for (auto [name, type, size] : {std::tuple {"fHatMei", FieldType::String, 64},
                                        {"fFTanCD", FieldType::Integer, 0},
                                        {"fFSiki1", FieldType::String, 60},
                                        {"fFSiki2", FieldType::String, 60}})
            TblMei.AddCalcField(QString::fromLatin1(name), type, size).SetReadOnly(true);
    }
    document_->Open();

    returnColumn_ = 0;
    gridEditingMode_ = DEdit != 0;
    DBGrid::OptionSet options = DBGrid::Titles | DBGrid::ColumnResize | DBGrid::ColLines
        | DBGrid::RowLines | DBGrid::Tabs | DBGrid::CancelOnExit;
    // Table input edits single cells; otherwise whole rows are selected, several at once.
    // DsrMeiDataChange tests RowSelect to tell the two apart, so these options and the MnDEdit
    // check have to agree.
    options |= gridEditingMode_ ? DBGrid::OptionSet(DBGrid::Editing)
                                : DBGrid::OptionSet(DBGrid::RowSelect | DBGrid::MultiSelect);
    ui->DBGrd1->SetOptions(options);
    Item("MnDEdit")->setChecked(gridEditingMode_);
    checkMain(host(), "SpDEdit", DEdit == 1);

    pendingErrorColumn_ = 999;
    summaryLabourBase_ = 0;
    summaryCompositeMode_ = 0;

    for (const FieldCaption &caption : LineFieldCaptions()) {
        if (Field *field = TblMei.FindField(caption.field))
            field->SetDisplayLabel(QString::fromUtf8(caption.caption));
    }
    // The names set by the user replace the captions set just above, so this has to come second.
    // An empty name keeps the default caption, and a name X also gives the cost column the caption
    // X原価.
    if (dbm().TblDrv.Active()) {
        for (int n = 1; n <= 4; ++n) {
            const QString name
                = dbm().TblDrv.FieldByName(QStringLiteral("fBunMei%1").arg(n)).AsString();
            if (name.isEmpty())
                continue;
            TblMei.FieldByName(QStringLiteral("fEKei%1").arg(n)).SetDisplayLabel(name);
            TblMei.FieldByName(QStringLiteral("fEGen%1").arg(n))
                .SetDisplayLabel(name + QStringLiteral("原価"));
        }
    }

    // titles and widths are read with the same index for all 20 columns, so a column added to one
    // needs its entry in the other and a new column count.
    static const char *const titles[]
        = {"コード",  "名    称",  "見積数",    "原価数",    "単位",     "単   価", "金   額",
           "原   価", "原価金額",  "粗利益",    "利益率(%)", "工　数",   "ﾏｽﾀ単価", "ﾏｽﾀ原価",
           "品  番",  "外部ｺｰﾄﾞ1", "外部ｺｰﾄﾞ2", "定   価",   "定価金額", "品種"};
    static const int widths[]
        = {38, 273, 53, 52, 32, 62, 71, 63, 70, 61, 55, 60, 60, 60, 97, 110, 107, 67, 63, 0};
    ui->StrGrd1->setColumnCount(20);
    ui->StrGrd1->setRowCount(2);
    for (int c = 0; c < 20; ++c) {
        ui->StrGrd1->setHorizontalHeaderItem(c, new QTableWidgetItem(QString::fromUtf8(titles[c])));
        ui->StrGrd1->setColumnWidth(c, widths[c]);
    }
    // Item codes run to five digits (90999), wider than the designed column in these fonts.
    ui->StrGrd1->setColumnWidth(
        0,
        std::max(widths[0],
                 ui->StrGrd1->fontMetrics().horizontalAdvance(QStringLiteral("90999")) + 8));
    // The last column has a title and a cell but is not shown.
    ui->StrGrd1->setColumnHidden(19, true);

    for (QLabel *label : {ui->LKouNo, ui->LKouName, ui->LGyo, ui->LKin, ui->LGen, ui->LTKin})
        label->clear();

    // With "2" in this setting the window starts without the level tree; ShowLevelTree can still
    // show it later.
    if (dbm().TblDrv.Active()
        && dbm().TblDrv.FieldByName("fYusen").AsString() == QStringLiteral("2")) {
        ui->Tree1->hide();
    }
    summaryLevels_.clear();
    treeStale_ = false;
    BindLineHandlers();
}

void TFrmMis::createMenus()
{
    // Builds one menu from its table. The last menu on the stack receives the entries: ">" pushes
    // a submenu, "<" drops back to the menu around it, and a separator goes wherever the stack
    // stands.
    auto build = [this](const char *title, const char *name, std::span<const MenuEntry> entries) {
        auto *menu = new QMenu(QString::fromUtf8(title), this);
        menu->setObjectName(QString::fromLatin1(name));
        QList<QMenu *> stack {menu};
        for (const MenuEntry &entry : entries) {
            if (!entry.name) {
                stack.last()->addSeparator();
                continue;
            }
            const QString caption = QString::fromUtf8(entry.caption);
            if (caption == u'<') {
                stack.removeLast();
                continue;
            }
            QAction *action;
            if (caption.startsWith(u'>')) {
                QMenu *sub = stack.last()->addMenu(caption.mid(1));
                // The submenu itself gets the suffix Menu, because the plain name belongs to its
                // action, which is what Item finds and EnableItem switches.
                sub->setObjectName(QString::fromLatin1(entry.name) + QStringLiteral("Menu"));
                action = sub->menuAction();
                stack.append(sub);
            } else {
                action = stack.last()->addAction(caption);
                if (entry.shortcut) {
                    action->setShortcut(QKeySequence(QString::fromLatin1(entry.shortcut)));
                    // The window's own shortcuts work while it has the focus, also when its
                    // menus are not the ones merged into the menu bar.
                    addAction(action);
                }
            }
            action->setObjectName(QString::fromLatin1(entry.name));
            action->setEnabled(false); // until its work binds it
            // Item finds an action through this map, so a name used twice in the tables would
            // leave only the later action reachable.
            items_.insert(action->objectName(), action);
        }
        menus_.append(menu);
        return menu;
    };
    build("ﾌｧｲﾙ(&F)", "file1", FileMenu);
    build("編集(&E)", "Edit1", EditMenu);
    build("見積書(&M)", "K1", EstimateMenu);

    for (const char *name : {"MnDEdit", "MnFuEdit", "MnAuto", "MnFuk"})
        Item(name)->setCheckable(true);
    // The group is exclusive: checking one pattern unchecks the one before, also when it is done
    // in code.
    auto *patterns = new QActionGroup(this);
    for (int n = 0; n <= 5; ++n) {
        QAction *item = Item(QStringLiteral("MnPat%1").arg(n).toLatin1().constData());
        item->setCheckable(true);
        patterns->addAction(item);
        // n is captured by value, so each item keeps its own pattern number after the loop has
        // moved on.
        BindItem(item->objectName().toLatin1().constData(), [this, n] { MnPat0Click(n); });
    }
    Item("MnPat0")->setChecked(true);
    auto *printFlags = new QActionGroup(this);
    for (const char *name : {"MnPrtYes", "MnPrtNo"}) {
        Item(name)->setCheckable(true);
        printFlags->addAction(Item(name));
    }
    Item("MnPrtYes")->setChecked(true);

    BindItem("Save1", [this] { Save1Click(); });
    BindItem("SaveAs1", [this] { SaveAs1Click(); });
    BindItem("PrintSetup1", [this] { PrintSetup1Click(); });
    BindItem("MnYokoMax", [this] { MnYokoMaxClick(); });
    BindItem("MnFuEdit", [this] { MnFuEditClick(); });
    BindItem("K2", [this] { ui->PgcMis->setCurrentWidget(ui->Tbs1); });
    BindItem("K3", [this] { ui->PgcMis->setCurrentWidget(ui->Tbs2); });
    connectHandOffs();
    connectSummary();
    // The file commands of the main window.
    for (const char *name : {"New1", "Open1", "Exit1"}) {
        // Passes the click on to the main window's command of the same name. The main window is
        // asked for at the click and not at binding time, so a click without it does nothing.
        BindItem(name, [this, name] {
            if (QAction *action = mainAction(host(), name))
                action->trigger();
        });
    }
    ConnectLineCommands();
    // A sub-menu opens once one of its items has work.
    EnableItem("MnMeiPat", true);
}

// Gives null for a name that is not in the menu tables. Many callers use the result directly, so
// the names they pass have to stay in those tables; items of the pop-up menus are not found here.
QAction *TFrmMis::Item(const char *name) const
{
    return items_.value(QString::fromLatin1(name));
}

void TFrmMis::BindItem(const char *name, std::function<void()> work)
{
    // The item is enabled only if Bind finds it. createMenus starts every item disabled, so an
    // item without work stays grey.
    if (QAction *item = commands_->Bind(QString::fromLatin1(name), std::move(work)))
        item->setEnabled(true);
}

void TFrmMis::EnableItem(const char *name, bool enabled)
{
    commands_->SetEnabled(QString::fromLatin1(name), enabled);
}

void TFrmMis::EnableItem(QAction *item, bool enabled)
{
    commands_->SetEnabled(item, enabled);
}

bool TFrmMis::ItemHasWork(const QAction *item) const
{
    return commands_->HasWork(item);
}

TFrmMis::~TFrmMis()
{
    // The document is detached first, so nothing it does during the release calls back into a
    // window that is being destroyed.
    document_->SetView(nullptr);
    // Does nothing if closing the window has already released the estimate.
    releaseEstimate();
    // Other code reaches the current window through this global, so it must not go on pointing
    // here; the same holds for the guide's pick target below.
    if (FrmMis == this)
        FrmMis = nullptr;
    if (guide::pickTarget() == this)
        guide::setPickTarget(nullptr);
    ui::releaseForm(this, ui);
}

// FormDestroy: the estimate outlives its window only in its file and its backup. Done as
// soon as the window is closed, so that its name is free for the next window at once and a
// later deletion of the window can never take rows of a new estimate under that name.
// A text typed into a cell of the line being changed, or into a cover or memo box, that its
// field does not hold yet.
bool TFrmMis::EntryPending()
{
    // The cell editor counts only while the line is being changed and its text was modified; an
    // editor that is merely open holds nothing to lose.
    if (const QLineEdit *editor = ui->DBGrd1->InplaceEditor();
        editor && LineChanging() && editor->isModified())
        return true;
    const QList<QWidget *> controls = findChildren<QWidget *>();
    return std::any_of(controls.begin(), controls.end(), [](QWidget *control) {
        // The linked controls are of different widget classes and share only this interface, so
        // they are picked out by a cast at run time; other widgets give null and are passed over.
        const auto *linked = dynamic_cast<const DataLinkedControl *>(control);
        return linked && linked->EntryPending();
    });
}

// The busy cursor lasts as long as the object held in busy_. Calls do not add up: a single
// Busy(false) ends it, however often it was switched on.
void TFrmMis::Busy(bool on)
{
    if (on)
        busy_ = std::make_unique<ui::BusyCursor>();
    else
        busy_.reset();
}

void TFrmMis::releaseEstimate()
{
    // Called from the destructor as well, so a second call must not delete rows: by then a new
    // window may already use the same key.
    if (released_)
        return;
    // The backup is finished while the document is still open; after Close and DeleteRows there
    // would be no rows left to write.
    ui::guarded([this] { document_->FinishBackup(EstimateDocument::BackupEnd::Closing); });
    if (guide::pickTarget() == this)
        guide::setPickTarget(nullptr);
    released_ = true;
    document_->Close();
    ui::guarded([this] { document_->DeleteRows(); });
    // The table was opened for the composite display, by MnFuEditClick or FormActivate, and is
    // closed along with it.
    if (Item("MnFuEdit")->isChecked())
        dbm().TblFuk.Close();
    // Gives the name free, as FreeEstimateWindowName goes by the object names of the widgets that
    // still exist.
    setObjectName(QString());
}

// Gives the main window only while it is still the registered one and null otherwise, so callers
// have to test for null, as the helpers enableMain and checkMain do.
MainWindowHost *TFrmMis::host() const
{
    return mainWindowHost() == &host_ ? &host_ : nullptr;
}

QMdiSubWindow *TFrmMis::SubWindow() const
{
    // Null when the window does not stand in an MDI sub-window, which MnYokoMaxClick tests for.
    return qobject_cast<QMdiSubWindow *>(parentWidget());
}

// ---- Activation ----------------------------------------------------------------------------

void TFrmMis::FormActivate()
{
    // The window made current is the one active in the MDI area, which need not be this one; this
    // window is the fallback when there is no area or its active sub-window holds no estimate.
    QMdiArea *area = host() ? host()->MdiClient() : nullptr;
    QMdiSubWindow *active = area ? area->activeSubWindow() : nullptr;
    EstimateWindow *activeWindow
        = active ? dynamic_cast<EstimateWindow *>(active->widget()) : nullptr;
    if (!activeWindow)
        activeWindow = this;
    // The undo state is shared by the windows and belongs to the one that was current, so it is
    // dropped when another takes over.
    if (activeWindow != FrmMis)
        UndoAvailable = false;
    FrmMis = activeWindow;
    if (auto *target = dynamic_cast<guide::PickTarget *>(activeWindow))
        guide::setPickTarget(target);

    // With the focus in the line grid the tools follow the state of the line table; anywhere else
    // they are switched off below.
    if (ui->PgcMis->currentWidget() == ui->Tbs2 && ui->DBGrd1->hasFocus()) {
        DsrMeiStateChange();
    } else {
        // Away from the line grid the line tools have nothing to work on.
        for (int bar : {3, 4}) {
            if (barEnabled(bar))
                enableBar(bar, false);
        }
        for (const char *name :
             {"SBKake1", "SpSum", "SpZei", "SpRem", "SpNyu", "SpPEdit", "SpUekai", "SpSitakai"})
            enableMain(host(), name, false);
    }
    // The commands of the window whose targets have landed.
    enableMain(host(), "SpSave", true);
    enableMain(host(), "SpHaba", true);
    enableMain(host(), "SpFuEdit", true);
    enableMain(host(), "SpDEdit", true);
    checkMain(host(), "SpFuEdit", Item("MnFuEdit")->isChecked());
    checkMain(host(), "SpDEdit", Item("MnDEdit")->isChecked());
    // The main window's toggles show this window's states.
    checkMain(host(), "SpFuku", Item("MnFuk")->isChecked());
    // This toggle goes the other way: the main window's SpAuto button holds the state, and the
    // window's item follows it.
    Item("MnAuto")->setChecked(mainChecked(host(), "SpAuto"));
    const bool tree = !ui->Tree1->isHidden();
    checkMain(host(), "SpTree", tree);
    checkMain(host(), "MnTree", tree);
    // The composite table may have been closed since this window was last active, for example by
    // another window's release, and this window's composite display needs it open.
    if (Item("MnFuEdit")->isChecked() && !dbm().TblFuk.Active())
        dbm().TblFuk.Open();
}

void TFrmMis::DsrMeiStateChange()
{
    const DataSetState state = TblMei.State();
    const bool changing = state == DataSetState::Edit || state == DataSetState::Insert;
    // Starting to change a line gives up the undo, which would no longer fit the lines.
    if (changing)
        UndoAvailable = false;
    // A line being inserted has no number yet, so the one kept from the last edited line must not
    // stand.
    if (state == DataSetState::Insert)
        editingLineNo_ = 0;

    const bool browsing = state == DataSetState::Browse;
    if (TableInput() && ui->PgcMis->currentWidget() == ui->Tbs2) {
        const bool hasLines = TblMei.Active() && !TblMei.IsEmpty();
        const QString code = hasLines ? line("fHinCD").AsString().trimmed() : QString();
        // The label holds the number of the shown level; at the top level, 0, there is no level
        // above to go to.
        enableMain(host(), "SpUekai", browsing && ui->LKouNo->text() != u"0");
        // Codes 1 to 999 are levels that can be entered: on a line with code 12 the button is on,
        // on one with code 1000 or without a code it is off.
        enableMain(host(), "SpSitakai",
                   browsing && !code.isEmpty() && code.toInt() >= 1 && code.toInt() <= 999);
        enableBar(3, browsing && hasLines);
    }
    // A line's change turns them off once the event that began it is done: a line changed and
    // posted within one event leaves them, and their buttons, as they were.
    for (const char *name : {"SpDEdit", "SpFuEdit", "SpKin", "SpKinSet", "SpSai"}) {
        // Switching on takes effect at once, while switching off waits until the event has
        // settled. That spares the buttons a flicker when a line is changed and posted in one go.
        if (browsing)
            enableMain(host(), name, true);
        else if (QAction *command = mainAction(host(), name))
            host()->SetCommandEnabledWhenSettled(command, false);
    }
}

// The main window's buttons that follow the current line.
void TFrmMis::DsrMeiDataChange()
{
    // An empty level has no current line to read, and on the other pages the buttons do not follow
    // the lines.
    if (!TblMei.Active() || TblMei.IsEmpty() || ui->PgcMis->currentWidget() != ui->Tbs2)
        return;
    const int code = lineCodeValue();
    const bool levelLike = code < 1000;
    const bool browsing = TblMei.State() == DataSetState::Browse;
    // With whole rows selected the button follows the line in every state; in table input, below,
    // only while browsing.
    if (ui->DBGrd1->Options() & DBGrid::RowSelect)
        enableMain(host(), "SpSitakai", levelLike);
    if (TableInput() && browsing) {
        enableMain(host(), "SpSitakai", levelLike);
        const Field *selected = ui->DBGrd1->SelectedField();
        const QString column = selected ? selected->FieldName() : QString();
        // Bar 4 is switched only while the cursor stands in fMTan or fMGen; in other columns this
        // method leaves it as it was. Level, tax and subtotal lines turn it off.
        if (column == u"fMTan" || column == u"fMGen") {
            const int kind = lineKind();
            const bool prices
                = !levelLike && kind != int(LineKind::Tax) && kind != int(LineKind::Subtotal);
            // Switched only on a real change, since this runs each time the current line changes.
            if (barEnabled(4) != prices)
                enableBar(4, prices);
        }
    }
    enableMain(host(), "SpPEdit",
               !TableInput() && code != int(SpecialLineCode::Subtotal)
                   && code != int(SpecialLineCode::Tax));
}

// ---- Display refresh -----------------------------------------------------------------------

QString TFrmMis::coverText(const char *field)
{
    // Gives an empty text when the cover is closed or has no row, so callers can compare or
    // convert the result without testing the table first.
    return TblKen.Active() && !TblKen.IsEmpty() ? TblKen.FieldByName(field).AsString() : QString();
}

// Brings everything derived from the cover and the settings up to date: the texts beside the
// codes, the fonts, the tab captions, the total box, the dates and the pattern names. It can run
// repeatedly, as the steps set states and do not add to them.
void TFrmMis::RefreshDisplay()
{
    // An unknown or empty code leaves the text in the box as it was.
    auto setCode = [](QLineEdit *box, const QString &text) {
        if (!text.isEmpty())
            box->setText(text);
    };
    setCode(ui->EditTanHa, codeText(coverText("fHasu"), {"四捨五入", "切り捨て", "切り上げ"}));
    setCode(ui->EditHaName, codeText(coverText("fZHasu"), {"四捨五入", "切り捨て", "切り上げ"}));
    setCode(ui->EditZei,
            codeText(coverText("fZSyori"), {"自動計算する", "自動計算しない", "消費税込み"}));
    setCode(ui->EditJMei, codeText(coverText("fJyuKu"), {"未定", "受注", "失注"}));
    setCode(ui->EditTankaMei, codeText(coverText("fTanKu"), {"単価", "原価", "定価"}));
    setCode(ui->EdHyodai2, codeText(coverText("fPHyo"), {"見積書", "請求書", "その他"}));
    ui->EditKeisyo->setText(coverText("fKeisyo"));
    if (!coverText("fSyaCD").isEmpty()) {
        // The company table is opened just for this lookup and closed again only if it was closed
        // before. A code that is not found empties the name.
        Table &companies = dbm().TblSya;
        const bool wasOpen = companies.Active();
        if (!wasOpen)
            companies.Open();
        ui->DbSyaMei->setText(companies.FindKey({coverText("fSyaCD").toInt()})
                                  ? companies.FieldByName("fMei1").AsString()
                                  : QString());
        if (!wasOpen)
            companies.Close();
    }

    Item("MnAuto")->setChecked(mainChecked(host(), "SpAuto"));
    // Print title 2 is a bill: the bill dialog becomes available and the pattern menu is turned
    // off, because LayoutKind then gives the bill layout whatever pattern is chosen.
    const bool bill = coverText("fPHyo") == QStringLiteral("2");
    ui->BtSei->setEnabled(bill);
    EnableItem("MnMeiPat", !bill);

    if (dbm().TblDrv.Active()) {
        const QString family = dbm().TblDrv.FieldByName("fFName").AsString();
        const int size = dbm().TblDrv.FieldByName("fFSize").AsInteger();
        QFont font = ui->DBGrd1->font();
        if (!family.isEmpty() && family != font.family())
            font.setFamily(family);
        if (size > 0 && size != font.pointSize())
            font.setPointSize(size);
        // The font is set only when it differs, to spare the grid a new layout on each refresh.
        if (font != ui->DBGrd1->font()) {
            ui->DBGrd1->setFont(font);
            ui->DBGrd1->SetTitleFont(font);
        }
    }

    const SettingsStore registry(SettingsStore::ReadOnly);
    const QString family
        = registry.readString(QStringLiteral("KenFont"), ui->Tbs1->font().family());
    const int size = registry.readInteger(QStringLiteral("KenFSize"), 9);
    applyCoverScale(family, size);

    // The estimate's own caption comes first, then the one from the settings, then the built-in
    // text.
    ui->TabCtl1->setTabText(
        0,
        !memoCaption1_.isEmpty()
            ? memoCaption1_
            : registry.readString(QStringLiteral("Memo1Str"), QStringLiteral("メモ1")));
    ui->TabCtl1->setTabText(
        1,
        !memoCaption2_.isEmpty()
            ? memoCaption2_
            : registry.readString(QStringLiteral("Memo2Str"), QStringLiteral("メモ2")));

    ShowTaxIncludedTotal(coverText("fZSyori").toInt());
    setStatusDates();

    if (dbm().TblDrv.Active()) {
        for (int n = 1; n <= 5; ++n) {
            const QString name
                = dbm().TblDrv.FieldByName(QStringLiteral("fMeiPat%1").arg(n)).AsString();
            // An unnamed pattern keeps its default caption; a name X for pattern 2 is shown as
            // X(&2), so the digit stays its access key.
            if (!name.isEmpty())
                PatternItem(n)->setText(name + QStringLiteral("(&%1)").arg(n));
        }
    }
}

void TFrmMis::setStatusDates()
{
    if (!TblKen.Active() || TblKen.IsEmpty())
        return;
    const std::pair<const char *, const char *> dates[]
        = {{"fCrDate", "作成　"}, {"fEdDate", "修正　"}, {"fPrDate", "印刷　"}};
    for (int i = 0; i < 3; ++i) {
        const Field &field = TblKen.FieldByName(dates[i].first);
        // An estimate not yet printed, for example, leaves its panel unchanged.
        if (dateSet(field))
            statusPanels_[i]->setText(QString::fromUtf8(dates[i].second) + shortDate(field));
    }
}

// The cover page at the font size n: scaled by n / 9 from the size it has now.
void TFrmMis::applyCoverScale(const QString &family, int size)
{
    static constexpr int DesignSize = 9;
    // The size last applied is kept as a property of the panel, and 9 holds before the first call.
    // Going from 9 to 12 scales by 1.33 and moves x 90 to 120; going back to 9 scales by 0.75 and
    // returns it to 90. A second call with the same size changes no geometry, so RefreshDisplay
    // may call this each time.
    const int current = ui->PaBase1->property("coverSize").isValid()
        ? ui->PaBase1->property("coverSize").toInt()
        : DesignSize;
    QFont font = ui->Tbs1->font();
    if (!family.isEmpty())
        font.setFamily(family);
    if (size != current && size > 0) {
        const double factor = double(size) / current;
        // Direct children only: controls nested deeper keep their own geometry.
        for (QWidget *child : ui->PaBase1->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            const QRect r = child->geometry();
            child->setGeometry(qRound(r.x() * factor), qRound(r.y() * factor),
                               qRound(r.width() * factor), qRound(r.height() * factor));
        }
        // The minimum size grows with the controls, so that the panel stays large enough to hold
        // them.
        const QSize minimum = ui->PaBase1->minimumSize();
        ui->PaBase1->setMinimumSize(qRound(minimum.width() * factor),
                                    qRound(minimum.height() * factor));
        ui->PaBase1->setProperty("coverSize", size);
        // The date panels follow the size too: 110 pixels at 9 points become 147 at 12.
        for (int i = 0; i < 3; ++i)
            statusPanels_[i]->setFixedWidth(qRound(size * 110.0 / 9));
    }
    if (size > 0)
        font.setPointSize(size);
    // Set even when the size has not changed, since the family may have.
    ui->Tbs1->setFont(font);
}

void TFrmMis::SetCoverFont(const QString &family, int pointSize)
{
    applyCoverScale(family, pointSize);
}

void TFrmMis::ShowCalcSettings()
{
    const QString kinHa = codeText(coverText("fKinHa"), {"四捨五入", "切り捨て", "切り上げ"});
    // Any number but 0 turns the percent rule on. For a line with the unit ％, a quantity of 5 and
    // a price of 2000, the text then stands for an amount of 100 instead of 10,000.
    const bool percent = coverText("fTaniPer").toInt() != 0;
    statusPanels_[3]->setText(
        QStringLiteral("[金額端数：") + kinHa + QStringLiteral("] [単位が％の場合、")
        + (percent ? QStringLiteral("金額＝数量×単価÷100]") : QStringLiteral("金額＝数量×単価]")));
}

bool TFrmMis::CheckTotals()
{
    // The result -1 means that the totals agree, 0 that the grand total is off, and any other
    // number is the code of the level that is off. The method returns true when there is a
    // mismatch, after telling the user.
    const int result = dbm().CheckLevelTotals(coverText("fMisNo"));
    if (result == -1)
        return false;
    const QString what = result == 0 ? QStringLiteral("総合計と明細の合計が違います。")
                                     : QStringLiteral("工事項目計（コード= ")
            + QString::number(result) + QStringLiteral("）と明細の合計が違います。");
    ui::alert(ui::Beep::Information,
              what + QStringLiteral("\r\n明細を修正するか再計算を行ってください。"),
              ui::BoxKind::Error);
    return true;
}

void TFrmMis::MnYokoMaxClick()
{
    // Does nothing outside an MDI area. Only the left edge and the width change; the vertical
    // position and the height stay.
    QMdiSubWindow *sub = SubWindow();
    if (!sub || !sub->mdiArea())
        return;
    const QRect client = sub->mdiArea()->viewport()->rect();
    sub->setGeometry(client.left(), sub->y(), client.width(), sub->height());
}

// ---- Level display -------------------------------------------------------------------------

void TFrmMis::ShowLevel(int level)
{
    // The grid reads the level once, its range set (while a tool's run holds the lines'
    // controls, when the run lets them go).
    TblMei.DisableControls();
    // The controls are enabled again on failure too; otherwise one failed read would leave the
    // grid frozen, since each DisableControls needs its EnableControls.
    try {
        ShowLevelTotals(level);
        document_->ShowLines(level);
    } catch (...) {
        TblMei.EnableControls();
        throw;
    }
    TblMei.EnableControls();
    // Counted after ShowLines has set the range, so it is the number of lines in this level and
    // not in the estimate.
    const int lines = TblMei.RecordCount();
    ui->LGyo->setText(QString::number(lines));
    ShowLevelPrintInfo();
    // In an empty level the next inserted line is the first one.
    if (lines == 0)
        nextInsertLine_ = 1;
    dbm().ReadLevelAhead(Key(), level);
}

void TFrmMis::ShowLevelTotals(int level)
{
    // The label is also where the window keeps its current level: ShowLevelPrintInfo and
    // DsrMeiStateChange read the number back from it, so it has to be set first and hold nothing
    // but the number.
    ui->LKouNo->setText(QString::number(level));
    if (level != 0) {
        ui->LTitle1->setText(QStringLiteral("項目計"));
        // A level's totals stand in its own row and those of level 0 in the cover. If the row is
        // not found, the name and the figures shown before stay.
        if (Table *levelRow = document_->LevelRowLine(level)) {
            ui->LKouName->setText(levelRow->FieldByName("fMei").AsString());
            showFigure(ui->LKin, amountText(levelRow->FieldByName("fMTan")));
            showFigure(ui->LGen, amountText(levelRow->FieldByName("fMGen")));
            showFigure(ui->LSKin, amountText(levelRow->FieldByName("fSouTan")));
            showFigure(ui->LTKin, amountText(levelRow->FieldByName("fTeiTan")));
        }
    } else if (TblKen.Active() && !TblKen.IsEmpty()) {
        ui->LKouName->setText(TblKen.FieldByName("fKMei").AsString());
        showFigure(ui->LKin, amountText(TblKen.FieldByName("fKin")));
        showFigure(ui->LGen, amountText(TblKen.FieldByName("fGenka")));
        showFigure(ui->LSKin, amountText(TblKen.FieldByName("fSouKin")));
        showFigure(ui->LTKin, amountText(TblKen.FieldByName("fTeiKin"), false));
        ui->LTitle1->setText(QStringLiteral("合  計"));
    }
}

void TFrmMis::ShowLevelPrintInfo()
{
    const int level = ui->LKouNo->text().toInt();
    // Without a print row for the level, the labels keep what they show.
    if (!TblKbn.Active() || !TblKbn.FindKey({Key(), level}))
        return;
    // Any number but 0 in fPrtFlg means that the level's details are not printed, so the header
    // number has no meaning and is hidden.
    if (TblKbn.FieldByName("fPrtFlg").AsInteger() != 0) {
        ui->LPNo->hide();
        ui->LMHead->setText(QStringLiteral("内訳印刷しない"));
        return;
    }
    ui->LMHead->setText(QStringLiteral("明細ﾍｯﾀﾞ："));
    ui->LPNo->show();
    const int header = TblKbn.FieldByName("fPNo").AsInteger();
    // 0, 98 and 99 are special values with a text of their own; other numbers are shown as they
    // are. Header 3 with layout 5 reads "3  ﾚｲｱｳﾄ：5", and layout 0 adds nothing.
    QString text = header == 0 ? QStringLiteral("自動")
        : header == 98         ? QStringLiteral("項目")
        : header == 99         ? QStringLiteral("明細")
                               : QString::number(header);
    const int layout = TblKbn.FieldByName("fLayout").AsInteger();
    if (layout != 0)
        text += QStringLiteral("  ﾚｲｱｳﾄ：") + QString::number(layout);
    ui->LPNo->setText(text);
}

void TFrmMis::RenameWindow(const QString &caption)
{
    // The old title has to be read before the new one is set: the root node is renamed only if it
    // shows that title, so a root named after the subject or the estimate number keeps its text.
    const QString before = windowTitle();
    setWindowTitle(caption);
    if (QTreeWidgetItem *root = ui->Tree1->topLevelItem(0); root && root->text(0) == before)
        root->setText(0, caption);
}

void TFrmMis::FillTree()
{
    QTreeWidget *tree = ui->Tree1;
    tree->clear();
    TFrmDbm::LevelTreeNode root;
    // Fills root with the nested levels of this estimate; the widget items are then made from it
    // in one pass.
    dbm().RefillLevelTree(Key(), root, 0);
    const QString subject = coverText("fKMei");
    auto *top = new QTreeWidgetItem(tree, {subject.isEmpty() ? coverText("fMisNo2") : subject});
    // The root shows the subject, or the estimate number if there is none, or the window title if
    // both are empty.
    if (top->text(0).isEmpty())
        top->setText(0, windowTitle());
    top->setData(0, Qt::UserRole, 0);
    // Held in a std::function because the lambda calls itself for the children of each node.
    const std::function<void(QTreeWidgetItem *, const TFrmDbm::LevelTreeNode &)> add
        = [&](QTreeWidgetItem *parent, const TFrmDbm::LevelTreeNode &node) {
              for (const TFrmDbm::LevelTreeNode &child : node.children) {
                  auto *item = new QTreeWidgetItem(parent, {child.text});
                  item->setData(0, Qt::UserRole, child.level);
                  item->setData(0, ImageIndexRole, child.imageIndex);
                  item->setData(0, SelectedIndexRole, child.selectedIndex);
                  // The images belong to the main window; without it the nodes simply have no
                  // icon.
                  if (MainWindowHost *main = host())
                      item->setIcon(0, main->Image(child.imageIndex));
                  add(item, child);
              }
          };
    add(top, root);
    top->setExpanded(true);
}

// ---- Display patterns ----------------------------------------------------------------------

int TFrmMis::LayoutKind() const
{
    auto &cover = const_cast<Table &>(TblKen);
    // The order decides: the composite display wins over a bill, and a bill over the chosen
    // pattern. Patterns 1 to 5 become kinds 11 to 15, so pattern 2 is stored as kind 12.
    if (Item("MnFuEdit")->isChecked())
        return ::LayoutKind::Composite;
    if (cover.Active() && !cover.IsEmpty()
        && cover.FieldByName("fPHyo").AsString() == QStringLiteral("2"))
        return ::LayoutKind::Bill;
    return shownPattern_ == 0 ? ::LayoutKind::Estimate : 10 + shownPattern_;
}

// Only records the choice and checks its item; the grid keeps its columns until they are applied
// elsewhere. MnPat0Click is the one that switches the columns too.
void TFrmMis::SetShownPattern(int pattern)
{
    PatternItem(pattern)->setChecked(true);
    shownPattern_ = pattern;
}

void TFrmMis::SaveGridLayout()
{
    if (!host())
        return;
    // The layout functions take no window as an argument, so this estimate has to be the current
    // one while they run.
    AsCurrentEstimate current(this);
    layout::SaveGridColumns(dbm(), LayoutKind());
}

bool HasLayoutRows(const QString &key, int kind)
{
    Table grid(ZMROINI7.toString(), QStringLiteral("Z7Grid.DB"));
    grid.SetSessionName(QStringLiteral("Session0"));
    grid.Open();
    // The entry numbered 1 stands for the whole layout: if it is there, the layout counts as
    // stored for this estimate.
    return grid.FindKey({key, kind, 1});
}

void TFrmMis::MnPat0Click(int pattern)
{
    QAction *item = PatternItem(pattern);
    if (shownPattern_ == pattern) {
        // Choosing the pattern already shown keeps its check and reloads nothing, so columns the
        // user has just resized are not reset.
        item->setChecked(true);
        return;
    }
    // Has to come before shownPattern_ changes, because LayoutKind depends on it: the columns
    // would otherwise be saved under the pattern being switched to.
    SaveGridLayout();
    item->setChecked(true);
    shownPattern_ = pattern;
    const int kind = pattern == 0 ? ::LayoutKind::Estimate : pattern + 10;
    AsCurrentEstimate current(this);
    // A user pattern this estimate has no layout for is first loaded from its file: pattern 2 is
    // kind 12 and reads Z8DRV2B12.DAT.
    if (kind > 10 && !HasLayoutRows(Key(), kind))
        layout::LoadColumnFile(
            dbm(), AliasDir(dbm(), ZMROINI7.toString()) + QStringLiteral("Z8DRV2B%1.DAT").arg(kind),
            kind);
    layout::ApplyLineGridColumns(dbm(), kind);
    // Applying the columns replaces the set in the grid, so with tax mode 3 the tax-included
    // columns are switched on afterwards.
    if (coverText("fZSyori") == u"3")
        ShowTaxIncludedColumns(true);
    UpdateListPricePanel();
}

void TFrmMis::MnFuEditClick()
{
    QAction *item = Item("MnFuEdit");
    // The item's check has already moved when the menu triggered it.
    const bool on = item->isChecked();
    // The check is put back for the moment of saving, because LayoutKind reads it: the columns
    // still in the grid belong to the display being left and must be saved under its kind.
    item->setChecked(!on);
    SaveGridLayout();
    item->setChecked(on);
    checkMain(host(), "SpFuEdit", on);
    EnableItem("MnMeiPat", !on && coverText("fPHyo") != QStringLiteral("2"));
    if (!dbm().TblFuk.Active())
        dbm().TblFuk.Open();
    // Read after the check has its new state; when the composite display is switched off, this
    // gives the bill or the chosen pattern to return to.
    int kind = LayoutKind();
    AsCurrentEstimate current(this);
    if (on) {
        if (!HasLayoutRows(Key(), ::LayoutKind::Composite))
            layout::LoadColumnFile(
                dbm(), AliasDir(dbm(), ZMROINI7.toString()) + QStringLiteral("Z8DRV2E.DAT"),
                ::LayoutKind::Composite);
        kind = ::LayoutKind::Composite;
    }
    layout::ApplyLineGridColumns(dbm(), kind);
    MnFukClick(); // the new columns take the composite titles of 複合単価
    if (TableInput())
        ui->DBGrd1->SetSelectedField(QStringLiteral("fHinCD"));
    UpdateListPricePanel();
}

void TFrmMis::ShowTaxIncludedTotal(int taxMode)
{
    const bool shown = taxMode == 3;
    // Nothing to do if the box already has the wanted state. The property is missing on the first
    // call, so that call always sets all three widgets, whatever state the form gave them.
    if (ui->LSKin->isHidden() != shown && ui->LSKin->property("placed").isValid())
        return;
    ui->LSKin->setProperty("placed", true);
    for (QWidget *widget : {static_cast<QWidget *>(ui->LSKin), static_cast<QWidget *>(ui->LbSKin),
                            static_cast<QWidget *>(ui->BeSKin)})
        widget->setVisible(shown);
}

void TFrmMis::UpdateListPricePanel()
{
    bool shown = false;
    const DBGridColumns &columns = ui->DBGrd1->Columns();
    // The list price panel follows the columns: it is shown while fTeiKin is among them. This is
    // why both methods that switch the columns end by calling this one.
    for (int i = 0; i < columns.Count(); ++i)
        shown = shown
            || columns[i].FieldName().compare(QLatin1StringView("fTeiKin"), Qt::CaseInsensitive)
                == 0;
    ui->PnTei->setVisible(shown);
    listPriceShown_ = shown;
}

// ---- Memo pages ----------------------------------------------------------------------------

void TFrmMis::TabCtl1Changing()
{
    // Posts a memo row that is being changed. It runs before the tab's row is switched and when
    // the cover page is left, so the text is not carried over to another row.
    if (TblMem.Active()
        && (TblMem.State() == DataSetState::Edit || TblMem.State() == DataSetState::Insert))
        TblMem.Post();
}

void TFrmMis::TabCtl1Change(int index)
{
    TabCtl1Changing();
    // The index is -1 when the tab bar has no current tab.
    if (!TblMem.Active() || index < 0)
        return;
    // A page without a row gets one, which is left in insert state for the user to type into;
    // TabCtl1Changing posts it later.
    if (!TblMem.Locate(QStringLiteral("fMisNo;fPage"), {Key(), index})) {
        TblMem.Append();
        TblMem.FieldByName("fMisNo").SetAsString(Key());
        TblMem.FieldByName("fPage").SetAsInteger(index);
    }
}

void TFrmMis::SpTabMeiClick()
{
    const int i = ui->TabCtl1->currentIndex();
    const std::optional<QString> title = ui::inputQuery(
        QStringLiteral("メモ欄%1のタイトル名入力").arg(i + 1),
        QStringLiteral("メモ欄%1のタイトル名（漢字8文字以内）を入力して下さい").arg(i + 1),
        ui->TabCtl1->tabText(i), this, kMemoCaptionBytes);
    // No value means that the user cancelled. An empty title is accepted, and RefreshDisplay then
    // falls back to the caption from the settings.
    if (!title)
        return;
    // The box takes no character beyond the caption's bytes, as it is typed or pasted.
    ui->TabCtl1->setTabText(i, *title);
    if (i == 0)
        memoCaption1_ = *title;
    else
        memoCaption2_ = *title;
    // The captions are not table fields, so the document has to be told that something it keeps
    // has changed.
    document_->ViewChanged();
}

void TFrmMis::SetMemoCaptions(const QString &first, const QString &second)
{
    // Stores the captions only; the tabs show them at the next RefreshDisplay.
    memoCaption1_ = first;
    memoCaption2_ = second;
}

// ---- The interface the main window uses ----------------------------------------------------

DBGrid *TFrmMis::LineGrid()
{
    return ui->DBGrd1;
}

bool TFrmMis::TableInput() const
{
    // The check of the menu item is itself the state, so changing the check changes what the other
    // methods take for table input.
    return Item("MnDEdit")->isChecked();
}

bool TFrmMis::LineInserting() const
{
    return TblMei.State() == DataSetState::Insert;
}

bool TFrmMis::LineChanging() const
{
    return TblMei.State() == DataSetState::Insert || TblMei.State() == DataSetState::Edit;
}

int TFrmMis::CoverTaxMode()
{
    // A missing cover or an empty field gives 0, which is none of the modes 1 to 3.
    return coverText("fZSyori").toInt();
}

int TFrmMis::CheckedPattern()
{
    for (int n = 1; n <= 5; ++n) {
        if (PatternItem(n)->isChecked())
            return n;
    }
    // 0 stands for the normal display, when none of the five user patterns is checked.
    return 0;
}

void TFrmMis::SetLinesPageCaption(const QString &caption)
{
    ui->PgcMis->setTabText(ui->PgcMis->indexOf(ui->Tbs2), caption);
}

QAction *TFrmMis::PatternItem(int n)
{
    return Item(QStringLiteral("MnPat%1").arg(n).toLatin1().constData());
}

EstimateWindow::Page TFrmMis::ShownPage() const
{
    const QWidget *page = ui->PgcMis->currentWidget();
    // Any page but the lines and the summary is reported as the cover.
    return page == ui->Tbs2 ? Page::Lines : page == ui->Tbs4 ? Page::Summary : Page::Cover;
}

bool TFrmMis::OrderPrintEnabled() const
{
    return ui->BtPrtHat->isEnabled();
}

QTreeWidget *TFrmMis::LevelTree()
{
    return ui->Tree1;
}

void TFrmMis::ShowLevelTree(bool shown)
{
    // Splitter1 holds the tree beside the lines, so the splitter stays.
    ui->Tree1->setVisible(shown);
}

void TFrmMis::SetAutoRegister(bool on)
{
    Item("MnAuto")->setChecked(on);
}

QList<QMenu *> TFrmMis::MergedMenus()
{
    // The list holds the file, edit and estimate menus in the order in which createMenus built
    // them.
    return menus_;
}

// Collects what is kept about the window beside the tables: the tree, the layout kind, the
// captions as the tabs show them, and the grid columns in their present order.
zmio::EstimateWindowContext TFrmMis::Context() const
{
    zmio::EstimateWindowContext context;
    // isHidden tells whether the tree itself was hidden; isVisible would also be false while the
    // whole window is not shown.
    context.state.treeHidden = ui->Tree1->isHidden() ? 1 : 0;
    context.state.layoutKind = LayoutKind();
    context.state.memoCaption1 = ui->TabCtl1->tabText(0);
    context.state.memoCaption2 = ui->TabCtl1->tabText(1);
    context.backupName = document_->BackupName();
    const DBGridColumns &columns = ui->DBGrd1->Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        const DBGridColumn &column = columns[i];
        zmio::LineGridColumn c;
        c.fieldName = column.FieldName();
        // A negative width means that the column has none of its own, so the width the grid really
        // uses is taken.
        c.width = column.Width() >= 0 ? column.Width() : ui->DBGrd1->columnWidth(i);
        c.readOnly = column.ReadOnly();
        // A column without a colour of its own is passed on as 0.
        c.cellColor = column.Color().isValid() ? qint32(ColorToRef(column.Color())) : 0;
        c.fontColor = column.FontColor().isValid() ? qint32(ColorToRef(column.FontColor())) : 0;
        const Qt::Alignment alignment = column.TitleAlignment();
        // The title alignment is kept as a number: 1 for right, 2 for centred and 0 for the rest.
        c.titleAlignment = alignment & Qt::AlignRight ? 1 : alignment & Qt::AlignHCenter ? 2 : 0;
        context.gridColumns.append(c);
    }
    return context;
}
