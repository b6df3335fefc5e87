#include "platform/ui/PasteCheck.h"

#include "platform/db/FieldDomain.h"
#include "platform/text/Cp932.h"
#include "platform/ui/DbUiSupport.h"
#include "platform/ui/Dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>

#include <memory>

namespace ui {

void checkPastes(QWidget *form, std::initializer_list<std::pair<const char *, const char *>> boxes)
{
    for (const auto &[name, caption] : boxes) {
        auto *box = form->findChild<QLineEdit *>(QString::fromLatin1(name));
        if (!box)
            qFatal("No box %s to judge the pastes of", name);
        PasteCheck::install(box, QString::fromUtf8(caption));
    }
}

QString textWithPaste(const QLineEdit &box, const QString &pasted, int at)
{
    QString text = box.text();
    if (at >= 0)
        return text.insert(std::min<qsizetype>(at, text.size()), pasted);
    if (box.hasSelectedText())
        return text.replace(box.selectionStart(), box.selectedText().size(), pasted);
    return text.insert(box.cursorPosition(), pasted);
}

namespace {

// "項目 '開始行' : " before a refusal, as a field's messages name it; nothing without a caption.
QString subject(const QString &caption)
{
    return caption.isEmpty() ? QString() : QStringLiteral("項目 '%1' : ").arg(caption);
}

} // namespace

QString lengthRefusal(const QString &caption, const QString &text, int length)
{
    return subject(caption) + QStringLiteral("'%1' は %2 文字を超えます。").arg(text).arg(length);
}

QString widthRefusal(const QString &caption, const QString &text, int bytes)
{
    return subject(caption) + dbdomain::widthRefusal(bytes, text);
}

QString boxRefusal(const QLineEdit &box, const QString &caption, const QString &text)
{
    // QLineEdit's own limit when none is set.
    constexpr int Unlimited = 32767;
    if (box.maxLength() < Unlimited && text.size() > box.maxLength())
        return lengthRefusal(caption, text, box.maxLength());
    if (const auto *bytes = dynamic_cast<const dbui::ByteLengthValidator *>(box.validator());
        bytes && cp932::byteLength(text) > bytes->maxBytes())
        return widthRefusal(caption, text, bytes->maxBytes());
    return {};
}

namespace {

// The name a box's check goes by among its children.
const QString CheckName = QStringLiteral("PasteCheck");

} // namespace

PasteCheck::PasteCheck(QLineEdit *box, Judge judge, Refuse refuse)
    : QObject(box), box_(box), judge_(std::move(judge)), refuse_(std::move(refuse))
{
    setObjectName(CheckName);
    box->installEventFilter(this);
}

PasteCheck *PasteCheck::of(QLineEdit *box)
{
    return static_cast<PasteCheck *>(
        box->findChild<QObject *>(CheckName, Qt::FindDirectChildrenOnly));
}

PasteCheck *PasteCheck::install(QLineEdit *box, Judge judge, Refuse refuse)
{
    if (PasteCheck *check = of(box)) {
        check->judge_ = std::move(judge);
        check->refuse_ = std::move(refuse);
        return check;
    }
    return new PasteCheck(box, std::move(judge), std::move(refuse));
}

PasteCheck *PasteCheck::install(QLineEdit *box, const QString &caption)
{
    return install(box,
                   [box, caption](const QString &text) { return boxRefusal(*box, caption, text); });
}

bool PasteCheck::paste(QLineEdit *box)
{
    PasteCheck *check = of(box);
    if (check && !check->takes(QApplication::clipboard()->text()))
        return false;
    box->paste();
    return true;
}

bool PasteCheck::takes(const QString &pasted, int at)
{
    if (pasted.isEmpty() || box_->isReadOnly() || !judge_)
        return true;
    const QString refusal = judge_(textWithPaste(*box_, pasted, at));
    if (refusal.isEmpty())
        return true;
    if (refuse_)
        refuse_(refusal);
    else
        alert(Beep::Information, QStringLiteral("\r\n") + refusal, BoxKind::Error);
    return false;
}

// The box's own menu, its 貼り付け (the item its text gives the paste key) judged first.
void PasteCheck::contextMenu(const QPoint &globalPos)
{
    const std::unique_ptr<QMenu> menu(box_->createStandardContextMenu());
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    for (QAction *action : menu->actions()) {
        if (action->objectName() != u"edit-paste"
            && (pasteKeys.isEmpty() || !action->text().endsWith(u'\t' + pasteKeys)))
            continue;
        action->setObjectName(QStringLiteral("edit-paste"));
        action->disconnect(box_);
        const QPointer<QLineEdit> box(box_);
        connect(action, &QAction::triggered, this, [this, box] {
            if (box && takes(QApplication::clipboard()->text()))
                box->paste();
        });
    }
    menu->exec(globalPos);
}

bool PasteCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != box_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
            && !takes(QApplication::clipboard()->text())) {
            event->accept();
            return true;
        }
        return false;
    case QEvent::ContextMenu:
        if (box_->contextMenuPolicy() != Qt::DefaultContextMenu)
            return false;
        contextMenu(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        // A move within the box adds nothing to it.
        if (drop->source() == box_ && drop->dropAction() != Qt::CopyAction)
            return false;
        if (drop->mimeData()
            && !takes(drop->mimeData()->text(),
                      box_->cursorPositionAt(drop->position().toPoint()))) {
            drop->ignore();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        QClipboard *clipboard = QApplication::clipboard();
        if (static_cast<QMouseEvent *>(event)->button() == Qt::MiddleButton
            && clipboard->supportsSelection()
            && !takes(clipboard->text(QClipboard::Selection), box_->cursorPosition())) {
            event->accept();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

} // namespace ui
