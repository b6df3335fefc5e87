/*
 * Sums the quantities of a range of lines and writes the total into the line the window stands on.
 * The base dialog supplies the range and its check, and this class adds the unit filter in the
 * base's spare panel. The lines are read through a Table object of its own, so the loop does not
 * move the window's TblMei away from the line that receives the sum.
 */
#include "estimate/ZMHani5.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"

#include "ui_ZMHani5.h"

TFrmHani5::TFrmHani5(TFrmMis *window, QWidget *parent)
    : TFrmHani0(parent), page(new Ui::TFrmHani5), window_(window)
{
    // The panel comes from the base form, which the base constructor has already set up.
    page->setupUi(ExtraPanel());
    // A paste longer than the box is refused whole, naming the box.
    ui::checkPastes(this, {{"EdTani", "単位"}});
    setWindowTitle(QStringLiteral("数量範囲合計"));
    connect(page->CbTani, &QCheckBox::clicked, this, &TFrmHani5::CbTaniClick);
}

TFrmHani5::~TFrmHani5()
{
    ui::releaseForm(this, page);
}

void TFrmHani5::CbTaniClick()
{
    page->EdTani->setEnabled(page->CbTani->isChecked());
}

void TFrmHani5::Button1Click()
{
    using namespace engine;
    if (!CheckRange())
        return;
    const QString key = window_->Key();
    const int level = window_->ShownLevel();
    const int current = window_->Document().TblMei.FieldByName("fGyoNo").AsInteger();
    const bool byUnit = page->CbTani->isChecked();
    const QString unit = page->EdTani->text().trimmed();
    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    // Both bounds share key and level, so only the line number varies; EndLine has already turned
    // 999 into the highest line.
    lines.SetRange({key, level, StartLine()}, {key, level, EndLine()});
    Fixed sum;
    for (lines.First(); !lines.Eof(); lines.Next()) {
        // The current line receives the sum, so its old quantity must stay out: with lines of 5
        // and 3, a second run would otherwise give 16 instead of 8.
        if (lines.FieldByName("fGyoNo").AsInteger() == current)
            continue;
        const int kind = intOf(lines.FieldByName("fGyoKu"));
        if (!(kind <= int(LineKind::AutoFormula) || kind == int(LineKind::PriceText)))
            continue;
        if (isLevelRowCode(lineCode(lines.FieldByName("fHinCD").AsString())))
            continue;
        // Both sides are compared without outer blanks; a ticked box with an empty unit therefore
        // picks the lines that have no unit.
        if (byUnit && lines.FieldByName("fTani").AsString().trimmed() != unit)
            continue;
        sum += num(lines.FieldByName("fMSu"));
    }
    // The total replaces the old quantity and is not added to it, also when no line was counted.
    put(window_->Document().TblMei.FieldByName("fMSu"), sum);
    accept();
}
