/*
 * Runs the dialog that narrows the estimate list. The constructor copies the open list's filter
 * into the boxes and links three master grids to their code boxes, all addressed by one number
 * from 1 to 3. A row change in a master flows through its data source into the box and the name
 * label; typed codes go the other way and are looked up when the box loses focus. OK checks the
 * dates once more and only then stores the whole filter in FrmHyo3, so a refused or cancelled
 * dialog leaves the list's filter as it was.
 */
#include "files/ui/DirSelB.h"

#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include "core/ZMTbl.h"
#include "files/ui/DirSel3.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"
#include "ui_DirSelB.h"

#include <QKeyEvent>

using namespace estlist;

QDate (*TFrmSibo::Today)() = [] { return QDate::currentDate(); };

namespace {

// The three masters: customer (1), staff (2), own company (3).
struct MasterInfo {
    Table TFrmDbm::*table;
    const char *codeField;
    const char *nameField;
    const char16_t *notFound; // the box's name in the refusal
};

// The order is shared with codeBox, the label arrays and the grid, source and column arrays of the
// constructor; a master moved here must move in all of them.
constexpr MasterInfo Masters[] = {
    {&TFrmDbm::TblTis, "fTeiCD", "fTei1", u"\r\n提出先ｺｰﾄﾞ "},
    {&TFrmDbm::TblTnt, "fTanCD", "fTMei", u"\r\n担当者ｺｰﾄﾞ "},
    {&TFrmDbm::TblSya, "fCD", "fMei1", u"\r\n自社名ｺｰﾄﾞ "},
};

// The number runs from 1 to 3 and is not tested; 1 picks Masters[0].
Table &masterTable(TFrmDbm &dbm, int which)
{
    return dbm.*(Masters[which - 1].table);
}

QString numberText(int value)
{
    return QString::number(value);
}

} // namespace

TFrmSibo::TFrmSibo(TFrmDbm &dbm, QWidget *parent) : QDialog(parent), ui(new Ui::TFrmSibo), dbm_(dbm)
{
    ui->setupUi(this);
    QFont font(QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(12);
    setFont(font);
    // The position of a choice is the number stored in the filter, with 0 for 全て, so a new choice
    // cannot be put in between: 受注 is 2 both here and in the filter's jyuKu.
    ui->rJyuKu->SetItems({QStringLiteral("全て"), QStringLiteral("未定"), QStringLiteral("受注"),
                          QStringLiteral("失注")});
    ui->rMisKu->SetItems({QStringLiteral("全て"), QStringLiteral("見積書"),
                          QStringLiteral("請求書"), QStringLiteral("その他")});
    ui->rJyuKu->SetColumns(4);
    ui->rMisKu->SetColumns(4);

    // Digits only; the key filter beeps at any other character, and a paste of anything else,
    // or longer than the box, is refused whole naming the box.
    const std::pair<QLineEdit *, const char *> boxes[]
        = {{ui->eStrYY, "提出日付 開始年"}, {ui->eStrMM, "提出日付 開始月"},
           {ui->eStrDD, "提出日付 開始日"}, {ui->eEndYY, "提出日付 終了年"},
           {ui->eEndMM, "提出日付 終了月"}, {ui->eEndDD, "提出日付 終了日"},
           {ui->eTeiCD, "提出先"},          {ui->eTanCD, "担当者"},
           {ui->eSyaCD, "自社名"}};
    for (const auto &[box, name] : boxes) {
        ui::CharacterFilter::digits(box);
        box->installEventFilter(this);
        const QString caption = QString::fromUtf8(name);
        // The check returns the refusal text, or an empty string to let the paste through. It runs
        // long after this loop, hence the captures by value.
        ui::PasteCheck::install(box, [box, caption](const QString &text) {
            const QString longer = ui::boxRefusal(*box, caption, text);
            if (!longer.isEmpty())
                return longer;
            // Compared with the plain digits rather than by character class, so a full-width １ is
            // refused as well as a letter; the first offending character is the one named.
            for (const QChar ch : text) {
                if (ch < u'0' || ch > u'9')
                    return QStringLiteral("項目 '%1' : '%2' は数字ではありません。")
                        .arg(caption, text);
            }
            return QString();
        });
    }

    DBGrid *const grids[] = {ui->dbTis, ui->dbTnt, ui->DBGrid1};
    DataSource *const sources[] = {&DsrTis, &DsrTnt, &DsrSya};
    const QList<QPair<const char *, const char16_t *>> columns[] = {
        {{"fTeiCD", u"ｺｰﾄﾞ"}, {"fTei1", u"提出先（上）"}, {"fTei2", u"提出先（下）"}},
        {{"fTanCD", u"ｺｰﾄﾞ"}, {"fTMei", u"担当者名"}},
        {{"fCD", u"ｺｰﾄﾞ"}, {"fMei1", u"社名"}, {"fMei2", u"名称２"}},
    };
    for (int which = 1; which <= 3; ++which) {
        DBGrid *grid = grids[which - 1];
        for (const auto &[field, caption] : columns[which - 1]) {
            DBGridColumn &column = grid->Columns().Add();
            column.SetFieldName(QString::fromLatin1(field));
            column.SetTitleCaption(QString::fromUtf16(caption));
        }
        grid->SetOptions((DBGrid::DefaultOptions & ~DBGrid::Editing) | DBGrid::RowSelect);
        grid->SetReadOnly(true);
        // A click on the row that is already current moves nothing and so signals no row change;
        // this handler covers that case.
        connect(grid, &QAbstractItemView::clicked, this, [this, which] { masterCellClick(which); });
        DataSource *source = sources[which - 1];
        // A null field stands for a change of the row as a whole; a change in a single field does
        // not touch the boxes.
        connect(source, &DataSource::dataChange, this, [this, which](Field *field) {
            if (!field)
                masterRowChanged(which);
        });
        // Connected first, so that row changes from here on already reach masterRowChanged.
        source->SetDataSet(&masterTable(dbm_, which));
        grid->SetDataSource(source);
        // The tables belong to the data module and may be in use already, so an open one is left
        // as it is.
        if (!masterTable(dbm_, which).Active())
            masterTable(dbm_, which).Open();
    }

    connect(ui->BtZen, &QPushButton::clicked, this, &TFrmSibo::BtZenClick);
    connect(ui->BtKon, &QPushButton::clicked, this, &TFrmSibo::BtZenClick);
    connect(ui->BtCle, &QPushButton::clicked, this, &TFrmSibo::BtCleClick);
    connect(ui->Button1, &QPushButton::clicked, this, &TFrmSibo::Button1Click);
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);

    if (!FrmHyo3)
        return;
    const ListFilter &f = FrmHyo3->Filter;
    ui->rJyuKu->SetItemIndex(f.jyuKu);
    ui->rMisKu->SetItemIndex(f.pHyo);
    // Splits a date kept as one number: 20240503 gives 2024, then 20240503 / 100 % 100 = 5, then
    // 3. Zero means no limit and leaves the boxes untouched.
    const auto showDate = [](qint32 value, QLineEdit *y, QLineEdit *m, QLineEdit *d) {
        if (value <= 0)
            return;
        y->setText(numberText(value / 10000));
        m->setText(numberText(value / 100 % 100));
        d->setText(numberText(value % 100));
    };
    showDate(f.from, ui->eStrYY, ui->eStrMM, ui->eStrDD);
    showDate(f.to, ui->eEndYY, ui->eEndMM, ui->eEndDD);
    QLabel *const labels[] = {ui->lTisMei, ui->lTMei, ui->lSyaMei};
    const qint16 codes[] = {f.teiCD, f.tanCD, f.syaCD};
    for (int which = 1; which <= 3; ++which) {
        const int code = codes[which - 1];
        // Code 0 means no restriction and is not looked up. A code its master lacks stays in the
        // box with an empty name.
        const bool found = code != 0
            && masterTable(dbm_, which)
                   .Locate(QString::fromLatin1(Masters[which - 1].codeField), {code});
        // Written after the lookup, because a row change may already have filled the box through
        // masterRowChanged; for code 0 this blanks it again.
        codeBox(which)->setText(code != 0 ? numberText(code) : QString());
        labels[which - 1]->setText(
            found ? masterTable(dbm_, which)
                        .FieldByName(QString::fromLatin1(Masters[which - 1].nameField))
                        .AsString()
                  : QString());
    }
    ui->CbV4->setChecked(FrmHyo3->Kinds.contains(QLatin1StringView(".zk7")));
    ui->CbV3->setChecked(FrmHyo3->Kinds.contains(QLatin1StringView(".zk6")));
}

TFrmSibo::~TFrmSibo()
{
    ui::detachChildren(this);
}

QLineEdit *TFrmSibo::codeBox(int which) const
{
    QLineEdit *const boxes[] = {ui->eTeiCD, ui->eTanCD, ui->eSyaCD};
    return boxes[which - 1];
}

// The current row of a master moved: its code and name show in the boxes.
void TFrmSibo::masterRowChanged(int which)
{
    Table &table = masterTable(dbm_, which);
    if (!table.Active() || table.Eof() || table.IsEmpty())
        return;
    QLabel *const labels[] = {ui->lTisMei, ui->lTMei, ui->lSyaMei};
    codeBox(which)->setText(
        table.FieldByName(QString::fromLatin1(Masters[which - 1].codeField)).AsString());
    labels[which - 1]->setText(
        table.FieldByName(QString::fromLatin1(Masters[which - 1].nameField)).AsString());
}

void TFrmSibo::masterCellClick(int which)
{
    // A box with text is left alone, since the row change has filled it or the user typed the
    // code.
    if (codeBox(which)->text().isEmpty())
        masterRowChanged(which);
}

void TFrmSibo::refuse(const QString &text, QLineEdit *box)
{
    ui::alert(ui::Beep::Information, text, ui::BoxKind::Error, ui::Buttons::Ok, this);
    box->setFocus();
}

// Leaving a code box: a code its master lacks is refused and the focus goes back.
bool TFrmSibo::codeBoxLeft(int which)
{
    QLineEdit *box = codeBox(which);
    QLabel *const labels[] = {ui->lTisMei, ui->lTMei, ui->lSyaMei};
    if (box->text().isEmpty()) {
        labels[which - 1]->clear();
        return true;
    }
    // Finding the code also moves the master to its row, and the name label is left to
    // masterRowChanged.
    if (masterTable(dbm_, which)
            .Locate(QString::fromLatin1(Masters[which - 1].codeField), {box->text().toInt()}))
        return true;
    // Otherwise the name of the previous code would stand beside the refused one.
    labels[which - 1]->clear();
    refuse(QString::fromUtf16(Masters[which - 1].notFound) + box->text()
               + QStringLiteral(" が見つかりません。"),
           box);
    return false;
}

// Leaving a month or day box: 0 to 12, resp. 0 to 31, or empty.
bool TFrmSibo::rangeBoxLeft(QLineEdit *box)
{
    const bool month = box == ui->eStrMM || box == ui->eEndMM;
    // Only digits get into the box, so the upper limit is the one that needs a test: 13 fails as a
    // month and passes as a day.
    if (box->text().isEmpty() || box->text().toInt() <= (month ? 12 : 31))
        return true;
    refuse(month ? QStringLiteral("\r\n１から１２の値で入力してください。")
                 : QStringLiteral("\r\n１から３１の値で入力してください。"),
           box);
    return false;
}

bool TFrmSibo::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (!box)
        return QDialog::eventFilter(watched, event);
    // The message box and the returning focus cause focus losses themselves; checking_ keeps those
    // from starting a second check and a second message.
    if (event->type() == QEvent::FocusOut && !checking_ && isVisible()) {
        checking_ = true;
        if (box == ui->eTeiCD)
            codeBoxLeft(1);
        else if (box == ui->eTanCD)
            codeBoxLeft(2);
        else if (box == ui->eSyaCD)
            codeBoxLeft(3);
        else if (box == ui->eStrMM || box == ui->eEndMM || box == ui->eStrDD || box == ui->eEndDD)
            rangeBoxLeft(box);
        checking_ = false;
    }
    return QDialog::eventFilter(watched, event);
}

// 前月 and 当月: the start boxes the first, the end boxes the last day of that month.
void TFrmSibo::BtZenClick()
{
    QDate month = Today();
    // From the first of the month, one month back is plain: 2024-01-15 becomes 2024-01-01, then
    // 2023-12-01, and the end day is 31.
    month = QDate(month.year(), month.month(), 1);
    if (sender() == ui->BtZen)
        month = month.addMonths(-1);
    ui->eStrYY->setText(numberText(month.year()));
    ui->eStrMM->setText(numberText(month.month()));
    ui->eStrDD->setText(QStringLiteral("1"));
    ui->eEndYY->setText(numberText(month.year()));
    ui->eEndMM->setText(numberText(month.month()));
    ui->eEndDD->setText(numberText(month.daysInMonth()));
}

void TFrmSibo::BtCleClick()
{
    for (QLineEdit *box : {ui->eStrYY, ui->eStrMM, ui->eStrDD, ui->eEndYY, ui->eEndMM, ui->eEndDD})
        box->clear();
}

void TFrmSibo::Button1Click()
{
    const auto number = [](const QLineEdit *box) { return box->text().toInt(); };
    const int y1 = number(ui->eStrYY);
    if ((!ui->eStrMM->text().isEmpty() || !ui->eStrDD->text().isEmpty()) && y1 == 0)
        return refuse(QStringLiteral("\r\n開始年を入力してください。"), ui->eStrYY);
    const int m1 = number(ui->eStrMM);
    if (m1 > 12)
        return refuse(QStringLiteral("\r\n０から１２の値で入力してください。"), ui->eStrMM);
    const int d1 = number(ui->eStrDD);
    if (d1 > 31)
        return refuse(QStringLiteral("\r\n０から３１の値で入力してください。"), ui->eStrDD);
    // Missing start parts stay 0 and so sort before every real day: 2024 alone gives 20240000.
    const qint32 start = y1 * 10000 + m1 * 100 + d1;

    const int y2 = number(ui->eEndYY);
    if ((!ui->eEndMM->text().isEmpty() || !ui->eEndDD->text().isEmpty()) && y2 == 0)
        return refuse(QStringLiteral("\r\n終了年を入力してください。"), ui->eEndYY);
    int m2 = number(ui->eEndMM);
    if (m2 > 12)
        return refuse(QStringLiteral("\r\n０から１２の値で入力してください。"), ui->eEndMM);
    // A missing end part goes to its maximum instead, but only when a year is given: 2024 alone
    // gives 20241231, and an empty end stays 0.
    if (y2 != 0 && m2 == 0)
        m2 = 12;
    int d2 = number(ui->eEndDD);
    if (d2 > 31)
        return refuse(QStringLiteral("\r\n０から３１の値で入力してください。"), ui->eEndDD);
    // 31 serves for shorter months too: February 2024 gives 20240231, which as a number lies above
    // 20240229.
    if (y2 != 0 && d2 == 0)
        d2 = 31;
    const qint32 end = y2 * 10000 + m2 * 100 + d2;
    // Also refuses a start without an end, since 20240401 is above 0; together with the next test
    // the range has both ends or neither.
    if (end < start)
        return refuse(QStringLiteral("\r\n開始日付が終了日付より大きい。"), ui->eStrYY);
    if (start == 0 && end != 0)
        return refuse(QStringLiteral("\r\n開始日付を入力してください。"), ui->eStrYY);

    if (FrmHyo3) {
        ListFilter &f = FrmHyo3->Filter;
        // No choice at all counts as 0, 全て.
        f.jyuKu = qint16(std::max(0, ui->rJyuKu->ItemIndex()));
        f.pHyo = qint16(std::max(0, ui->rMisKu->ItemIndex()));
        f.from = start;
        f.to = end;
        f.teiCD = qint16(number(ui->eTeiCD));
        f.tanCD = qint16(number(ui->eTanCD));
        f.syaCD = qint16(number(ui->eSyaCD));
        QString kinds;
        if (ui->CbV4->isChecked())
            kinds += QLatin1StringView(CurrentKinds);
        if (ui->CbV3->isChecked())
            kinds += QLatin1StringView(OlderKinds);
        FrmHyo3->Kinds = kinds;
    }
    accept();
}
