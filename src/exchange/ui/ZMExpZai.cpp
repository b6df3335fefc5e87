/*
 * Runs the material summary's variant of the estimate export dialog. FormCreate offers the
 * summary's items and reads the saved choices, SummaryRequest joins the choices to the current
 * grid and level, and WriteExport serves both 出力 and a mail's attachment.
 */
#include "exchange/ui/ZMExpZai.h"

#include "core/ZMTbl.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ErrorHandler.h"

TFrmExp3::TFrmExp3(const SummaryExportTarget &target, ui::FileDialog &saveDialog, QWidget *parent)
    : TFrmExp(target.estimate, saveDialog, parent, false), summary_(target)
{
    setWindowTitle(QStringLiteral("材料集計表ﾃｷｽﾄ出力"));
    FormCreate();
}

void TFrmExp3::FormCreate()
{
    ChoicesFile = AliasDir(QStringLiteral("ZMROINI7")) + QStringLiteral("ExpZai50.dat");
    // The summary's items are both the offered lists and the defaults, so the dialog starts with
    // each of them chosen until saved choices are read.
    ExportChoices defaults;
    defaults.cover = ExportChoiceList(SummaryCoverItems());
    defaults.lines = ExportChoiceList(SummaryLineItems());
    SetUpLists(SummaryLineItems(), SummaryCoverItems(), defaults);
    ui::guarded([this] { LoadOrSaveChoices(true); });
}

SummaryExportRequest TFrmExp3::SummaryRequest() const
{
    const EstimateExportRequest base = Request();
    SummaryExportRequest request;
    request.key = base.key;
    request.kind = base.kind;
    request.coverOption = base.coverOption;
    request.coverItems = base.coverItems;
    request.lineItems = base.lineItems;
    request.windowTexts = base.windowTexts;
    if (summary_.grid)
        request.grid = summary_.grid();
    request.levelNumber = summary_.levelNumber;
    request.levelName = summary_.levelName;
    return request;
}

bool TFrmExp3::WriteExport()
{
    const QString fileName = AskFileName(true);
    if (fileName.isEmpty())
        return false;
    ui::BusyCursor busy;
    WriteSummaryExport(*FrmDbm, SummaryRequest(), fileName);
    // An export that throws skips this, so only choices that led to a written file are saved.
    LoadOrSaveChoices(false);
    return true;
}

void TFrmExp3::BtnOkClick()
{
    WriteExport();
}

void TFrmExp3::BtnMailClick()
{
    // An empty name tells SendExport that the file dialog was cancelled. The second callback
    // builds its request when it is called, so it sees the choices of that moment; kind 2 gives
    // the web page, any other kind the text.
    SendExport([this] { return WriteExport() ? saveDialog_.fileName : QString(); },
               [this] {
                   const SummaryExportRequest request = SummaryRequest();
                   return request.kind == 2 ? SummaryWebPageBytes(*FrmDbm, request)
                                            : SummaryTextBytes(*FrmDbm, request);
               });
}
