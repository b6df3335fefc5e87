/*
 * A one-line number box that keeps its number as plain text in m_value, such as -1234.5, and the
 * shown form with commas, fixed decimals and marks in m_image. Keys, input method and paste are
 * checked or filtered first and then stored through Changed, which rebuilds the image and
 * repaints. The caret cannot be moved within the number: typing and deleting work at its end, and
 * the selection is the whole text or nothing. SaveUndo has to run before Changed, because it
 * stores the old m_value. The layout rectangles are relative to contentsRect().
 */
#include "core/controls/SaNumEdit.h"

#include "platform/text/Cp932.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFocusEvent>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyleHints>

namespace {

// The ASCII character a full-width digit, minus or point of CP932 stands for; 0 for the
// full-width comma (dropped); -1 for any other double-byte character.
int halfWidthOf(uchar lead, uchar trail)
{
    // The ten digits lie in a row from 0x824F: lead 0x82 with trail 0x52 makes 0x8252, three
    // further on, hence '3'.
    const int code = (lead << 8) | trail;
    if (code >= 0x824F && code <= 0x8258)
        return '0' + (code - 0x824F);
    if (code == 0x817C)
        return '-';
    if (code == 0x8144)
        return '.';
    if (code == 0x8143)
        return 0;
    return -1;
}

// A character typed or committed by the input method, with the full-width digits, minus and
// point made ASCII.
QChar typedChar(QChar ch)
{
    const QByteArray bytes = cp932::fromUnicode(QStringView(&ch, 1));
    if (bytes.size() == 2) {
        const int half = halfWidthOf(uchar(bytes[0]), uchar(bytes[1]));
        // Leaves out both 0 and -1, so a typed full-width comma stays as it is and KeyPress
        // refuses it, whereas FilterText drops it.
        if (half > 0)
            return QChar(half);
    }
    return ch;
}

// Focus passing to a menu or another program is no leaving of the box.
bool movesWithinWindow(Qt::FocusReason reason)
{
    return reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason;
}

} // namespace

TSaNumEdit::TSaNumEdit(QWidget *parent) : QFrame(parent), m_menu(new QMenu(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::IBeamCursor);
    // Without this attribute Qt sends no composed text, and full-width digits could not arrive
    // through inputMethodEvent.
    setAttribute(Qt::WA_InputMethodEnabled);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UpdateBorder();
    resize(121, 20);
    // Comes after UpdateBorder, because the height includes the frame width set there.
    AdjustHeight();

    const char16_t *captions[]
        = {u"元に戻す(&U)", u"-", u"切り取り(&T)",  u"コピー(&C)", u"貼り付け(&P)",
           u"削除(&D)",     u"-", u"すべて選択(&A)"};
    // The tag is the caption's position, separators included, so the items carry 0, 2, 3, 4, 5 and
    // 7. PopupMenuPopup and PopupMenuClick switch on these numbers and must change along with the
    // list.
    for (int tag = 0; tag < 8; ++tag) {
        const QString caption = QString::fromUtf16(captions[tag]);
        if (caption == QLatin1String("-")) {
            m_menu->addSeparator();
            continue;
        }
        QAction *item = m_menu->addAction(caption);
        item->setData(tag);
        connect(item, &QAction::triggered, this, [this, tag] { PopupMenuClick(tag); });
    }
}

// ---- value rules ------------------------------------------------------------------------

QString TSaNumEdit::FilterText(const QString &text) const
{
    return FilterText(cp932::fromUnicode(text));
}

// Works in two passes: the first turns double-byte characters into ASCII, the second keeps
// characters up to the first one that does not fit. "12a3" gives "12", and "1,234.567" with two
// decimals gives "1234.56".
QString TSaNumEdit::FilterText(const QByteArray &cp932) const
{
    QByteArray converted;
    for (qsizetype i = 0; i < cp932.size(); ++i) {
        const uchar b = uchar(cp932[i]);
        if (!cp932::isLeadByte(b)) {
            converted.append(char(b));
            continue;
        }
        // A lead byte with nothing after it ends the text, as does a double-byte character with no
        // ASCII counterpart below.
        if (i + 1 >= cp932.size())
            break;
        const int half = halfWidthOf(b, uchar(cp932[++i]));
        if (half < 0)
            break;
        if (half > 0)
            converted.append(char(half));
    }

    QString result;
    bool point = false;
    for (qsizetype i = 0; i < converted.size(); ++i) {
        const char c = converted[i];
        if (c == ',')
            continue;
        if (c == '.') {
            // Without decimals the text ends before the point and `point` stays false, so "12.7"
            // becomes "12" and is treated as a whole number.
            if (m_decimalLength == 0 || point)
                break;
            point = true;
        } else if (c == '-') {
            // The position counts dropped commas too, so a minus is taken only as the very first
            // character.
            if (!m_minus || i != 0)
                break;
        } else if (c < '0' || c > '9') {
            break;
        }
        result.append(QLatin1Char(c));
    }

    Parts parts = SplitNumber(result);
    // Too many integer digits are cut in a whole number but empty a number with a point. With an
    // integer length of 3, "1234" gives "123" and "1234.5" gives an empty text.
    if (point) {
        parts.decimals.truncate(m_decimalLength);
        if (parts.integer.size() > m_integerLength)
            return {};
    } else {
        parts.integer.truncate(m_integerLength);
    }
    return JoinNumber(parts);
}

// Leaves one zero where the integer part would vanish: "007" gives "7", "000" gives "0" and
// "-00.5" gives "-0.5". An empty text and a lone "-" come back unchanged.
QString TSaNumEdit::StripLeadingZeros(const QString &value)
{
    const bool negative = value.startsWith(QLatin1Char('-'));
    QString rest = negative ? value.mid(1) : value;
    qsizetype zeros = 0;
    while (zeros < rest.size() && rest[zeros] == QLatin1Char('0'))
        ++zeros;
    rest.remove(0, zeros);
    if (rest.isEmpty() && zeros > 0)
        rest = QStringLiteral("0");
    else if (rest.startsWith(QLatin1Char('.')))
        rest.prepend(QLatin1Char('0'));
    return negative ? QLatin1Char('-') + rest : rest;
}

// The point is a part of its own, so a half-typed "12." survives the way through SplitNumber and
// JoinNumber.
TSaNumEdit::Parts TSaNumEdit::SplitNumber(const QString &value)
{
    Parts parts;
    QString rest = value;
    if (rest.startsWith(QLatin1Char('-'))) {
        parts.sign = QStringLiteral("-");
        rest.remove(0, 1);
    }
    const qsizetype dot = rest.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        parts.integer = rest;
    } else {
        parts.integer = rest.left(dot);
        parts.point = QStringLiteral(".");
        parts.decimals = rest.mid(dot + 1);
    }
    return parts;
}

QString TSaNumEdit::JoinNumber(const Parts &parts)
{
    return parts.sign + parts.integer + parts.point + parts.decimals;
}

// Works from the right, so an inserted comma does not shift the places still to come: "1234567"
// gets one at 4, then one at 1. The text must be digits only, as a sign would be counted: "-123"
// would become "-,123".
QString TSaNumEdit::InsertCommas(const QString &digits)
{
    QString result = digits;
    for (qsizetype i = result.size() - 3; i > 0; i -= 3)
        result.insert(i, QLatin1Char(','));
    return result;
}

// Builds the shown number without marks. With commas and two fixed decimals "1234.5" gives
// "1,234.50" and an empty value gives "0.00". IntegerFixed adds no leading zeros, it only puts a
// "0" where the integer part is empty.
QString TSaNumEdit::FormatNumber(const QString &value) const
{
    Parts parts = SplitNumber(value);
    if (m_comma)
        parts.integer = InsertCommas(parts.integer);
    if (m_decimalFixed) {
        parts.decimals = parts.decimals.leftJustified(m_decimalLength, QLatin1Char('0'), true);
        if (m_decimalLength > 0)
            parts.point = QStringLiteral(".");
    }
    if ((m_integerFixed || m_decimalFixed) && parts.integer.isEmpty())
        parts.integer = QStringLiteral("0");
    return JoinNumber(parts);
}

// An empty number gets no marks, so an empty box shows nothing at all.
QString TSaNumEdit::FormatImage(const QString &value) const
{
    const QString number = FormatNumber(value);
    return number.isEmpty() ? number : m_leftMark + number + m_rightMark;
}

// Gives the text whose width is reserved for the number, with zeros for the digits of a fixed
// part. Five integer digits and two decimals, both fixed, with commas and minus, give
// "-00,000.00". A part that is not fixed takes the room of its present content.
QString TSaNumEdit::TemplateText(const QString &value) const
{
    Parts parts = SplitNumber(value);
    if (m_integerFixed) {
        parts.integer = QString(m_integerLength, QLatin1Char('0'));
        if (m_minus)
            parts.sign = QStringLiteral("-");
    }
    if ((m_integerFixed || m_decimalFixed) && parts.integer.isEmpty())
        parts.integer = QStringLiteral("0");
    if (m_decimalFixed) {
        parts.point = m_decimalLength > 0 ? QStringLiteral(".") : QString();
        parts.decimals = QString(m_decimalLength, QLatin1Char('0'));
    }
    if (m_comma)
        parts.integer = InsertCommas(parts.integer);
    return JoinNumber(parts);
}

// ---- widths and layout ------------------------------------------------------------------

int TSaNumEdit::TextWidth(const QString &text) const
{
    // The extra pixel is taken off again in CaretPoint. An empty text has no width, so a missing
    // mark takes no room.
    return text.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text) + 1;
}

int TSaNumEdit::ImageWidth(const QString &value) const
{
    return TextWidth(FormatImage(value));
}

int TSaNumEdit::TemplateWidth() const
{
    return TextWidth(TemplateText(m_value));
}

// Used for the fit check alone. The layout below works with the margins but does not subtract this
// border.
int TSaNumEdit::InnerWidth() const
{
    const int border = m_borderStyle == bsSingle && m_ctl3D ? 2 : 1;
    return contentsRect().width() - m_leftMargin - m_rightMargin - 2 * border;
}

// Measures the whole image, commas and marks included. Typed characters must pass this test, while
// SetText and paste do not ask it.
bool TSaNumEdit::TextFits(const QString &value) const
{
    return InnerWidth() >= ImageWidth(value);
}

// Measures only what has been entered, not the zeros FormatNumber fills in. With two fixed
// decimals, "12" is shown as "12.00" with the caret after "12", and "12.5" is shown as "12.50"
// with the caret after "12.5".
int TSaNumEdit::CaretOffset() const
{
    Parts parts = SplitNumber(m_value);
    if (m_comma)
        parts.integer = InsertCommas(parts.integer);
    if ((m_integerFixed || m_decimalFixed) && parts.integer.isEmpty())
        parts.integer = QStringLiteral("0");
    if (parts.decimals.isEmpty())
        return TextWidth(parts.sign + parts.integer);
    return TextWidth(JoinNumber(parts));
}

// The marks take no room while nothing at all is shown.
int TSaNumEdit::MarkWidth(const QString &mark) const
{
    if (m_value.isEmpty() && !m_integerFixed && !m_decimalFixed)
        return 0;
    return TextWidth(mark);
}

// Gives each layout rectangle the same top and height. Centred, a client height of 20, a font
// height of 14 and margins of 1 put the top at (20 - 14 - 2) / 2 + 1 = 3.
QRect TSaNumEdit::Rect(int left, int width) const
{
    const int h = fontMetrics().height();
    const int clientHeight = contentsRect().height();
    int top = m_topMargin;
    if (m_vertAlignment == taBottomJustify)
        top = clientHeight - h - m_bottomMargin;
    else if (m_vertAlignment == taVCenter)
        top = (clientHeight - h - m_topMargin - m_bottomMargin) / 2 + m_topMargin;
    return QRect(left, top, width, h);
}

QRect TSaNumEdit::LeftMarkRect() const
{
    // Left mark, number and right mark are placed as one group. With a client width of 100, no
    // margins, marks 10 wide and a number 40 wide, the group starts at 0 on the left, at 39 on the
    // right and at 20 centred.
    const int w = TemplateWidth(), l = MarkWidth(m_leftMark), r = MarkWidth(m_rightMark);
    const int cw = contentsRect().width();
    const int inner = cw - m_leftMargin - m_rightMargin;
    switch (m_alignment) {
    case taLeftJustify:
        return Rect(m_leftMargin, l);
    case taRightJustify:
        return Rect(cw - r - m_rightMargin - w - l - 1, l);
    case taCenter:
        return Rect(m_leftMargin + inner / 2 - (w + l + r) / 2, l);
    }
    return {};
}

QRect TSaNumEdit::NumberRect() const
{
    return Rect(LeftMarkRect().left() + MarkWidth(m_leftMark), TemplateWidth());
}

// The number sits at the right end of its reserved area whatever the alignment, so the last digit
// keeps its place while a fixed number grows.
QRect TSaNumEdit::TextRect() const
{
    const int t = TextWidth(FormatNumber(m_value));
    const QRect area = NumberRect();
    return Rect(area.left() + area.width() - t, t);
}

// Must use the same sums as LeftMarkRect, or the right mark would part from the number.
QRect TSaNumEdit::RightMarkRect() const
{
    const int w = TemplateWidth(), l = MarkWidth(m_leftMark), r = MarkWidth(m_rightMark);
    const int cw = contentsRect().width();
    const int inner = cw - m_leftMargin - m_rightMargin;
    switch (m_alignment) {
    case taLeftJustify:
        return Rect(m_leftMargin + l + w, r);
    case taRightJustify:
        return Rect(cw - r - m_rightMargin - 1, r);
    case taCenter:
        return Rect(m_leftMargin + inner / 2 + (w + l + r) / 2 - r, r);
    }
    return {};
}

QPoint TSaNumEdit::CaretPoint() const
{
    const QRect text = TextRect();
    return QPoint(text.left() + CaretOffset() - 1, text.top());
}

QSize TSaNumEdit::sizeHint() const
{
    const int frame = 2 * frameWidth();
    if (!m_autoSize)
        return QSize(121, 20);
    return QSize(121, fontMetrics().height() + m_topMargin + m_bottomMargin + frame);
}

void TSaNumEdit::AdjustHeight()
{
    if (!m_autoSize)
        return;
    // updateGeometry tells a layout about the new hint, and resize sets the height where no layout
    // manages the box.
    updateGeometry();
    resize(width(), sizeHint().height());
}

// Changes the frame width, so the setters that call it run AdjustHeight afterwards.
void TSaNumEdit::UpdateBorder()
{
    if (m_borderStyle == bsNone) {
        setFrameStyle(QFrame::NoFrame);
    } else if (m_ctl3D) {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    } else {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    }
}

// ---- properties -------------------------------------------------------------------------

void TSaNumEdit::SetText(const QString &text)
{
    // Compares with the raw text, before filtering. A new text is stored without an undo step and
    // without OnChange.
    if (text == m_value)
        return;
    Changed(StripLeadingZeros(FilterText(text)));
}

// Setters of pure placement need only UpdateCaret, which also repaints. Those that change the
// shown text go through Changed, and those that change what is allowed filter the value again.
void TSaNumEdit::setAlignment(TAlignment value)
{
    if (value == m_alignment)
        return;
    m_alignment = value;
    UpdateCaret();
}

void TSaNumEdit::setVertAlignment(TVertAlignment value)
{
    if (value == m_vertAlignment)
        return;
    m_vertAlignment = value;
    UpdateCaret();
}

void TSaNumEdit::setIntegerLength(int value)
{
    if (value < 0 || value == m_integerLength)
        return;
    m_integerLength = value;
    // A smaller length can shorten the value, or empty it when it has a point. A larger one brings
    // no digits back.
    Changed(FilterText(m_value));
}

void TSaNumEdit::setDecimalLength(int value)
{
    if (value < 0 || value == m_decimalLength)
        return;
    m_decimalLength = value;
    // Surplus decimals are cut, not rounded: going from two to one turns "1.29" into "1.2".
    Changed(FilterText(m_value));
}

void TSaNumEdit::setMinus(bool value)
{
    if (value == m_minus)
        return;
    m_minus = value;
    // Turning the minus off empties a negative value, because the filter stops at its first
    // character: "-5" does not become "5".
    Changed(FilterText(m_value));
}

void TSaNumEdit::setComma(bool value)
{
    if (value == m_comma)
        return;
    m_comma = value;
    // The value stays the same; passing it to Changed rebuilds m_image with or without commas.
    Changed(m_value);
}

void TSaNumEdit::setIntegerFixed(bool value)
{
    if (value == m_integerFixed)
        return;
    m_integerFixed = value;
    Changed(m_value);
}

void TSaNumEdit::setDecimalFixed(bool value)
{
    if (value == m_decimalFixed)
        return;
    m_decimalFixed = value;
    Changed(m_value);
}

void TSaNumEdit::setLeftMark(const QString &value)
{
    if (value == m_leftMark)
        return;
    m_leftMark = value;
    Changed(m_value);
}

void TSaNumEdit::setRightMark(const QString &value)
{
    if (value == m_rightMark)
        return;
    m_rightMark = value;
    Changed(m_value);
}

void TSaNumEdit::setTopMargin(int value)
{
    if (value < 0 || value == m_topMargin)
        return;
    m_topMargin = value;
    AdjustHeight();
    UpdateCaret();
}

void TSaNumEdit::setBottomMargin(int value)
{
    if (value < 0 || value == m_bottomMargin)
        return;
    m_bottomMargin = value;
    AdjustHeight();
    UpdateCaret();
}

void TSaNumEdit::setLeftMargin(int value)
{
    if (value < 0 || value == m_leftMargin)
        return;
    m_leftMargin = value;
    UpdateCaret();
}

void TSaNumEdit::setRightMargin(int value)
{
    if (value < 0 || value == m_rightMargin)
        return;
    m_rightMargin = value;
    UpdateCaret();
}

void TSaNumEdit::setAutoSize(bool value)
{
    if (value == m_autoSize)
        return;
    m_autoSize = value;
    AdjustHeight();
    UpdateCaret();
}

void TSaNumEdit::setAutoSelect(bool value)
{
    if (value == m_autoSelect)
        return;
    m_autoSelect = value;
    update();
}

void TSaNumEdit::setBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    // The order matters: AdjustHeight reads the frame width that UpdateBorder has just set.
    UpdateBorder();
    AdjustHeight();
    UpdateCaret();
}

void TSaNumEdit::setCtl3D(bool value)
{
    if (value == m_ctl3D)
        return;
    m_ctl3D = value;
    UpdateBorder();
    AdjustHeight();
    UpdateCaret();
}

QColor TSaNumEdit::Color() const
{
    return palette().color(QPalette::Base);
}

// The colour lives in the palette, and setPalette leads to a PaletteChange event, on which
// changeEvent repaints.
void TSaNumEdit::setColor(const QColor &value)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, value);
    setPalette(p);
}

void TSaNumEdit::setDisabledColor(const QColor &value)
{
    if (value == m_disabledColor)
        return;
    m_disabledColor = value;
    update();
}

// ---- editing ----------------------------------------------------------------------------

void TSaNumEdit::Changed(const QString &value)
{
    // Stores the value as given, so callers must filter it first. m_image has to follow at once,
    // since SelectAll takes its length and the clipboard may take its text. OnChange is left out
    // here.
    m_value = value;
    m_image = FormatImage(m_value);
    UpdateCaret();
}

// There is a single undo step, and each call overwrites the one before.
void TSaNumEdit::SaveUndo()
{
    m_undoText = m_value;
    m_undoAvailable = true;
}

void TSaNumEdit::SwapUndo()
{
    // Swapping instead of copying makes a second Undo bring the undone value back: "12" with "1"
    // saved becomes "1" with "12" saved.
    std::swap(m_value, m_undoText);
}

void TSaNumEdit::Refuse()
{
    if (m_errorBeep)
        ui::beep();
}

void TSaNumEdit::ClearText()
{
    SaveUndo();
    m_selLength = 0;
    Changed(QString());
}

void TSaNumEdit::CopyToClipboard()
{
    if (SelLength() > 0)
        QApplication::clipboard()->setText(m_imageCopy ? m_image : m_value);
}

void TSaNumEdit::CutToClipboard()
{
    if (SelLength() == 0)
        return;
    // Must come before ClearText, which drops both the selection and the value.
    CopyToClipboard();
    ClearText();
    emit OnChange();
}

void TSaNumEdit::PasteFromClipboard()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString pasted = data->text();
    SaveUndo();
    // Pasted text replaces a selection and is otherwise added at the end, then the whole is
    // filtered. With two decimals "1.5" and a pasted "2.5" give "1.52", as the second point ends
    // the text; "12" and a pasted "-5" stay "12".
    const QString value
        = StripLeadingZeros(FilterText(SelLength() > 0 ? pasted : m_value + pasted));
    m_selLength = 0;
    Changed(value);
    emit OnChange();
}

void TSaNumEdit::SelectAll()
{
    // The length is that of the image, so an empty box gets no selection, while fixed zeros can be
    // selected.
    m_selLength = int(m_image.size());
    update();
}

void TSaNumEdit::ClearSelection()
{
    m_selLength = 0;
    update();
}

void TSaNumEdit::Undo()
{
    if (!m_undoAvailable)
        return;
    SwapUndo();
    Changed(m_value);
    m_selLength = int(m_image.size());
    emit OnChange();
}

void TSaNumEdit::DeleteLastChar()
{
    if (m_readOnly || m_value.isEmpty())
        return;
    if (SelLength() > 0) {
        ClearText();
        return;
    }
    QString value = m_value.chopped(1);
    // A point left at the end goes with its last decimal, so "12.5" becomes "12" in one step.
    if (value.endsWith(QLatin1Char('.')))
        value.chop(1);
    SaveUndo();
    Changed(value);
    emit OnChange();
}

// Adds a digit at the end, within the limits on length and width. A selection is cleared before
// the checks, so a digit typed over a full number starts a new one.
void TSaNumEdit::InsertDigit(QChar digit)
{
    if (SelLength() > 0)
        ClearText();
    const Parts parts = SplitNumber(m_value);
    // After a point only the decimals are limited, before it only the integer digits. With an
    // integer length of 3, "123" refuses a 4 but "123." can take it.
    if (m_decimalLength > 0 && !parts.point.isEmpty()) {
        if (parts.decimals.size() >= m_decimalLength)
            return Refuse();
    } else if (parts.point.isEmpty() && parts.integer.size() >= m_integerLength) {
        return Refuse();
    }
    // Typing 5 after a lone "0" gives "5", not "05".
    const QString candidate = StripLeadingZeros(m_value + digit);
    if (!TextFits(candidate))
        return Refuse();
    SaveUndo();
    Changed(candidate);
    emit OnChange();
}

void TSaNumEdit::InsertPoint()
{
    if (m_decimalLength == 0)
        return Refuse();
    if (SelLength() > 0)
        ClearText();
    const QString candidate = m_value + QLatin1Char('.');
    if (m_value.contains(QLatin1Char('.')) || !TextFits(candidate))
        return Refuse();
    SaveUndo();
    // A point typed into an empty box becomes "0.", and after a lone minus "-0.".
    Changed(StripLeadingZeros(candidate));
    emit OnChange();
}

void TSaNumEdit::ToggleMinus()
{
    if (!m_minus)
        return Refuse();
    // A minus typed over a selection starts a new number with "-" instead of turning the sign of
    // the old one.
    if (SelLength() > 0)
        ClearText();
    QString candidate;
    // Taking the minus away only shortens the text, so the width is tested just when one is added.
    if (m_value.startsWith(QLatin1Char('-'))) {
        candidate = m_value.mid(1);
    } else {
        candidate = QLatin1Char('-') + m_value;
        if (!TextFits(candidate))
            return Refuse();
    }
    SaveUndo();
    Changed(candidate);
    emit OnChange();
}

// ---- keys -------------------------------------------------------------------------------

bool TSaNumEdit::KeyDown(QKeyEvent *event)
{
    // Drops the keypad bit so that keypad arrows act like the others. True means the key is used
    // up; false lets keyPressEvent go on to the character.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    // A selection covers the whole text, so a single Shift+arrow selects all of it.
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right)) {
        SelectAll();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_A) {
        SelectAll();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_C) {
        CopyToClipboard();
        return true;
    }
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_End:
        case Qt::Key_Home:
        case Qt::Key_Left:
        case Qt::Key_Right:
            ClearSelection();
            return true;
        case Qt::Key_Up:
            ClearSelection();
            if (m_arrowFocusMove && m_options.testFlag(eoArrowUp))
                focusPreviousChild();
            return true;
        case Qt::Key_Down:
            ClearSelection();
            if (m_arrowFocusMove && m_options.testFlag(eoArrowDown))
                focusNextChild();
            return true;
        default:
            break;
        }
    }
    // The keys above work in a read-only box too; those below change the value.
    if (m_readOnly)
        return false;
    if (mods == Qt::ControlModifier && key == Qt::Key_V) {
        PasteFromClipboard();
        return true;
    }
    if (mods == Qt::ControlModifier && key == Qt::Key_X) {
        CutToClipboard();
        return true;
    }
    if (mods == Qt::NoModifier && (key == Qt::Key_Backspace || key == Qt::Key_Delete)) {
        DeleteLastChar();
        return true;
    }
    return false;
}

void TSaNumEdit::KeyPress(QChar ch)
{
    if (m_readOnly)
        return;
    // These control characters are swallowed without the beep that other unusable characters get
    // at the end.
    switch (ch.unicode()) {
    case 0x01: // the characters of Ctrl+A, Ctrl+C, Backspace, Ctrl+V and Ctrl+X
    case 0x03:
    case 0x08:
    case 0x16:
    case 0x18:
        return;
    case '\r':
        if (m_enterFocusMove) {
            focusNextChild();
            return;
        }
        break;
    case '-':
        return ToggleMinus();
    case '.':
        return InsertPoint();
    default:
        if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9'))
            return InsertDigit(ch);
        break;
    }
    Refuse();
}

void TSaNumEdit::keyPressEvent(QKeyEvent *event)
{
    // Comes first, so the editing keys are used up before the tests below hand keys on to the
    // window.
    if (KeyDown(event))
        return;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const QString text = event->text();
    const int key = event->key();
    // Keys without a character, Alt combinations, Escape and printable Ctrl combinations
    // belong to the window (menus, shortcuts, the dialog's cancel).
    const bool printableWithCtrl
        = (mods & Qt::ControlModifier) && !text.isEmpty() && text[0].unicode() >= 0x20;
    if (text.isEmpty() || key == Qt::Key_Escape || printableWithCtrl || (mods & Qt::AltModifier)) {
        event->ignore();
        return;
    }
    // Enter without EnterFocusMove presses the dialog's default button when it has one.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !m_enterFocusMove) {
        if (auto *dialog = qobject_cast<QDialog *>(window())) {
            const auto buttons = dialog->findChildren<QPushButton *>();
            for (QPushButton *button : buttons) {
                if (button->isDefault() && button->isVisible()) {
                    // An ignored key event goes on to the parent, so the dialog gets to see Enter.
                    event->ignore();
                    return;
                }
            }
        }
    }
    // The keypad's Enter is passed as '\r', the one form of Enter that KeyPress knows.
    KeyPress(key == Qt::Key_Enter ? QChar(u'\r') : typedChar(text[0]));
}

// Names the keys the box claims when Qt asks with ShortcutOverride. Accepting that event makes Qt
// deliver the key as a normal press instead of firing a window shortcut, so the list should match
// what KeyDown and KeyPress use.
bool TSaNumEdit::HandlesShortcut(QKeyEvent *event) const
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (mods == Qt::ControlModifier)
        return key == Qt::Key_A || key == Qt::Key_C || key == Qt::Key_V || key == Qt::Key_X;
    if (mods == Qt::ShiftModifier && (key == Qt::Key_Left || key == Qt::Key_Right))
        return true;
    if (mods != Qt::NoModifier && mods != Qt::ShiftModifier)
        return false;
    switch (key) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return true;
    default:
        return !event->text().isEmpty() && event->text()[0].isPrint();
    }
}

void TSaNumEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Committed text goes through KeyPress one character at a time and so meets the same limits as
    // typing. Text still being composed is not shown in the box.
    for (QChar ch : event->commitString())
        KeyPress(typedChar(ch));
    event->accept();
}

QVariant TSaNumEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        // CaretPoint is relative to the contents, while Qt expects widget coordinates, hence the
        // added corner. The size matches the caret drawn in paintEvent.
        return QRect(CaretPoint() + contentsRect().topLeft(),
                     QSize(font().bold() ? 2 : 1, fontMetrics().height()));
    default:
        return QFrame::inputMethodQuery(query);
    }
}

bool TSaNumEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride
        && HandlesShortcut(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QFrame::event(event);
}

// ---- focus and mouse --------------------------------------------------------------------

void TSaNumEdit::focusInEvent(QFocusEvent *event)
{
    // Coming back from a menu or another program leaves the selection as it was.
    if (movesWithinWindow(event->reason()) && m_autoSelect)
        SelectAll();
    // The flash time covers one full cycle of on and off, so the timer runs at half of it: 1000 ms
    // gives a change every 500 ms. At zero or below the caret stays on steadily.
    const int flash = QApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        m_caretTimer.start(flash / 2, this);
    m_caretShown = true;
    UpdateCaret();
    QFrame::focusInEvent(event);
}

void TSaNumEdit::focusOutEvent(QFocusEvent *event)
{
    m_caretTimer.stop();
    m_caretShown = false;
    if (movesWithinWindow(event->reason())) {
        // A lone minus is no number and is emptied on leaving, unless eoMinusOnly is set.
        if (m_value == QLatin1String("-") && !m_options.testFlag(eoMinusOnly))
            Changed(QString());
        // Stays untouched while a menu is open, since cut and copy need the selection.
        if (m_hideSelection)
            m_selLength = 0;
    }
    update();
    QFrame::focusOutEvent(event);
}

void TSaNumEdit::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_caretTimer.timerId())
        return QFrame::timerEvent(event);
    m_caretShown = !m_caretShown;
    update();
}

void TSaNumEdit::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && !m_doubleClicked) {
        // The focus change can select everything through focusInEvent, so the selection is cleared
        // after it.
        setFocus(Qt::MouseFocusReason);
        ClearSelection();
    }
    m_doubleClicked = false;
    QFrame::mousePressEvent(event);
}

// The double click's own press (which Qt delivers as part of it) keeps the selection.
void TSaNumEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    SelectAll();
    // Must be set before the base call, which runs mousePressEvent; that method tests the flag and
    // resets it.
    m_doubleClicked = true;
    QFrame::mouseDoubleClickEvent(event);
}

void TSaNumEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QRect text = TextRect();
    const int x = int(event->position().x()) - contentsRect().left();
    // Dragging over the number selects all of it. QRect::right() is the last pixel inside, hence
    // the + 1.
    if ((event->buttons() & Qt::LeftButton) && x >= text.left() && x < text.right() + 1)
        SelectAll();
    QFrame::mouseMoveEvent(event);
}

void TSaNumEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // Comes before PopupMenuPopup, because gaining focus can select the text and the items are
    // enabled by the selection.
    setFocus(Qt::OtherFocusReason);
    PopupMenuPopup();
    m_menu->exec(event->globalPos());
}

void TSaNumEdit::PopupMenuPopup()
{
    const bool selection = SelLength() > 0;
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    const bool clipText = clip && clip->hasText();
    for (QAction *item : m_menu->actions()) {
        // A separator holds no data, which would read as 0, the tag of undo.
        if (item->isSeparator())
            continue;
        switch (item->data().toInt()) {
        case 0:
            item->setEnabled(m_undoAvailable && !m_readOnly);
            break;
        case 2:
        case 5:
            item->setEnabled(selection && !m_readOnly);
            break;
        case 3:
            item->setEnabled(selection);
            break;
        case 4:
            item->setEnabled(clipText && !m_readOnly);
            break;
        case 7:
            item->setEnabled(!selection && !m_value.isEmpty());
            break;
        }
    }
}

// Cut, paste, delete and undo do not test m_readOnly themselves; KeyDown and the disabled menu
// items hold them back.
void TSaNumEdit::PopupMenuClick(int tag)
{
    switch (tag) {
    case 0:
        return Undo();
    case 2:
        return CutToClipboard();
    case 3:
        return CopyToClipboard();
    case 4:
        return PasteFromClipboard();
    case 5:
        return ClearText();
    case 7:
        return SelectAll();
    }
}

// ---- drawing ----------------------------------------------------------------------------

void TSaNumEdit::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FontChange:
        // The height depends on the font, so it is set before the caret is placed.
        AdjustHeight();
        UpdateCaret();
        break;
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
        update();
        break;
    case QEvent::ParentChange:
        AdjustHeight();
        break;
    default:
        break;
    }
    QFrame::changeEvent(event);
}

void TSaNumEdit::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // With right or centre alignment the number moves with the width, and the caret with it.
    UpdateCaret();
}

void TSaNumEdit::UpdateCaret()
{
    // The caret is painted by paintEvent, so a full repaint moves it. The input method is told as
    // well, to keep its window at the caret.
    update();
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

QColor TSaNumEdit::TextColor() const
{
    // Tested before the selection, as a disabled box is painted without a highlight.
    if (!isEnabled())
        return m_disabledColor.isValid() ? m_disabledColor
                                         : palette().color(QPalette::Disabled, QPalette::Text);
    if (SelLength() > 0)
        return palette().color(QPalette::HighlightedText);
    return palette().color(QPalette::Text);
}

void TSaNumEdit::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect client = contentsRect();
    painter.fillRect(client, Color());
    // Moves the origin to the contents' corner, to which the layout rectangles are relative.
    painter.translate(client.topLeft());
    painter.setClipRect(QRect(QPoint(0, 0), client.size()));

    const QString number = FormatNumber(m_value);
    const QRect text = TextRect();
    // The fill starts as the number's area and is stretched over the marks, so a selection
    // highlights the whole image.
    QRect fill = text;
    if (!m_leftMark.isEmpty())
        fill.setLeft(LeftMarkRect().left());
    if (!m_rightMark.isEmpty())
        fill.setRight(RightMarkRect().right());
    const bool highlighted = isEnabled() && SelLength() > 0;
    painter.fillRect(fill, highlighted ? palette().color(QPalette::Highlight) : Color());

    painter.setPen(TextColor());
    const int baseline = text.top() + fontMetrics().ascent();
    // The marks are drawn under the same condition FormatImage uses, so the screen agrees with
    // m_image.
    if (!number.isEmpty())
        painter.drawText(QPoint(LeftMarkRect().left(), baseline), m_leftMark);
    painter.drawText(QPoint(text.left(), baseline), number);
    if (!number.isEmpty())
        painter.drawText(QPoint(RightMarkRect().left(), baseline), m_rightMark);

    if (hasFocus() && m_caretShown) {
        const QPoint caret = CaretPoint();
        painter.fillRect(QRect(caret, QSize(font().bold() ? 2 : 1, fontMetrics().height())),
                         palette().color(QPalette::Text));
    }
}
