#pragma once

#include <QDialog>
#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace Ui {
class TFrHinFnd;
}
class TFrmMis;

// The walk of 品名検索 over an estimate's lines, in the shown level or through the whole
// estimate in the order of the level tree.
class LineSearch {
public:
    struct Line {
        int row = 0;
        int code = 0; // 1 … 999: the level row of that level
        QString name;
    };
    struct Place {
        int level = 0;
        int row = 0;
        friend bool operator==(const Place &, const Place &) = default;
    };

    // The estimate as read: each level's lines in row order, and the parents of the levels
    // in use.
    std::map<int, std::vector<Line>> lines;
    std::map<int, int> parents;

    QString text;
    bool matchCase = false;
    int scopeRoot = 0; // the shown level, or 0 for the whole estimate
    bool wholeEstimate = false;

    // Whether the name contains the text: whole characters, letter case ignored unless
    // matchCase; an empty text matches nothing.
    bool matches(const QString &name) const;

    // The next match from the line (level, row): afterFind starts after it (a level row of
    // the whole-estimate scope: inside its level), else the line itself is tested first.
    std::optional<Place> next(Place from, bool afterFind) const;
    std::optional<Place> previous(Place from, bool afterFind) const;

    // Reads the estimate's lines and levels in use from the work tables.
    void read(const QString &key);

private:
    std::optional<Place> forwardIn(int level, std::size_t index, bool skipName, int depth) const;
    std::optional<Place> backwardIn(int level, int index, bool skipDescent, int depth) const;
    // Where a level's row stands in its parent, for a walk that climbs out of the level;
    // empty when the level is not in use (no parent row to go on from).
    std::optional<std::pair<int, std::size_t>> rowInParent(int level) const; // parent, index
    int indexOf(int level, int row) const; // -1 when missing
};

// 品名検索: finds the next or previous line whose name holds the text and moves the window
// there; the dialog stays open.
class TFrHinFnd : public QDialog {
    Q_OBJECT
public:
    explicit TFrHinFnd(TFrmMis *window, QWidget *parent = nullptr); // FormCreate
    ~TFrHinFnd() override;

    void BtNextClick();
    void BtPrevClick();
    void Rg1Click();
    int Finds() const { return finds_; }

private:
    void search(bool forward);
    Ui::TFrHinFnd *ui;
    TFrmMis *window_;
    int scopeRoot_ = 0;
    int finds_ = 0;
};
