/*
 * Turns a printer setup into a form and the form back into a setup. The constructor copies the
 * setup, builds the widgets from it and fills the paper list for the selected printer; choosing
 * another printer refills that list. setup() reads the widgets over the kept copy, so the caller's
 * setup stays as it was until the caller assigns the result, as choosePrinter does after OK. The
 * paper combo box and paperSizes_ run in parallel: an index in one is an index in the other.
 */
#include "platform/print/PrinterDialog.h"

#include "platform/print/PrinterList.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace print {

PrinterDialog::PrinterDialog(const PrinterSetup &setup, int minPage, int maxPage, QWidget *parent)
    : QDialog(parent), setup_(setup)
{
    setObjectName(QStringLiteral("PrinterDialog"));
    setWindowTitle(QStringLiteral("ﾌﾟﾘﾝﾀの設定"));

    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("PrinterName"));
    printers_->addItems(printerNames());
    // findText gives -1 for a name that is not in the list; the first printer is then selected.
    printers_->setCurrentIndex(std::max<int>(0, printers_->findText(setup.name)));
    papers_ = new QComboBox(this);
    papers_->setObjectName(QStringLiteral("PaperSize"));
    auto *printerBox = new QGroupBox(QStringLiteral("ﾌﾟﾘﾝﾀ"), this);
    auto *printerForm = new QFormLayout(printerBox);
    printerForm->addRow(QStringLiteral("ﾌﾟﾘﾝﾀ名(&N):"), printers_);
    printerForm->addRow(QStringLiteral("用紙ｻｲｽﾞ(&Z):"), papers_);

    portrait_ = new QRadioButton(QStringLiteral("縦(&O)"), this);
    portrait_->setObjectName(QStringLiteral("Portrait"));
    landscape_ = new QRadioButton(QStringLiteral("横(&A)"), this);
    landscape_->setObjectName(QStringLiteral("Landscape"));
    (setup.orientation == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
    auto *orientationBox = new QGroupBox(QStringLiteral("印刷の向き"), this);
    // Adding the buttons to this layout makes the box their parent. Radio buttons exclude each
    // other per parent, so this pair stays independent of the page range pair.
    auto *orientationRow = new QHBoxLayout(orientationBox);
    orientationRow->addWidget(portrait_);
    orientationRow->addWidget(landscape_);

    allPages_ = new QRadioButton(QStringLiteral("すべて(&L)"), this);
    allPages_->setObjectName(QStringLiteral("AllPages"));
    pageRange_ = new QRadioButton(QStringLiteral("ﾍﾟｰｼﾞ指定(&G)"), this);
    pageRange_->setObjectName(QStringLiteral("PageRange"));
    from_ = new QSpinBox(this);
    from_->setObjectName(QStringLiteral("FromPage"));
    to_ = new QSpinBox(this);
    to_->setObjectName(QStringLiteral("ToPage"));
    // Page 0 means no range in a setup, so the boxes start at 1: limits of 0 and 9999 become 1 and
    // 9999. The range is set before the values because a new spin box clamps to 0 to 99.
    for (QSpinBox *page : {from_, to_})
        page->setRange(std::max(1, minPage), std::max(1, maxPage));
    from_->setValue(std::max(1, setup.fromPage));
    to_->setValue(std::max(1, setup.toPage));
    (setup.fromPage > 0 ? pageRange_ : allPages_)->setChecked(true);
    auto *rangeBox = new QGroupBox(QStringLiteral("印刷範囲"), this);
    auto *rangeRows = new QVBoxLayout(rangeBox);
    rangeRows->addWidget(allPages_);
    auto *pagesRow = new QHBoxLayout;
    pagesRow->addWidget(pageRange_);
    pagesRow->addWidget(from_);
    pagesRow->addWidget(new QLabel(QStringLiteral("～"), this));
    pagesRow->addWidget(to_);
    rangeRows->addLayout(pagesRow);

    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("Copies"));
    copies_->setRange(1, 999);
    copies_->setValue(std::max(1, setup.copies));
    auto *copiesBox = new QGroupBox(QStringLiteral("印刷部数"), this);
    auto *copiesForm = new QFormLayout(copiesBox);
    copiesForm->addRow(QStringLiteral("部数(&C):"), copies_);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("ｷｬﾝｾﾙ"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    auto *middle = new QHBoxLayout;
    middle->addWidget(orientationBox);
    middle->addWidget(copiesBox);
    layout->addLayout(middle);
    layout->addWidget(rangeBox);
    layout->addWidget(buttons);

    fillPapers(setup.pageSize);
    // The selected paper is copied out of the old printer's list before fillPapers replaces that
    // list, so the same size stays selected when the new printer offers it too.
    connect(printers_, &QComboBox::currentIndexChanged, this,
            [this] { fillPapers(paperSizes_.value(papers_->currentIndex(), setup_.pageSize)); });

    // Where the system's dialog stood: its corner left of and above the screen's middle.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.left() + area.width() / 2 - 259, area.top() + area.height() / 2 - 268);
    }
}

void PrinterDialog::fillPapers(const QPageSize &wanted)
{
    paperSizes_ = paperSizes(printers_->currentText());
    papers_->clear();
    int current = -1;
    for (int i = 0; i < paperSizes_.size(); ++i) {
        papers_->addItem(paperSizes_[i].name());
        // Sizes are compared without their names, and the first match wins.
        if (current < 0 && paperSizes_[i].isEquivalentTo(wanted))
            current = i;
    }
    // Without a match the first paper is selected; on an empty list the index stays -1 and setup()
    // keeps the original size.
    papers_->setCurrentIndex(current < 0 ? 0 : current);
}

PrinterSetup PrinterDialog::setup() const
{
    // outputFile and title have no widget and pass through from the copy.
    PrinterSetup chosen = setup_;
    chosen.name = printers_->currentText();
    if (papers_->currentIndex() >= 0)
        chosen.pageSize = paperSizes_.value(papers_->currentIndex(), setup_.pageSize);
    chosen.orientation = landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
    chosen.copies = copies_->value();
    const bool range = pageRange_->isChecked();
    chosen.fromPage = range ? from_->value() : 0;
    // A last page before the first is raised to it: 5 to 3 gives 5 to 5.
    chosen.toPage = range ? std::max(from_->value(), to_->value()) : 0;
    return chosen;
}

} // namespace print
