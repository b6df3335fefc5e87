#pragma once

#include "exchange/ui/ZMExpZai.h"

// "発注書ﾃｷｽﾄ出力": the purchase order of the supplier the summary is limited to, as TAB text,
// CSV or a web page, with cover items of the estimate and the own company. The estimate export
// dialog with the order's items, three kinds and its choices file ExpHat30.dat in the program
// folder; the lists start empty.
class TFrmExp2 : public TFrmExp {
    Q_OBJECT
public:
    TFrmExp2(const SummaryExportTarget &target, ui::FileDialog &saveDialog,
             QWidget *parent = nullptr);

    void FormCreate() override;
    bool KindOffered(int kind) const override;
    void BtnOkClick() override;
    // Sends the order through the mail program: its text in the body, or the file written by
    // 出力 attached.
    void BtnMailClick() override;
    void LoadOrSaveChoices(bool read) override;

    OrderExportRequest OrderRequest() const;
    void WriteTextFile(const QString &fileName);
    void WriteWebPage(const QString &fileName);

private:
    SummaryExportTarget summary_;
};
