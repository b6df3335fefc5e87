#pragma once

#include "spreadsheet/SheetOptions.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TFrExpExl;
}
namespace ui {
class FileDialog;
}

// What the estimate window hands the spreadsheet output.
struct SheetOutputTarget {
    QString key; // the cover's fMisNo
    QString caption; // the window's caption, proposed as the file name
    QString date; // the submission date as the window's entries show it
    std::function<void()> refreshLevels; // shows the level flags the output changed
};

// The spreadsheet output "エクセルファイル出力": the sheet layout and options, kept in
// Z7expexl.dat; OK asks for the file and writes the estimate's workbook.
class TFrExpExl : public QDialog {
    Q_OBJECT
public:
    TFrExpExl(const SheetOutputTarget &target, ui::FileDialog &saveDialog,
              QWidget *parent = nullptr);
    ~TFrExpExl() override;

    // HinUBFlg of the settings: an item name's first "_" prints as a blank.
    bool HinUBFlg = true;

    SheetOptions Options() const;
    void SetOptions(const SheetOptions &options);
    int SheetLayout() const;

    void FormCreate();
    void LoadOptions();
    void SaveOptions();
    void Export();

private slots:
    void BtOkClick();
    void CbHyodaiChange();

private:
    std::unique_ptr<Ui::TFrExpExl> ui;
    SheetOutputTarget target_;
    ui::FileDialog &saveDialog_;
};
