#pragma once

#include "files/ColumnLayoutFile.h"

#include <QDialog>

#include <array>

namespace Ui {
class TFrmMIni;
}
class QListWidgetItem;
class TFrmDbm;

// The column dialog "明細項目の初期設定": edits the default layout of a kind (opened from
// the settings dialog) or the layout the current estimate window shows (view mode). The
// source list holds the catalogue's captions; the display list the layout's, in order,
// each with its width.
class TFrmMIni : public QDialog {
    Q_OBJECT
public:
    explicit TFrmMIni(TFrmDbm &dbm, QWidget *parent = nullptr);
    ~TFrmMIni() override;

    // The user pattern's name (kinds 11 to 15): set by the opener, changed by the dialog.
    QString PatternName;
    // The bytes the settings record keeps of a pattern name (fMeiPat1 … fMeiPat5).
    static constexpr int PatternNameBytes = 32;

    // Default-edit mode for the kind's default file.
    void ShowDefaultColumns(int kind);
    // View mode for the layout of the current estimate window.
    void ShowCurrentColumns(int kind);

    // The kind's default file into the display list; false when there is none.
    bool ReadColumnFile();
    void WriteColumnFile(const QString &path) const;
    // Every width back to the catalogue's.
    void SetDefaultWidths();
    // The display list as layout columns.
    QList<LayoutColumn> DisplayedColumns() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void BtnOkClick();
    void BtnViewOkClick();
    void BtnResClick();
    void BtMeiPatClick();
    void BtnInClick();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void LSrc1Click();
    void LDis1Click();
    void eHabaExit();

private:
    QString defaultFilePath() const;
    // The caption's suffix for a user pattern: " [見積書 " + the pattern's name + "]".
    QString patternSuffix() const;
    bool displayed(const QString &caption) const;
    void appendCaption(const QString &caption);
    void repaintSource();
    // Takes the selected items out, keeping their order, and puts them back before the
    // item at row `before` of the list as it was (the end when past the last).
    void moveSelection(int before);
    bool dragOver(QEvent *event);
    bool drop(QEvent *event);
    void setMark(int row);

    Ui::TFrmMIni *ui;
    TFrmDbm &dbm_; // its work folder keeps the default layouts
    std::array<int, 66> widths_ {};
    int kind_ = LayoutKind::Estimate;
    bool viewMode_ = false;
    int mark_ = -1;
};
