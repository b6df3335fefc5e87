#pragma once

#include "platform/db/DataSource.h"
#include <QAbstractScrollArea>
#include <QPointer>

#include <memory>
#include <vector>

// One text of a control grid's panels: the field shown at the same place of every panel.
class DBCtrlGridText {
public:
    explicit DBCtrlGridText(const QString &name) : name_(name) { }

    QString Name() const { return name_; }
    QString DataField() const { return field_; }
    void SetDataField(const QString &name) { field_ = name; }
    QRect Geometry() const { return geometry_; } // inside the panel
    void SetGeometry(const QRect &geometry) { geometry_ = geometry; }
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }

private:
    QString name_;
    QString field_;
    QRect geometry_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// The control grid: ColCount × RowCount panels, one per record, each showing the texts of the
// record it stands for; the panel of the current record draws its texts in the selected text
// colour. Horizontal panels run down a column and then on to the next column and scroll by
// columns; vertical ones run across a row and scroll by rows. A click makes a panel's record
// current; the arrow keys, Page Up and Down, Home and End move through the records and a turn
// of the wheel moves one record per notch. Other keys are left to the window.
class DBCtrlGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum Orientation { Vertical, Horizontal };

    explicit DBCtrlGrid(QWidget *parent = nullptr);
    ~DBCtrlGrid() override;

    ::DataSource *DataSource() const { return source_; }
    void SetDataSource(::DataSource *source);
    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    void SetRowCount(int count);
    Orientation GetOrientation() const { return orientation_; }
    void SetOrientation(Orientation orientation);
    QColor Color() const { return color_; } // the panels' background
    void SetColor(const QColor &color);
    QColor TextColor() const { return textColor_; }
    void SetTextColor(const QColor &color);
    QColor SelectedTextColor() const { return selectedTextColor_; }
    void SetSelectedTextColor(const QColor &color);

    DBCtrlGridText &AddText(const QString &name);
    DBCtrlGridText *Text(const QString &name) const; // null when there is none of the name
    QSize PanelSize() const;

signals:
    void dblClick();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    ::DataSet *dataSet() const;
    int perLine() const; // records on one scrolled line
    int lines() const; // lines on the screen
    QRect panelRect(int slot) const;
    int recordAt(const QPoint &pos) const; // 0-based record index, -1 when none
    void moveTo(int index);
    void moveBy(int distance);
    void follow();
    void updateScrollBar();
    QScrollBar *lineBar() const;

    QPointer<::DataSource> source_;
    QList<QMetaObject::Connection> connections_;
    std::vector<std::unique_ptr<DBCtrlGridText>> texts_;
    int colCount_ = 1;
    int rowCount_ = 3;
    Orientation orientation_ = Vertical;
    QColor color_;
    QColor textColor_ = Qt::black;
    QColor selectedTextColor_ = Qt::black;
    int firstLine_ = 0;
    int wheelRemainder_ = 0;
};
