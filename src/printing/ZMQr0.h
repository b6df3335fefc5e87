#pragma once

#include "platform/print/Canvas.h"
#include "platform/print/Printer.h"
#include "platform/sys/IoError.h"
#include "printing/QRComponents.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace print {
class EmfCanvas;
}
class TZMQRLabel;
class TQRLineGrid;
class TZMMeisaiGridEx;

// A layout file that cannot be read or holds what no layout holds: the message names the
// file and is what the error box shows.
using LayoutError = IoError;

// What the print dialogs read of a layout file's first record.
struct LayoutHeader {
    bool oldFormat = false;
    QChar reportKind; // as stored; NUL in some old files
    int paperCode = -1;
    double customWidth = 0; // millimetres
    double customLength = 0;
    int version = 0; // old format only
};
// Whether an old layout gives a data item thousands separators or the yen mark by default.
bool IsCommaItemCode(int code);
bool IsYenItemCode(int code);

// True for the four extensions of the current format (225-byte records).
bool IsCurrentLayoutFile(const QString &path);
// Throws LayoutError when the file cannot be read.
LayoutHeader PeekLayoutHeader(const QString &path);

// What a report hands the page loop (TFrmQr0::RunPages): what each page prints and how its
// parts are drawn.
class ReportPages {
public:
    enum class Next {
        None, // the report is done
        Rows, // a page of rows
        Cover, // a cover page: the header and the page grids
    };
    virtual ~ReportPages() = default;
    // Before each page: moves on to what the page prints and sets the page kind.
    virtual Next NextPage() = 0;
    virtual void DrawPageHeader(int y) = 0;
    // Row RowInPage of the page at y: the report's next row, or a blank row once the rows
    // of the page's part are done.
    virtual void DrawRow(int y) = 0;
    virtual void DrawPageFooter(int y) = 0;
    // After a page of rows, its grids drawn and the page counters moved on.
    virtual void PageDone() { }
};

// The base form of every report that prints through a layout file. It is never shown: the
// loader creates the layout's components in its containers, and the form's own code draws
// them page by page onto the printer or into the preview page file.
class TFrmQr0 : public QObject {
    Q_OBJECT
public:
    explicit TFrmQr0(QObject *parent = nullptr);
    ~TFrmQr0() override;

    // ---- Options, set before the layout is loaded -----------------------------------
    bool PreviewMode = false;
    bool FitPrinterPaper = false;
    bool ImageOutput = false;
    QString ImageFileName;
    bool PrintSubmitDate = false;
    bool GroupItemNames = false;
    int NegativeColorMode = 0; // units: 0 off, 1 whole line, 2 numbers; tens 1: shrink
    QColor NegativeColor = Qt::red;
    bool UnderscoreAsBlank = true;

    // ---- Layout settings -------------------------------------------------------------
    int ReportKind = 1;
    int PageNoFrom = 0, PageNoStart = 0, PageNoStyle = 0;
    int UnitPriceBlank = 0, TrimDecimals = 0;
    int BlankZeroQuantity = 0, BlankZeroPrice = 0, BlankZeroAmount = 0;
    bool SplitDecimals = false;
    QString CarryForwardText, LevelTotalText, BroughtForwardText, TitleText, RepeatMark;
    int TitleSource = 1;
    int TotalAtLevelEnd = 0;
    QString DateFormat, YearFormat;
    QString CompanyName[3];

    // Per page kind 1 … 7 (index 0 unused), 0.1 mm.
    std::array<int, 8> Band1Height {}, Band4Height {}, RowHeight {}, Band3Height {};
    std::array<int, 8> RowsPerPage {};
    // By band digit 1 … 4 (index 0 unused), then page kind.
    bool OwnDesign[5][8] {};
    int DesignKind[5][8] {};
    bool CoverPagePending = false;
    // A cover page draws the page detail grids besides the ruled grids.
    bool CoverDetailGrids = true;
    bool PageTwoBand1 = false, PageTwoBand4 = false, PageTwoBand2 = false, PageTwoBand3 = false;
    bool PageTwoDesign = false;

    // The report component's page (QR0): paper, orientation, margins in 0.1 mm, range.
    struct PageSettings {
        QPageSize Paper; // invalid: the printer's own paper
        bool Landscape = false;
        double LeftMargin = 0, TopMargin = 0, RightMargin = 0, BottomMargin = 0;
        int FirstPage = 0, LastPage = 0;
    } Page;
    double QRBand1Height = 0; // container heights, 0.1 mm
    double QRBand2Height = 0;

    // The printer this run uses: a copy of the program's current printer.
    print::PrinterSetup Printer;
    // Resolution of the layouts' screen measures (character spacing, column lines).
    int ScreenDpi = 96;

    // ---- Run and page state ---------------------------------------------------------
    int Tag = 0; // ReportTag: 0 running, 1 cancelled, 4 print asked for from the preview
    int PageKind = 1;
    int PageCounter = 0;
    int PageNo = 0;
    int RowPitch = 0;
    int RowInPage = 0;
    // Fixed point (value × 10000).
    qint64 PageAmount = 0, PageListAmount = 0, LevelAmount = 0, LevelListAmount = 0;
    bool BroughtForwardPending = false, PrintHeaderFound = false;
    QString PreviousItemName;
    print::Canvas *OutCanvas = nullptr;
    int DpiX = 0, DpiY = 0;
    int PageWidth = 0, PageHeight = 0;
    int PhysOffsetX = 0, PhysOffsetY = 0;
    QStringList PageList;
    int FittedFontSize = 0; // the size last fitted on the printer canvas

    // ---- Loading ----------------------------------------------------------------------
    void LoadLayout(const QString &fileName, int designDpi);
    void LoadOldLayout(const QString &fileName, int designDpi);
    // LoadLayout or LoadOldLayout by the file's extension.
    void LoadLayoutFile(const QString &fileName, int designDpi);

    // ---- Components ---------------------------------------------------------------------
    TQRPrintable *FindComponent(const QString &name) const;
    template<class T>
    T *Find(const QString &name) const
    {
        return dynamic_cast<T *>(FindComponent(name));
    }
    // Every run-time component in drawing order (later ones on top).
    const std::vector<TQRPrintable *> &Components() const { return order_; }
    // What the loader found doubtful in the layout (rows running past the paper,
    // components beyond its edge or in no band); none for a sound layout.
    QStringList Warnings;

    // ---- Page drawing -----------------------------------------------------------------
    int EffectivePageKind() const;
    bool OutsidePrintRange() const;
    // Printing (not previewing) has passed the last page of the print range.
    bool PastLastPage() const;
    // The page break before a page after the first: pages before the print range are laid
    // out without reaching the printer.
    void StartPage();
    void DrawBand(QRContainer band, int bandDigit, int y, int designKind);
    void DrawDetailBand(QRContainer band, int bandDigit, int y, int designKind);
    void DrawPageDetailGrids();
    void DrawPageLineGrids();
    void FillGridBackgrounds(int bandDigit, int designKind, int y);
    // Where band 4 (the column captions) stands on the page whose band 1 is at y: a later
    // page that takes the captions of another page kind's design has them below its own band 1.
    int CaptionBandTop(int y) const;
    // Band 3 (the totals) of the page's design at y, clipped to clip; while the run goes on the
    // brush is emptied first.
    void DrawTotalsBand(int y, const print::Rect &clip);
    void NewPage();

    // The surface fonts are fitted on: the printer's resolution, also while previewing.
    print::Canvas &PrinterCanvas();

    // ---- Run shape shared by the layout reports ----------------------------------------
    // Checks that the detail rows of every page kind can be printed; shows the message and
    // returns false when they cannot (no rows, or rows below the paper's edge).
    bool CheckDetailRows();
    // Opens the printer or the preview page file and starts page 1; false (after its
    // message) when the printer cannot be opened.
    bool BeginRun(const QString &title);
    // Ends the run: stores the last preview page and shows the preview or copies the page
    // file to the image file; ends the printer document. After a cancel only releases.
    void EndRun();
    // Cancel from the progress window: stops the drawing and aborts a printer job.
    void Cancel();
    // Lets the progress window take its input (Enter, Space, Cancel) while pages are drawn.
    void Poll();
    // The page loop of every layout report: page after page while the report has pages,
    // through the print range: from the second page a new page, the header at the top
    // margin, the rows of the page's effective kind from the top of its detail area, each
    // a row of that kind's design high, the footer right below the last row, then the page
    // grids; a cover page is its header and the page grids. Returns false when nothing
    // could be run (after its message).
    bool RunPages(ReportPages &pages);
    // A report of plain rows through the page loop, for `rowCount` detail rows: header (band
    // 1 and 4), rows (band 2) filled by `fillRow` (row index, or -1 for the blank rows
    // that fill the last page), footer (band 3) and the page grids. Returns false when
    // nothing could be run.
    bool RunRows(int rowCount, const std::function<void(int row)> &fillRow);

    // Where preview runs write their pages: the program folder's "prv.dat".
    static QString PreviewFilePath();
    // Shows the preview of a finished run and returns whether print was asked for. Tests
    // replace it; the default opens the preview window modally.
    using PreviewShower = std::function<bool(const QStringList &pageOffsets, const TFrmQr0 &)>;
    static PreviewShower setPreviewShower(PreviewShower shower);
    // The surface print runs draw on instead of the printer; tests install one (a page
    // break shows as the white fill of the whole page). Returns the one it replaces.
    using PrintSurface = std::function<print::Canvas *()>;
    static PrintSurface setPrintSurface(PrintSurface surface);

protected:
    // The print title of the active estimate window (1 見積書, 2 請求書, 3 その他), 0 when
    // none is open; the reports on an estimate answer it.
    virtual int EstimatePrintTitle() const { return 0; }
    // Fills the estimate-header items of a band after loading; the reports fill them.
    virtual void FillEstimateHeaderItems(int /*band*/) { }
    // Whether the current detail line's quantity, unit price or amount is below zero
    // (which: 0, 1, 2), for the negative colour.
    virtual bool LineValueNegative(int /*which*/) const { return false; }

private:
    friend class LayoutReader;
    template<class T>
    T *add(std::unique_ptr<T> component);
    void addSorted(const TQRPrintable *c, int band, int zOrder);
    void finishLoad(bool oldFormat);
    void checkLayout();
    void applyPaper(int code, double customWidth, double customLength);
    void decimalSplit(TZMQRLabel &label, int code);
    TZMQRLabel &addCompanion(const TZMQRLabel &label, QChar letter, bool copyOptions);
    double gridShift(int band, int pageKindDigit, int k, bool forDetail) const;
    void drawBand(QRContainer band, int bandDigit, int y, int designKind, bool detail);
    void drawPageGrids(QRKind kind);
    void writePreviewPage();

    std::vector<std::unique_ptr<TQRPrintable>> owned_;
    std::vector<TQRPrintable *> order_;
    QHash<QString, TQRPrintable *> byName_;
    QStringList sortList_;
    int sequence_ = 0;
    double pageAreaBottom_[3] {}; // old layouts: page kinds 1 and 2

    std::unique_ptr<print::PrintJob> job_;
    std::unique_ptr<print::Canvas> measure_;
    std::unique_ptr<print::EmfCanvas> metafile_;
    std::unique_ptr<QFile> previewStream_;
    bool running_ = false;
    QElapsedTimer polled_; // since the progress window last took its input
};
