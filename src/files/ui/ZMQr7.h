#pragma once

#include "files/DirSel3Scan.h"
#include "printing/ZMQr0.h"

#include <QList>
#include <QString>

#include <array>

class TFrmDbm;

// What the subject list prints of the estimate list: its rows (folder and file name) in
// their order and what its page header shows of the list.
struct SubjectListSource {
    struct Row {
        QString folder; // with a trailing separator
        QString fileName;
    };
    QList<Row> rows;
    QString folder; // the list's folder, with a trailing separator
    QString folderText; // the text of its folder box
    estlist::ListFilter filter;
    QString kinds;
};

// The subject list (件名一覧表): one report row per file of the estimate list, each file read
// whole into the work tables under the key "zzz" and deleted again before the next, with
// the running totals of every row printed so far in each page's totals band.
class TFrmQr7 : public TFrmQr0, private ReportPages {
    Q_OBJECT
public:
    TFrmQr7(TFrmDbm &dbm, SubjectListSource source, QObject *parent = nullptr);
    ~TFrmQr7() override;

    // The list row drawn next, from 1.
    int ListRow = 1;

    // The sums of the rows printed so far, fixed point (value × 10000).
    struct RunningTotals {
        qint64 amount = 0, cost = 0, exclusive = 0, tax = 0, inclusive = 0;
        // fZai, fZGen, fRKin, fRGen, fKKin, fKGen, fTa0Kin, fTa0Gen, fTa1Kin, fTa1Gen,
        // fTa2Kin, fTa2Gen, fTa3Kin, fTa3Gen, fTa4Kin, fTa4Gen
        std::array<qint64, 16> categories {};
        qint64 zenSei = 0, nyukin = 0;
    } Totals;

    // The page-header items of both page kinds, once before the run.
    void FillPageHeaderItems();
    // The pages; leaves Tag 0 (done), 1 (cancelled) or 4 (print asked for from the preview).
    // A layout without rows on a page is refused with its message.
    void Execute();
    void DrawPageHeader(int y) override;
    // Reads the file of ListRow (when the row is in the list) and draws its row at y; the
    // list row moves on. A row of a file that is no estimate takes no place.
    void DrawRow(int y) override;
    // The row's items (design kind k of the row band) from the cover row "zzz", and the
    // running totals.
    void FillRowItems(int k);
    void DrawTotals(int y);
    void DrawPageFooter(int y) override { DrawTotals(y); }
    void FillTotalItems(int k);

private:
    Next NextPage() override;
    bool loadRow(const SubjectListSource::Row &row);
    print::Rect clipRect(int y, int height) const;

    TFrmDbm &dbm_;
    SubjectListSource source_;
};
