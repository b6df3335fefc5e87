/*
 * Opens a saved estimate as a new untitled window and, for a carry-over, turns that copy into the
 * next bill. The carry-over edits the copy's cover, lines and levels in the work folder through
 * table objects of its own, found by the window's key. Only after those are closed does the window
 * reread its data, recalculate and rebuild its tree, so that order must be kept. The source file
 * is handled by OpenEstimate alone.
 */
#include "estimate/EstimateCopies.h"

#include "core/CoverTax.h"
#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"

#include "ui_ZM50Mis.h"

#include <QApplication>
#include <QDateTime>
#include <QLabel>

#include <cmath>

namespace {

// A component of the data module's work folder on the table.
void onWorkTable(Table &table)
{
    table.SetSessionName(QStringLiteral("Session0"));
    table.Open();
}

QString stamp()
{
    // 5 March, 14:25:30 gives 0305_142530; the year is not included.
    return QDateTime::currentDateTime().toString(QStringLiteral("MMdd_hhmmss"));
}

bool captionTaken(const QString &caption)
{
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *window = qobject_cast<TFrmMis *>(widget);
        // allWidgets also lists hidden windows, so their captions count as taken too; windows
        // without an object name are passed over.
        if (window && !window->objectName().isEmpty() && window->windowTitle() == caption)
            return true;
    }
    return false;
}

} // namespace

TFrmMis *OpenCopyOfEstimate(TFrmDbm &dbm, const QString &fileName, const QString &suffix,
                            const QString &prefix)
{
    TFrmMis *window = OpenEstimate(dbm, fileName, EstimateOpenMode::Untitled);
    if (!window)
        return nullptr;
    if (!suffix.isEmpty()) {
        const QString opened = window->windowTitle();
        QString caption;
        // If all 499 numbers are taken, the loop ends with the caption of number 499, which is
        // then used although another window carries it.
        for (int n = 1; n <= 499; ++n) {
            caption = prefix + QString::number(n) + QStringLiteral(" ～ ") + suffix;
            // Blanked so that the new window's own title cannot count as a caption already taken.
            window->setWindowTitle(QString());
            if (!captionTaken(caption))
                break;
        }
        // The opening title is put back first, so RenameWindow starts from the window's real title
        // and not from the blank one.
        window->setWindowTitle(opened);
        window->RenameWindow(caption);
    }
    // Comes after the renaming because the backup name is built from the final caption.
    window->Document().SetBackupName(window->windowTitle() + u' ' + stamp());
    return window;
}

TFrmMis *CarryOverEstimate(TFrmDbm &dbm, const QString &fileName, const QString &suffix,
                           CarryOver option)
{
    TFrmMis *window = OpenCopyOfEstimate(dbm, fileName, suffix, QStringLiteral("繰越"));
    if (!window)
        return nullptr;
    const QString key = window->Key();

    Table cover(ZMROINI7.toString(), QStringLiteral("Z9KENMEI.DB"));
    onWorkTable(cover);
    // Without a cover row the plain copy is answered as it is, its lines untouched.
    if (!cover.FindKey({key}))
        return window;
    const auto real = [&cover](const char *name) { return cover.FieldByName(name).AsFloat(); };
    // What the bill asked for: its amount with tax; nothing for a cover without a tax mode.
    const std::optional<TaxSplit> split = SplitCoverTax(cover);
    const double billed = split ? split->total.toDouble() : 0;
    // Previous balance less payments plus this bill: 100000 - 60000 + 55000 = 95000. Rounding to
    // four decimals drops floating-point residue. It must be worked out before fNyukin is set to 0
    // below.
    const double balance = std::round((real("fZenSei") - real("fNyukin") + billed) * 10000) / 10000;
    cover.Edit();
    cover.FieldByName("fZenSei").SetAsFloat(balance);
    cover.FieldByName("fNyukin").SetAsFloat(0);
    cover.FieldByName("fCrDate").SetAsDateTime(QDateTime::currentDateTime());
    cover.FieldByName("fEdDate").Clear();
    cover.FieldByName("fPrDate").Clear();
    cover.Post();
    cover.Close();

    Table lines(ZMROINI7.toString(), QStringLiteral("Z9MEISAI.DB"));
    onWorkTable(lines);
    lines.SetRange({key}, {key});
    Field &code = lines.FieldByName("fHinCD");
    for (lines.First(); !lines.Eof();) {
        const int c = engine::lineCode(code.AsString());
        // With NoLines nothing is kept. Otherwise codes below 1000 and level-name lines stay;
        // other special lines go.
        const bool kept = option == CarryOver::ConstructionItems
            && (c < 1000 || c == int(SpecialLineCode::LevelName));
        // Delete leaves the cursor on the following row, so only a kept line needs Next; stepping
        // after a deletion would skip a line.
        if (kept)
            lines.Next();
        else
            lines.Delete();
    }
    if (option == CarryOver::ConstructionItems) {
        // Each level's remaining lines are numbered 1, 2, … again.
        struct Row {
            int level, row;
        };
        // The numbers are collected before any is changed, because fGyoNo is part of the key and
        // changing it during the walk would move rows under the cursor.
        std::vector<Row> rows;
        for (lines.First(); !lines.Eof(); lines.Next())
            rows.push_back(
                {lines.FieldByName("fKouNo").AsInteger(), lines.FieldByName("fGyoNo").AsInteger()});
        int level = -1;
        int n = 0;
        for (const Row &row : rows) {
            n = row.level == level ? n + 1 : 1;
            level = row.level;
            if (row.row == n)
                continue;
            // The row is still stored under its old number, so that is the one to look up.
            lines.FindKey({key, row.level, row.row});
            lines.Edit();
            lines.FieldByName("fGyoNo").SetAsInteger(n);
            lines.Post();
        }
    }
    lines.Close();
    if (option == CarryOver::NoLines) {
        Table levels(ZMROINI7.toString(), QStringLiteral("Z9KBN.DB"));
        onWorkTable(levels);
        levels.SetRange({key}, {key});
        for (levels.First(); !levels.Eof();) {
            // Level 0 stays, since the window is put back on it below.
            if (levels.FieldByName("fKouNo").AsInteger() != 0)
                levels.Delete();
            else
                levels.Next();
        }
        levels.Close();
    }

    // The changes were made through separate table objects, so the window's own tables must be
    // reread before anything is calculated from them.
    window->Document().Refresh();
    window->Recalculate();
    window->FillTree();
    window->ShowLevel(0);
    const QDateTime created = window->Document().TblKen.FieldByName("fCrDate").AsDateTime();
    // Only the creation date is shown; the other two panels are emptied, as the edit and print
    // dates were cleared on the cover.
    const QStringList texts {QStringLiteral("作成　")
                                 + created.date().toString(QStringLiteral("yyyy/MM/dd")),
                             QString(), QString()};
    for (int i = 0; i < 3; ++i) {
        if (auto *panel = window->findChild<QLabel *>(QStringLiteral("StBar5Panel%1").arg(i)))
            panel->setText(texts[i]);
    }
    return window;
}
