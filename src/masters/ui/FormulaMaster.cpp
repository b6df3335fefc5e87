/*
 * Adds formula checking and a legend of formula symbols to the code-table dialog. Input is
 * filtered twice: the key handler refuses single characters while typing, and the field's
 * OnSetText checks the whole text with CheckFormula before storing it in capitals. The two steps
 * use separate letter sets, typed_ and checked_. The legend is a read-only grid beside the data
 * grid, and its rows are fitted to the height whenever the dialog is resized or shown.
 */
#include "masters/ui/FormulaMaster.h"

#include "core/controls/ZMGrid.h"
#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/StringGrid.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLayout>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

bool isDigit(QChar ch)
{
    return ch >= u'0' && ch <= u'9';
}

// Any letter a formula of either master may hold (A to V): the neighbour rules speak of these.
bool isFormulaLetter(QChar ch)
{
    return ch >= u'A' && ch <= u'V';
}

bool isOneOf(QChar ch, QStringView set)
{
    return set.contains(ch);
}

// Whether d may follow c in a formula.
bool pairAllowed(QChar c, QChar d)
{
    // After an opening bracket a minus sign is allowed, so (-A) passes, although a formula may not
    // begin with a minus itself.
    if (c == u'(')
        return !isOneOf(d, u")*+./");
    if (c == u')')
        return !(d == u'(' || d == u'.' || isDigit(d) || isFormulaLetter(d));
    // A sign or a decimal point may follow * or /, so A*-B and A*.5 pass.
    if (c == u'*' || c == u'/')
        return !isOneOf(d, u")*/");
    // Stricter than after * or /: a second sign or a bare decimal point is refused, so A+.5 has to
    // be written A+0.5.
    if (c == u'+' || c == u'-')
        return !isOneOf(d, u")*+-./");
    if (c == u'.')
        return isDigit(d);
    // A product needs its sign: 2A and 2(A+B) are refused, 2*A passes.
    if (isDigit(c))
        return !(d == u'(' || isFormulaLetter(d));
    if (isFormulaLetter(c))
        return !(d == u'(' || d == u'.' || isDigit(d) || isFormulaLetter(d));
    // Reached for characters outside all the groups above. CheckFormula has by then refused those
    // that are not in its letter set.
    return true;
}

} // namespace

// Returns true when the formula is wrong and false when it is acceptable; an empty text is
// acceptable. The text is capitalised first, so the letter set has to hold capitals.
bool CheckFormula(QStringView text, FormulaLetters letters)
{
    const QString s = text.toString().toUpper();
    if (s.isEmpty())
        return false;
    int depth = 0;
    for (QChar ch : s) {
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        else if (!(isOneOf(ch, u"*+-./") || isDigit(ch) || letters.contains(ch)))
            return true;
    }
    if (depth != 0)
        return true;
    if (isOneOf(s.front(), u")*+-./"))
        return true;
    // Looks at neighbours only, each pair once; a text of one character has no pair and skips the
    // loop.
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        if (!pairAllowed(s[i], s[i + 1]))
            return true;
    }
    // A division by a literal zero: only a digit 1 to 9 somewhere after the first "/0"
    // lets the text pass.
    if (const qsizetype at = s.indexOf(u"/0"); at >= 0) {
        // A/0.5 passes because of the 5, while A/0, A/0.0 and A/0+B are refused.
        for (qsizetype i = at + 1; i < s.size(); ++i) {
            if (s[i] >= u'1' && s[i] <= u'9')
                return false;
        }
        return true;
    }
    return false;
}

// The base constructor runs first and sets up the form and the table; only then can the legend be
// placed in the grid area. legendRows includes the heading row.
TFrmFormulaMaster::TFrmFormulaMaster(const CodeTableSpec &spec, FormulaLetters typed,
                                     FormulaLetters checked, const Legend &legend, int legendRows,
                                     QWidget *parent)
    : TFrmCodeTable(spec, parent), typed_(typed), checked_(checked), legendRows_(legendRows),
      legendPanel_(new QWidget(this)), legend_(new StringGrid(legendRows, 2, legendPanel_))
{
    legendPanel_->setObjectName(QStringLiteral("LegendPanel"));
    auto *panelLayout = new QVBoxLayout(legendPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(legend_);
    gridArea()->addWidget(legendPanel_);

    legend_->setObjectName(QStringLiteral("StrGrd1"));
    legend_->setFixedWidth(180);
    legend_->horizontalHeader()->hide();
    legend_->verticalHeader()->hide();
    legend_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    legend_->setSelectionMode(QAbstractItemView::NoSelection);
    legend_->setFocusPolicy(Qt::NoFocus); // the focus stays with the data grid
    legend_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    legend_->setColumnWidth(0, 20);
    // Column 0 holds the symbol, white on navy; column 1 its meaning, white on green, except in
    // the heading row, which keeps the default colours there. The grid takes ownership of each
    // item.
    const auto cell = [this](int row, int column, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        if (column == 0) {
            item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            item->setBackground(QColor(0, 0, 128));
            item->setForeground(Qt::white);
        } else if (row > 0) {
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            item->setBackground(QColor(0, 128, 0));
            item->setForeground(Qt::white);
        }
        legend_->setItem(row, column, item);
    };
    cell(0, 0, QString());
    cell(0, 1, QStringLiteral("計算式記号"));
    for (int row = 1; row < legendRows; ++row) {
        // Row 1 shows the first legend entry. Rows beyond the list are left blank but still
        // coloured: with 5 rows and 3 entries, row 4 is empty.
        const auto entry = row - 1 < legend.size() ? legend[row - 1] : QPair<QString, QString>();
        cell(row, 0, entry.first);
        cell(row, 1, entry.second);
    }

    Grid()->OnKeyDown = [this](int &key, Qt::KeyboardModifiers modifiers) {
        const Field *field = Grid()->SelectedField();
        if (!field || (field->FieldName() != u"fSiki1" && field->FieldName() != u"fSiki2"))
            return;
        // Qt numbers its non-character keys from 0x01000000. Shortcuts with Ctrl, Alt or Meta pass
        // as well, so pasted text is not filtered here and is first checked when the field is set.
        if (key >= 0x01000000 || key == 0
            || (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return; // not a character: Backspace, Tab, Enter, Escape and moves pass
        if (!FormulaCharAllowed(QChar(key))) {
            ui::beep(ui::Beep::Default);
            // A key set to 0 tells the grid that the key has been dealt with, so the character is
            // not entered.
            key = 0;
        }
    };
}

bool TFrmFormulaMaster::FormulaCharAllowed(QChar ch) const
{
    if (ch == u'\b' || ch == u'\t' || ch == u'\r' || ch == u'\x1b')
        return true;
    const QChar upper = ch.toUpper();
    // Small letters are accepted when their capital is in the set, since the text is capitalised
    // before it is stored.
    return isOneOf(ch, u"()*+-./") || isDigit(ch) || typed_.contains(upper);
}

// The field must already exist in Tbl, as this looks it up by name. Each formula field needs its
// own call, otherwise only the key filter applies to it.
void TFrmFormulaMaster::bindFormulaField(const QString &name)
{
    Field &field = Tbl.FieldByName(name);
    field.OnSetText = [this](Field &f, const QString &text) {
        // An emptied cell becomes null, not an empty string, and skips the check.
        if (text.isEmpty()) {
            f.Clear();
            return;
        }
        const QString upper = text.toUpper();
        if (CheckFormula(upper, checked_)) {
            ui::alert(ui::Beep::Information,
                      QStringLiteral("\r\n") + f.DisplayLabel() + QStringLiteral("入力の誤り"),
                      ui::BoxKind::Error);
            // The box has already told the user what is wrong, so the abort is a silent one. It
            // must leave the function, or the refused text would be stored by the line below.
            abortSilently();
        }
        f.SetAsString(upper);
    };
}

void TFrmFormulaMaster::fitLegend()
{
    const int height = legend_->viewport()->height();
    // One pixel less than the rounded share keeps the rows from overrunning the height: 300 pixels
    // over 14 rows give 21 and then 20, 280 in total. qMax keeps the height at 1 or more in a very
    // low window.
    const int rowHeight = qMax(1, int(std::lround(double(height) / legendRows_)) - 1);
    for (int row = 0; row < legendRows_; ++row)
        legend_->setRowHeight(row, rowHeight);
    // Column 1 takes what the 20 pixels of column 0 leave.
    legend_->setColumnWidth(1, qMax(0, legend_->viewport()->width() - 20));
}

void TFrmFormulaMaster::resizeEvent(QResizeEvent *event)
{
    TFrmCodeTable::resizeEvent(event);
    fitLegend();
}

void TFrmFormulaMaster::showEvent(QShowEvent *event)
{
    TFrmCodeTable::showEvent(event);
    // Fitted again on showing, since an earlier resize may have come before the layout gave the
    // legend its final size.
    fitLegend();
}
