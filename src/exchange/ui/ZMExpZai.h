#pragma once

#include "exchange/SummaryExport.h"
#include "exchange/ui/ZMExp.h"

// What the estimate window hands the summary exports besides what the estimate export takes:
// the summary grid as it stands and the level its lines page shows.
struct SummaryExportTarget {
    ExportTarget estimate;
    std::function<SummaryGrid()> grid;
    QString levelNumber; // LKouNo
    QString levelName; // LKouName
};

// "材料集計表ﾃｷｽﾄ出力": the material summary with chosen cover items as TAB text, CSV, a web
// page or a workbook. The estimate export dialog with the summary's items and its own choices
// file (ExpZai50.dat); it stays open after a file is written.
class TFrmExp3 : public TFrmExp {
    Q_OBJECT
public:
    TFrmExp3(const SummaryExportTarget &target, ui::FileDialog &saveDialog,
             QWidget *parent = nullptr);

    void FormCreate() override;
    void BtnOkClick() override;
    // Sends the summary: its text in the body, or the file just written attached.
    void BtnMailClick() override;

    SummaryExportRequest SummaryRequest() const;
    // Asks for the file and writes the chosen kind; false when the file dialog was cancelled.
    bool WriteExport();

private:
    SummaryExportTarget summary_;
};
