#pragma once

#include <QBasicTimer>
#include <QByteArray>
#include <QFrame>
#include <QString>

class QMenu;

// Entry box for one decimal number that draws itself: digits, one point and a leading minus,
// limited integer and decimal digits, thousands commas, fixed zeros and text marks around
// the number. Characters are added and removed only at the end, and a selection always
// covers the whole text. The value is Text: a minus, digits, a point and digits, without
// commas or marks.
class TSaNumEdit : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText USER true)
    Q_PROPERTY(TAlignment Alignment READ Alignment WRITE setAlignment)
    Q_PROPERTY(TVertAlignment VertAlignment READ VertAlignment WRITE setVertAlignment)
    Q_PROPERTY(int IntegerLength READ IntegerLength WRITE setIntegerLength)
    Q_PROPERTY(int DecimalLength READ DecimalLength WRITE setDecimalLength)
    Q_PROPERTY(bool Minus READ Minus WRITE setMinus)
    Q_PROPERTY(bool Comma READ Comma WRITE setComma)
    Q_PROPERTY(bool IntegerFixed READ IntegerFixed WRITE setIntegerFixed)
    Q_PROPERTY(bool DecimalFixed READ DecimalFixed WRITE setDecimalFixed)
    Q_PROPERTY(QString LeftMark READ LeftMark WRITE setLeftMark)
    Q_PROPERTY(QString RightMark READ RightMark WRITE setRightMark)
    Q_PROPERTY(int TopMargin READ TopMargin WRITE setTopMargin)
    Q_PROPERTY(int BottomMargin READ BottomMargin WRITE setBottomMargin)
    Q_PROPERTY(int LeftMargin READ LeftMargin WRITE setLeftMargin)
    Q_PROPERTY(int RightMargin READ RightMargin WRITE setRightMargin)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool HideSelection READ HideSelection WRITE setHideSelection)
    Q_PROPERTY(TBorderStyle BorderStyle READ BorderStyle WRITE setBorderStyle)
    Q_PROPERTY(bool Ctl3D READ Ctl3D WRITE setCtl3D)
    Q_PROPERTY(QColor Color READ Color WRITE setColor)
    Q_PROPERTY(QColor DisabledColor READ DisabledColor WRITE setDisabledColor)
    Q_PROPERTY(bool ErrorBeep READ ErrorBeep WRITE setErrorBeep)
    Q_PROPERTY(bool EnterFocusMove READ EnterFocusMove WRITE setEnterFocusMove)
    Q_PROPERTY(bool ArrowFocusMove READ ArrowFocusMove WRITE setArrowFocusMove)
    Q_PROPERTY(bool ImageCopy READ ImageCopy WRITE setImageCopy)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(TSaNumEditOptions Options READ Options WRITE setOptions)

public:
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)
    enum TVertAlignment { taTopJustify, taBottomJustify, taVCenter };
    Q_ENUM(TVertAlignment)
    enum TBorderStyle { bsNone, bsSingle };
    Q_ENUM(TBorderStyle)
    enum TSaNumEditOption {
        eoMinusOnly = 0x1, // a lone "-" survives leaving the box
        eoArrowUp = 0x2, // Up moves to the previous control (with ArrowFocusMove)
        eoArrowDown = 0x4, // Down moves to the next control (with ArrowFocusMove)
        eoAutoWidthSize = 0x8, // kept for layouts; the width is the layout's
    };
    Q_DECLARE_FLAGS(TSaNumEditOptions, TSaNumEditOption)
    Q_FLAG(TSaNumEditOptions)

    explicit TSaNumEdit(QWidget *parent = nullptr);

    QString GetText() const { return m_value; }
    // Stores the text made valid (filtered, leading zeros removed); no OnChange, no undo.
    void SetText(const QString &text);

    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment value);
    TVertAlignment VertAlignment() const { return m_vertAlignment; }
    void setVertAlignment(TVertAlignment value);
    int IntegerLength() const { return m_integerLength; }
    void setIntegerLength(int value);
    int DecimalLength() const { return m_decimalLength; }
    void setDecimalLength(int value);
    bool Minus() const { return m_minus; }
    void setMinus(bool value);
    bool Comma() const { return m_comma; }
    void setComma(bool value);
    bool IntegerFixed() const { return m_integerFixed; }
    void setIntegerFixed(bool value);
    bool DecimalFixed() const { return m_decimalFixed; }
    void setDecimalFixed(bool value);
    QString LeftMark() const { return m_leftMark; }
    void setLeftMark(const QString &value);
    QString RightMark() const { return m_rightMark; }
    void setRightMark(const QString &value);
    int TopMargin() const { return m_topMargin; }
    void setTopMargin(int value);
    int BottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(int value);
    int LeftMargin() const { return m_leftMargin; }
    void setLeftMargin(int value);
    int RightMargin() const { return m_rightMargin; }
    void setRightMargin(int value);
    bool AutoSize() const { return m_autoSize; }
    void setAutoSize(bool value);
    bool AutoSelect() const { return m_autoSelect; }
    void setAutoSelect(bool value);
    bool HideSelection() const { return m_hideSelection; }
    void setHideSelection(bool value) { m_hideSelection = value; }
    TBorderStyle BorderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle value);
    bool Ctl3D() const { return m_ctl3D; }
    void setCtl3D(bool value);
    // Background; the text takes the palette's text colour.
    QColor Color() const;
    void setColor(const QColor &value);
    // Text colour while disabled; invalid means the system's grey text.
    QColor DisabledColor() const { return m_disabledColor; }
    void setDisabledColor(const QColor &value);
    bool ErrorBeep() const { return m_errorBeep; }
    void setErrorBeep(bool value) { m_errorBeep = value; }
    bool EnterFocusMove() const { return m_enterFocusMove; }
    void setEnterFocusMove(bool value) { m_enterFocusMove = value; }
    bool ArrowFocusMove() const { return m_arrowFocusMove; }
    void setArrowFocusMove(bool value) { m_arrowFocusMove = value; }
    bool ImageCopy() const { return m_imageCopy; }
    void setImageCopy(bool value) { m_imageCopy = value; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool value) { m_readOnly = value; }
    TSaNumEditOptions Options() const { return m_options; }
    void setOptions(TSaNumEditOptions value) { m_options = value; }

    // Editing, as the keys and the context menu do it.
    void ClearText();
    void CopyToClipboard();
    void CutToClipboard();
    void PasteFromClipboard();
    void SelectAll();
    void ClearSelection();
    void Undo();

    // Turns any text into a valid value under the lengths and the minus rule. The text is
    // read as CP932 bytes: full-width digits, minus and point become ASCII, the full-width
    // comma is dropped, and any other double-byte character (or a lead byte at the end)
    // ends it.
    QString FilterText(const QString &text) const;
    QString FilterText(const QByteArray &cp932) const;
    static QString StripLeadingZeros(const QString &value);
    // The number as shown, without and with the marks.
    QString FormatNumber(const QString &value) const;
    QString FormatImage(const QString &value) const;
    // The number as laid out, with the places the fixed options reserve.
    QString TemplateText(const QString &value) const;

    // The shown image (marks included) and the selection, which is none or all of it.
    QString Image() const { return m_image; }
    int SelLength() const { return m_selLength; }
    bool CanUndo() const { return m_undoAvailable; }

    // Layout in client coordinates (inside the border).
    int InnerWidth() const;
    int TextWidth(const QString &text) const;
    int CaretOffset() const;
    QRect LeftMarkRect() const;
    QRect NumberRect() const;
    QRect TextRect() const;
    QRect RightMarkRect() const;
    QPoint CaretPoint() const;

    // The context menu with its items' states set as when it opens.
    QMenu *PopupMenu() const { return m_menu; }
    void PopupMenuPopup();

    QSize sizeHint() const override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // The user changed the value: typing, Backspace or Delete, cut, paste or undo.
    void OnChange();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct Parts {
        QString sign, integer, point, decimals;
    };
    static Parts SplitNumber(const QString &value);
    static QString JoinNumber(const Parts &parts);
    static QString InsertCommas(const QString &digits);

    bool KeyDown(QKeyEvent *event);
    void KeyPress(QChar ch);
    bool HandlesShortcut(QKeyEvent *event) const;
    void DeleteLastChar();
    void InsertDigit(QChar digit);
    void InsertPoint();
    void ToggleMinus();
    bool TextFits(const QString &value) const;
    int ImageWidth(const QString &value) const;
    int TemplateWidth() const;
    void SaveUndo();
    void SwapUndo();
    void Refuse();
    void AdjustHeight();
    void UpdateBorder();
    void UpdateCaret();
    void Changed(const QString &value); // value, image, repaint, caret
    void PopupMenuClick(int tag);
    QRect Rect(int left, int width) const;
    int MarkWidth(const QString &mark) const;
    QColor TextColor() const;

    QString m_value;
    QString m_image;
    QString m_undoText;
    bool m_undoAvailable = false;
    int m_selLength = 0; // selections start at 0 and take the whole image, or nothing
    bool m_doubleClicked = false;
    bool m_caretShown = false;
    QBasicTimer m_caretTimer;
    QMenu *m_menu;

    TAlignment m_alignment = taRightJustify;
    TVertAlignment m_vertAlignment = taVCenter;
    int m_integerLength = 9;
    int m_decimalLength = 3;
    bool m_minus = true;
    bool m_comma = true;
    bool m_integerFixed = false;
    bool m_decimalFixed = false;
    QString m_leftMark;
    QString m_rightMark;
    int m_topMargin = 2;
    int m_bottomMargin = 2;
    int m_leftMargin = 2;
    int m_rightMargin = 2;
    bool m_autoSize = true;
    bool m_autoSelect = true;
    bool m_hideSelection = true;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_ctl3D = true;
    QColor m_disabledColor;
    bool m_errorBeep = true;
    bool m_enterFocusMove = false;
    bool m_arrowFocusMove = false;
    bool m_imageCopy = false;
    bool m_readOnly = false;
    TSaNumEditOptions m_options = TSaNumEditOptions(eoArrowUp | eoArrowDown);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TSaNumEdit::TSaNumEditOptions)
