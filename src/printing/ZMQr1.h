#pragma once

#include "printing/ZMQr0.h"
#include "printing/ZMQrItem.h"

#include <memory>
#include <vector>

class TFrmDbm;

class Table;
class TZMQRLabel;
class TQRImage;

// Prepares the data module's tables as the estimate reports read them: the cover on the
// estimate (level flags cleared below left-out ancestors), the levels in use of the
// estimate in parent order or, when the settings' fJyun is "0", in the renumbered print
// order (only those printed by their level flag when onlyPrintedLevels), the lines ranged
// to the first level (every report kind but 2), the print headers, memo pages and
// suppliers open. Returns whether the supplier table was open before.
bool PrepareEstimateTables(TFrmDbm &dbm, const QString &key, int reportKind,
                           bool onlyPrintedLevels);
// Closes what PrepareEstimateTables opened and resets the level table's order and filter.
void ReleaseEstimateTables(TFrmDbm &dbm, bool supplierTableWasOpen);

// What the estimate reports share: the cover of the estimate they print, the run over its
// levels page after page, the data items of their detail band and the line picture.
class TFrmQrEstimate : public TFrmQr0, protected ReportPages {
    Q_OBJECT
public:
    explicit TFrmQrEstimate(const ReportEstimate &estimate, QObject *parent = nullptr);
    ~TFrmQrEstimate() override;

    const ReportEstimate &Estimate() const { return estimate_; }

    // Runs the report: every level in use from the first, each beginning on a page of its
    // own (after the cover page when the layout has one); a page is the header, a row for
    // each line of the level (blank rows fill the level's last page), the footer and the
    // page grids. Leaves Tag 0 (done), 1 (cancelled) or 4 (print asked for from the
    // preview).
    void Execute();

    // ---- What each kind of report draws -------------------------------------------------
    // Finds the next level to print from the level table's current one and ranges the
    // lines to it; false after the last.
    virtual bool StartLevel() = 0;
    void DrawPageHeader(int y) override = 0;
    // Fills and draws the row of the current line (or a blank row after the level's last).
    virtual void DrawDetailRow(int y) = 0;
    void DrawPageFooter(int y) override = 0;

protected:
    // Anything the kind reads once before the first page.
    virtual void PrepareRun() { }
    // The page loop's steps: the levels, each from a page of its own, and the lines of the
    // level row after row (the brought-forward row shows no line).
    Next NextPage() override;
    void DrawRow(int y) override;
    void PageDone() override;
    // The first steps of StartLevel: moves the level table on to the next level with a
    // line 1 (the top level even without one when topLevelAlways), sets the page kind (the
    // level's layout, 2 when it names none; topPageKind for the top level) with its row
    // pitch and the level's name, and ranges the lines to the level. False after the last
    // level.
    bool EnterLevel(bool topLevelAlways, int topPageKind);

    int EstimatePrintTitle() const override;
    void FillEstimateHeaderItems(int band) override;
    bool LineValueNegative(int which) const override;

    // The data module's tables as the print dialog prepared them.
    Table &levels() const;
    Table &lines() const;
    // Opens a second cursor on the lines by MeiIX2 (estimate, code) once per run.
    Table &linesByCode();
    // The cover's tax handling and print title, read when the run starts.
    void readCover();
    // Item 035 of bands 1 to 3: the name of the line that stands for the level.
    void FillLevelName(int level);
    // Item 002 of bands 1 to 3: the page number by the layout's numbering.
    void FillPageNumbers();
    // The column captions of bands 1 and 4 from the print header the header table stands
    // on: the first `count` of the caption items (133 … 140, 294, 308, then those of the
    // further columns).
    void FillColumnCaptions(int count);
    // Bands 1 and 4 of the page's header at y, clipped to the header (band 1's grid
    // backgrounds first when fillGrids), and the backgrounds of the grids of band 2.
    void DrawHeaderBands(int y, bool fillGrids);
    // Resets the data items of band 2 to a blank and empties the line pictures.
    void ClearDetailItems();
    // The line's picture (JPEG) fitted into the frame of its label, for design kind d2.
    void ShowLinePicture(int d2);
    // Item 026 and the name parts 150 and 323 of the current line, with the grouping of
    // equal names; d2 is the band-2 design kind.
    void FillItemName(int d2, bool groupNames);
    // Clip rectangle from a layout x (0.1 mm) and a page y down `height` (0.1 mm); to the
    // page's bottom when height < 0.
    print::Rect clipRect(double left, int y, int height) const;
    // The amount of the current line the estimate prints: fSouKin in tax mode 3, else fKin.
    qint64 LineAmount() const;

    int TaxMode = 1;
    int PrintTitle = 0;
    bool RowIsLine = false; // the row being filled shows a line of the estimate
    // The row just drawn was the brought-forward row, which shows no line.
    bool RowWasBroughtForward = false;
    int LevelNo = 0; // the level being printed

private:
    void collectDetailComponents();

    ReportEstimate estimate_;
    std::unique_ptr<Table> byCode_;
    std::vector<TZMQRLabel *> detailLabels_;
    std::vector<TQRImage *> detailPictures_;
    bool detailCollected_ = false;
    int lineNo_ = 0; // the row of the level being filled, from 1
    int lineCount_ = 0;
    bool inLevel_ = false; // the pages of a level are being drawn
};

// The estimate report (見積書): every level in use, in print order, its lines in line
// order, page after page, with carried-forward and brought-forward amounts, level totals
// and the print header of each level.
class TFrmQr1 : public TFrmQrEstimate {
    Q_OBJECT
public:
    explicit TFrmQr1(const ReportEstimate &estimate, QObject *parent = nullptr);

    bool StartLevel() override;
    void DrawPageHeader(int y) override;
    void DrawDetailRow(int y) override;
    // Fills the detail items of the row; returns whether the row was the brought-forward
    // row (which shows no line).
    bool FillDetailItems();
    void DrawPageFooter(int y) override;
    void FillFooterItems();
    void LocatePrintHeader();
};
