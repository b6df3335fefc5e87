#pragma once

#include <QList>
#include <QWidget>

class QToolBar;

// A band bar: each band holds one tool bar behind a grip and has a width; bands stand left
// to right in rows, a band that begins a new row starts the next one, and the last band of
// a row reaches to the right edge. The bar is as high as its rows. Dragging a grip along
// its row moves the band's left edge (the band before it takes the width); dropping it on
// another row, or above or below the rows, moves the band there.
class TCoolBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int GripWidth = 13; // a tool bar is its band's width less this
    static constexpr int MinBandWidth = 9; // a collapsed band

    explicit TCoolBar(QWidget *parent = nullptr);

    void AddBand(QToolBar *bar, bool newRow);
    int BandCount() const { return int(bands_.size()); }
    QToolBar *BandControl(int band) const { return bands_[band].bar; }
    // A tool bar held by another band changes places with this band's.
    void SetBandControl(int band, QToolBar *bar);
    int BandOf(const QToolBar *bar) const; // -1 when no band holds it
    int BandWidth(int band) const { return bands_[band].width; }
    void SetBandWidth(int band, int width);
    bool BandBreak(int band) const { return bands_[band].newRow; }
    void SetBandBreak(int band, bool newRow);
    bool BandVisible(int band) const { return bands_[band].visible; }
    void SetBandVisible(int band, bool visible);
    // The band's left edge and its row's top as laid out now.
    QPoint BandPos(int band) const { return bands_[band].pos; }

    // Tool tips of the tool buttons.
    bool ShowHint() const { return showHint_; }
    void SetShowHint(bool show) { showHint_ = show; }

    // Lays the bands out again (after a tool bar changed its size).
    void Relayout();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Band {
        QToolBar *bar = nullptr;
        int width = 0;
        bool newRow = false;
        bool visible = true;
        QPoint pos; // laid out: left edge and row top
        int shownWidth = 0; // laid out: the last band of a row reaches the right edge
        int rowHeight = 0;
        int row = -1;
    };
    struct Row {
        int top = 0;
        int height = 0;
        QList<int> bands; // visible bands of the row, in order
    };

    QList<Row> rows() const;
    int bandAtGrip(const QPoint &pos) const;
    void moveBand(int band, const QPoint &drop);
    void watchButtons(QToolBar *bar);

    QList<Band> bands_;
    bool showHint_ = true;
    int dragBand_ = -1;
    int dragOffset_ = 0;
    int height_ = 0;
};
