/*
 * Turns the choices in a dialog into a price change or a factor change and applies it to the rows
 * passed in. TFrmTan5 builds a hin::PriceChange; TFrmKake1 rearranges the same form in its
 * constructor and builds a hin::FactorChange. Button1 is connected once, in the base class, and
 * reaches the derived version because Button1Click is virtual. The data set is held by reference
 * and must outlive the dialog.
 */
#include "masters/ui/TanHen5.h"

#include "platform/ui/BusyCursor.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/KeyFilter.h"
#include "platform/ui/PasteCheck.h"

#include <algorithm>

#include "ui_TanHen5.h"

#include <QRadioButton>

TFrmTan5::TFrmTan5(DataSet &items, QList<Bookmark> rows, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrmTan5), items_(items), rows_(std::move(rows))
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit1", "率"}});
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    ui->cTan->setCurrentIndex(0);
    ui->cKeta->setCurrentIndex(0);
    ui::closeInputMethod(ui->Edit1);
    // Filters single characters only, so a minus can still stand in the wrong place; the text as a
    // whole is judged by hin::PercentEntry.
    ui::CharacterFilter::install(ui->Edit1,
                                 [](QChar c) { return c == u'-' || (c >= u'0' && c <= u'9'); });
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmTan5::~TFrmTan5()
{
    ui::releaseForm(this, ui);
}

// Gives the rounding code shared by both kinds of change; 1 also covers the case that no button is
// checked.
int TFrmTan5::rounding() const
{
    if (ui->rGrp1Item1->isChecked())
        return 2;
    if (ui->rGrp1Item2->isChecked())
        return 3;
    return 1;
}

hin::PriceChange TFrmTan5::Change() const
{
    static const char *const fields[] = {"fTanka", "fGenka", "fTeika"};
    hin::PriceChange c;
    // The label doubles as the selector of the field written, so its text must match exactly,
    // full-width "＝" included. Text other than the first two captions selects fTeika.
    const QString label = ui->Label2->text();
    c.target = label == u"単価＝" ? QStringLiteral("fTanka")
        : label == u"原価＝"      ? QStringLiteral("fGenka")
                                  : QStringLiteral("fTeika");
    // No selection is index -1, which the clamp turns into 0, fTanka.
    c.source = QString::fromLatin1(fields[std::clamp(ui->cTan->currentIndex(), 0, 2)]);
    c.percent = hin::PercentEntry(ui->Edit1->text());
    c.position = std::max(0, ui->cKeta->currentIndex());
    c.rounding = rounding();
    return c;
}

void TFrmTan5::Button1Click()
{
    // Built before the rows are touched, so a percentage that cannot be converted leaves them
    // unchanged and the dialog open.
    const hin::PriceChange change = Change();
    ui::BusyCursor busy;
    hin::ChangePrices(items_, rows_, change);
    accept();
}

TFrmKake1::TFrmKake1(DataSet &items, QList<Bookmark> rows, QWidget *parent)
    : TFrmTan5(items, std::move(rows), parent)
{
    setWindowTitle(QStringLiteral("歩掛１一括変更"));
    ui->CKake0->setVisible(true);
    ui->CKake0->setCurrentIndex(0);
    // The target factor goes before "＝"; the source and the percentage move right to it.
    ui->Label2->setText(QStringLiteral("＝"));
    ui->Label2->setGeometry(ui->CKake0->geometry().right() + 4, ui->Label2->y(), 16,
                            ui->Label2->height());
    for (QWidget *w : {static_cast<QWidget *>(ui->cTan), static_cast<QWidget *>(ui->Label3),
                       static_cast<QWidget *>(ui->Edit1), static_cast<QWidget *>(ui->Label4)})
        w->move(w->x() + 20, w->y());
    // The price entries give way to the factors, copied from CKake0 in the same order, so that
    // equal positions in both boxes mean the same factor.
    ui->cTan->clear();
    ui->cKeta->clear();
    for (int n = 1; n <= 5; ++n)
        ui->cTan->addItem(ui->CKake0->itemText(n - 1));
    ui->cKeta->addItems({QStringLiteral("0.0001"), QStringLiteral("0.001"), QStringLiteral("0.01"),
                         QStringLiteral("0.1"), QStringLiteral("整数値")});
    ui->cTan->setCurrentIndex(0);
    ui->cKeta->setCurrentIndex(0);
}

hin::FactorChange TFrmKake1::FactorChange() const
{
    hin::FactorChange c;
    // Factors count from 1, box entries from 0: the third entry, index 2, gives 3, and no
    // selection, index -1, gives 1.
    c.target = std::max(0, ui->CKake0->currentIndex()) + 1;
    c.source = std::max(0, ui->cTan->currentIndex()) + 1;
    c.percent = hin::PercentEntry(ui->Edit1->text());
    c.position = std::max(0, ui->cKeta->currentIndex());
    c.rounding = rounding();
    return c;
}

void TFrmKake1::Button1Click()
{
    const hin::FactorChange change = FactorChange();
    ui::BusyCursor busy;
    hin::ChangeFactors(items_, rows_, change);
    accept();
}
