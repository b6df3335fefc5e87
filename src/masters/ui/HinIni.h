#pragma once

#include <QDialog>
#include <QStringList>

#include <array>

namespace Ui {
class TFrmHIni;
}
class ChosenListMover;
class DBGrid;

// The item grid's column settings "表示中の品名項目設定": which of the 23 item columns the item
// master window's grid shows, in which order and how wide. On OK the grid shows the chosen
// columns followed by all its others, hidden; no column is ever lost.
class TFrmHIni : public QDialog {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 23;

    // The grid whose columns it edits: the item master window's item grid unless given.
    explicit TFrmHIni(QWidget *parent = nullptr, DBGrid *itemGrid = nullptr);
    ~TFrmHIni() override;

    // The 23 captions of the source list, in their fixed order.
    static const QStringList &SourceCaptions();
    static const std::array<int, ColumnCount> &DefaultWidths();

    void LoadShownColumns();
    QStringList ShownCaptions() const; // LDis1
    int Width(int sourceIndex) const { return widths_[size_t(sourceIndex)]; }

private slots:
    void LSrc1Click();
    void LDis1Click();
    void BtnInClick();
    void BtnOutClick();
    void BtnUpClick();
    void BtnDownClick();
    void BtnResClick();
    void BtnViewOkClick();
    void eHabaExit();

private:
    void repaintSource();
    bool shown(const QString &caption) const;
    static QString withoutBlanks(QString title);

    Ui::TFrmHIni *ui;
    DBGrid *grid_;
    DBGrid *DBGrid20;
    QStringList fieldNames_;
    std::array<int, ColumnCount> widths_ {};
    ChosenListMover *mover_;
};
