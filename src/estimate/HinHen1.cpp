/*
 * Replaces a text in the names of a range of lines on the level the estimate window is working on.
 * Button1Click turns the two row boxes into numbers, collects the names that would change in a
 * first pass, and writes them in a second pass inside the document's Rewrite. Refused input shows
 * a box and leaves the dialog open; a finished run reports its count and accepts.
 */
#include "estimate/HinHen1.h"

#include "core/FieldRules.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/text/NumberFormat.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"
#include "platform/ui/PasteCheck.h"
#include "platform/ui/RangeBoxes.h"

#include "ui_HinHen1.h"

TFrHinHen1::TFrHinHen1(TFrmMis *window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrHinHen1), window_(window)
{
    ui->setupUi(this);
    // A paste longer than a box is refused whole, naming the box.
    ui::checkPastes(this, {{"Edit1", "範囲指定 開始行"}, {"Edit2", "範囲指定 終了行"}});
    boxes_ = new RangeBoxes(ui->Edit1, ui->Edit2, this);
    // Button1Click can throw CommandRefusal, and an exception must not travel through Qt's signal
    // delivery, so it runs inside guarded.
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->CkAll, &QCheckBox::clicked, this, &TFrHinHen1::CkAllClick);
    connect(ui->Edit1, &QLineEdit::editingFinished, this, &TFrHinHen1::Edit1Exit);
    connect(ui->Edit2, &QLineEdit::editingFinished, this, &TFrHinHen1::Edit2Exit);
    boxes_->FilterKeys();
}

TFrHinHen1::~TFrHinHen1()
{
    ui::releaseForm(this, ui);
}

void TFrHinHen1::CkAllClick()
{
    const bool all = ui->CkAll->isChecked();
    boxes_->SelectAll(all);
    if (!all)
        ui->Edit1->setFocus();
}

void TFrHinHen1::Edit1Exit()
{
    if (ui->Edit1->text().isEmpty())
        ui->Edit1->setText(QStringLiteral("1"));
}

void TFrHinHen1::Edit2Exit()
{
    if (ui->Edit2->text().isEmpty())
        ui->Edit2->setText(QString::number(window_->Document().TblMei.RecordCount()));
}

void TFrHinHen1::Button1Click()
{
    const int count = window_->Document().TblMei.RecordCount();
    int first = 0;
    int last = 0;
    try {
        // Empty boxes get their defaults here as well, so the range does not depend on the exit
        // handlers having run.
        first = ui->Edit1->text().isEmpty() ? 1 : fmt::strToInt(ui->Edit1->text());
        last = ui->Edit2->text().isEmpty() ? count : fmt::strToInt(ui->Edit2->text());
    } catch (const fmt::ConversionError &error) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n") + QString::fromUtf8(error.what()),
                  ui::BoxKind::Error);
        return;
    }
    // The end is cut before the order is tested: with 20 lines, 5 to 99 becomes 5 to 20, while 25
    // to 99 becomes 25 to 20 and is refused. A level without lines gives 1 to 0 and is refused
    // too.
    if (last > count)
        last = count;
    if (last < first) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n行範囲指定の誤り"),
                  ui::BoxKind::Warning);
        return;
    }
    const QString from = ui->EdOldMei->text();
    if (from.isEmpty()) {
        ui::alert(ui::Beep::Information, QStringLiteral("\r\n置換する文字を入力してください"),
                  ui::BoxKind::Warning);
        return;
    }
    const QString to = ui->EdNewMei->text();
    const Qt::CaseSensitivity cs = ui->Cb1->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const QString key = window_->Key();
    const int level = window_->Document().CurrentLineLevel(window_->ShownLevel());

    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    lines.SetSessionName(QStringLiteral("Session0"));
    lines.Open();
    // Both ends share key and level, so the walk stays within this level and meets rows first to
    // last.
    lines.SetRange({key, level, first}, {key, level, last});
    // The names first: a replacement that changes nothing takes no undo, which would
    // replace the undo the user has, and a name its field does not hold (too long, a
    // character outside Shift-JIS) refuses the whole replacement before anything is written.
    std::vector<std::pair<int, QString>> changed;
    Field &name = lines.FieldByName("fMei");
    for (lines.First(); !lines.Eof(); lines.Next()) {
        const QString before = name.AsString();
        QString replaced = before;
        // Replaces all occurrences in the name. With case ignored, replacing abc by ABC leaves a
        // name that already reads ABC equal, so that line is neither written nor counted.
        replaced.replace(from, to, cs);
        if (replaced == before)
            continue;
        const int row = lines.FieldByName("fGyoNo").AsInteger();
        if (const QString refusal = FieldRuleRefusal(name, replaced, LinePlace(level, row));
            !refusal.isEmpty())
            throw CommandRefusal(refusal);
        changed.emplace_back(row, replaced);
    }
    if (!changed.empty()) {
        window_->Document().Rewrite([&] {
            for (const auto &[row, name] : changed) {
                // The first pass left the cursor at the end, so each line is found again by its
                // row number, which a new name does not change.
                lines.FindKey({key, level, row});
                lines.Edit();
                lines.FieldByName("fMei").SetAsString(name);
                lines.Post();
            }
        });
    }
    lines.Close();
    ui::alert(ui::Beep::Information,
              QStringLiteral("\r\n") + QString::number(changed.size())
                  + QStringLiteral(" 件の明細を処理しました"),
              ui::BoxKind::Information);
    accept();
}
