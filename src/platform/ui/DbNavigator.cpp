/*
 * Lays out a row of tool buttons with icons painted in code, and turns their clicks into calls on
 * the data set behind a data source. The Button values double as indexes into the button array,
 * the hints and the enabled flags, so these must keep the same order. A click goes through
 * BtnClick, which calls the data set and then has updateButtons work out again which buttons are
 * enabled. State and data changes reported by the source lead to updateButtons as well, so the row
 * also follows changes made elsewhere.
 */
#include "platform/ui/DbNavigator.h"

#include "platform/db/DataSource.h"
#include "platform/ui/DbUiSupport.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

// Indexed by Button, so the order must match the enum. SetShowHint decodes these narrow strings as
// UTF-8.
const char *const Hints[DBNavigator::ButtonCount] = {
    "先頭レコード",   "前レコード",     "次レコード", "最終レコード",     "レコードの挿入",
    "レコードの削除", "レコードの編集", "編集の確定", "編集のキャンセル", "データの更新",
};

// The button faces, drawn so that they need no picture files or symbol fonts.
QIcon buttonIcon(DBNavigator::Button button)
{
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined content; without this fill, stray pixels could show around the
    // shape.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Without a pen the filled shapes keep their exact size. The faces drawn as lines set a pen of
    // their own below.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x20, 0x20));
    const auto triangle = [&p](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (button) {
    case DBNavigator::First:
        p.drawRect(QRectF(3, 3, 2, 10));
        triangle({12, 3}, {12, 13}, {6, 8});
        break;
    case DBNavigator::Prior:
        triangle({11, 3}, {11, 13}, {5, 8});
        break;
    case DBNavigator::Next:
        triangle({5, 3}, {5, 13}, {11, 8});
        break;
    case DBNavigator::Last:
        triangle({4, 3}, {4, 13}, {10, 8});
        p.drawRect(QRectF(11, 3, 2, 10));
        break;
    case DBNavigator::Insert:
        p.drawRect(QRectF(7, 3, 2, 10));
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::Delete:
        p.drawRect(QRectF(3, 7, 10, 2));
        break;
    case DBNavigator::Edit:
        triangle({3, 11}, {13, 11}, {8, 5});
        break;
    case DBNavigator::Post:
        p.setPen(QPen(QColor(0x00, 0x70, 0x00), 2.2));
        p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
        break;
    case DBNavigator::Cancel:
        p.setPen(QPen(QColor(0xa0, 0x00, 0x00), 2.2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case DBNavigator::Refresh:
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.8));
        p.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock: the
        // arc starts at the top, (8, 3), and runs 270 degrees round the left side. The arrowhead
        // below sits on that starting point.
        p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
        p.setPen(Qt::NoPen);
        // The arc needed no brush, but the triangle is nothing but fill, so the brush has to come
        // back first.
        p.setBrush(QColor(0x20, 0x20, 0x20));
        triangle({8, 0.5}, {8, 5.5}, {11, 3});
        break;
    }
    return QIcon(pixmap);
}

} // namespace

DBNavigator::DBNavigator(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < ButtonCount; ++i) {
        auto *b = new QToolButton(this);
        b->setIcon(buttonIcon(Button(i)));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // A click leaves the keyboard focus in the control that had it.
        b->setFocusPolicy(Qt::NoFocus);
        b->setVisible(i != Refresh);
        layout->addWidget(b);
        // i is captured by value, so each button keeps its own index after the loop ends.
        connect(b, &QToolButton::clicked, this, [this, i] { BtnClick(Button(i)); });
        buttons_[i] = b;
    }
    updateButtons();
}

void DBNavigator::SetDataSource(::DataSource *source)
{
    // Without this, a source set earlier would go on triggering updateButtons after it was
    // replaced.
    for (const QMetaObject::Connection &c : std::as_const(connections_))
        disconnect(c);
    connections_.clear();
    source_ = source;
    if (source) {
        // Qt clears QPointers before it emits destroyed, so updateButtons then finds source_ null
        // and disables the whole row.
        connections_ << connect(source, &::DataSource::stateChange, this,
                                &DBNavigator::updateButtons)
                     << connect(source, &::DataSource::dataChange, this,
                                &DBNavigator::updateButtons)
                     << connect(source, &QObject::destroyed, this, &DBNavigator::updateButtons);
    }
    updateButtons();
}

QList<DBNavigator::Button> DBNavigator::VisibleButtons() const
{
    QList<Button> shown;
    for (int i = 0; i < ButtonCount; ++i) {
        // isHidden reports the button's own flag. isVisible would be false for every button while
        // the window itself is not shown.
        if (!buttons_[i]->isHidden())
            shown << Button(i);
    }
    return shown;
}

void DBNavigator::SetVisibleButtons(const QList<Button> &buttons)
{
    // Only membership counts: the order of the list and duplicates in it change nothing, and an
    // empty list hides every button.
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setVisible(buttons.contains(Button(i)));
}

void DBNavigator::SetShowHint(bool show)
{
    showHint_ = show;
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setToolTip(show ? QString::fromUtf8(Hints[i]) : QString());
}

// Can be called directly as well as by a click, so it checks for an active data set itself and
// does nothing without one.
void DBNavigator::BtnClick(Button button)
{
    DataSet *ds = source_ ? source_->DataSet() : nullptr;
    if (!ds || !ds->Active())
        return;
    try {
        switch (button) {
        case First:
            ds->First();
            break;
        case Prior:
            ds->Prior();
            break;
        case Next:
            ds->Next();
            break;
        case Last:
            ds->Last();
            break;
        case Insert:
            ds->Insert();
            break;
        case Delete:
            // The question is asked only while confirmDelete_ is set; OK is needed for the delete
            // to go on.
            if (!confirmDelete_ || dbui::confirmDelete())
                ds->Delete();
            break;
        case Edit:
            ds->Edit();
            break;
        case Post:
            ds->Post();
            break;
        case Cancel:
            ds->Cancel();
            break;
        case Refresh:
            ds->Refresh();
            break;
        }
    } catch (...) {
        // Exceptions must not travel on into Qt's event loop. The buttons are still refreshed, as
        // the state may have changed before the failure, and clicked is not emitted.
        dbui::showError(std::current_exception());
        updateButtons();
        return;
    }
    updateButtons();
    emit clicked(button);
}

void DBNavigator::updateButtons()
{
    DataSet *ds = source_ ? source_->DataSet() : nullptr;
    // The order of the tests matters: ds and source_ may be null, and the flags below rely on
    // active being false in that case.
    const bool active = ds && ds->Active() && source_->Enabled();
    const bool editing
        = active && (ds->State() == DataSetState::Edit || ds->State() == DataSetState::Insert);
    const bool up = active && !ds->Bof();
    const bool down = active && !ds->Eof();
    const bool empty = !active || ds->IsEmpty();
    // Listed in enum order. On the first of several records, while browsing, First and Prior are
    // off and Next and Last on; while editing, Post and Cancel come on, and Edit and Refresh go
    // off.
    const bool enabled[ButtonCount] = {up,
                                       up,
                                       down,
                                       down,
                                       active,
                                       active && !empty,
                                       active && !editing,
                                       editing,
                                       editing,
                                       active && !editing};
    for (int i = 0; i < ButtonCount; ++i)
        buttons_[i]->setEnabled(enabled[i]);
}
