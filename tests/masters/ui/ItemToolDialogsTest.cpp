/*
 * Checks by font metrics that the captions in the item tools' dialogs are no wider than their
 * controls. One test builds the dialogs over a single stored item, shows them in turn and measures
 * their visible buttons and labels. When ZM_SHOTS is set, the same loop also saves pictures, and
 * the item window is opened afterwards for one more.
 */
#include "ItemMasterFixture.h"

#include "masters/ui/Hpt.h"
#include "masters/ui/Image1.h"
#include "masters/ui/Replace1.h"
#include "masters/ui/TanHen5.h"
#include "masters/ui/ZMHani2.h"
#include "masters/ui/ZMHin.h"
#include "platform/sys/Jpeg.h"
#include "support/ModalDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QToolButton>

namespace {

class ItemToolDialogsTest : public ItemMasterFixture { };

// Every caption of the item tools' dialogs fits its control; with ZM_SHOTS naming a folder
// each dialog is saved there as a picture, and so is the item window with its picture panel.
TEST_F(ItemToolDialogsTest, CaptionsFit)
{
    addClass(1, 100);
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    addItem(1001, {{"fMei", QStringLiteral("異形鉄筋 D10")}, {"fImage", jpeg::encode(picture)}});
    // Declared before the list of dialogs: locals are destroyed in reverse order, so the dialogs
    // built on this table go before it does.
    Table items(folders.items, QStringLiteral("Z9HINMEI.DB"));
    items.Open();
    std::vector<std::pair<const char *, std::unique_ptr<QDialog>>> windows;
    // No rows are chosen for the tools that take bookmarks; only their captions matter here.
    windows.emplace_back("tan5", std::make_unique<TFrmTan5>(items, QList<Bookmark> {}));
    windows.emplace_back("kake1", std::make_unique<TFrmKake1>(items, QList<Bookmark> {}));
    windows.emplace_back("rpl", std::make_unique<TFrmRpl>(items, QList<Bookmark> {}));
    windows.emplace_back("hani2", std::make_unique<TFrmHani2>());
    windows.emplace_back("hani3", std::make_unique<TFrmHani3>());
    windows.emplace_back("hani4", std::make_unique<TFrmHani4>(items));
    windows.emplace_back("hpt", std::make_unique<TFrmHpt>());
    // Kept under its own type until the picture is loaded, because the list holds plain QDialog
    // pointers.
    auto image = std::make_unique<TFrImage>();
    image->LoadLinePicture(items, false);
    windows.emplace_back("image", std::move(image));
    const QString shots = qEnvironmentVariable("ZM_SHOTS");
    for (auto &[name, dialog] : windows) {
        SCOPED_TRACE(name);
        dialog->show();
        // Lets the pending show and layout events run, so the widths measured below are the final
        // ones.
        QApplication::processEvents();
        for (auto *control : dialog->findChildren<QAbstractButton *>()) {
            // Hidden controls and those without text, such as icon buttons, have no caption to
            // measure.
            if (!control->isVisible() || control->text().isEmpty())
                continue;
            SCOPED_TRACE(control->objectName().toStdString());
            // Tool buttons need room for the text alone, other buttons for 24 pixels more: a
            // caption 60 wide asks for a push button of at least 84.
            const int box = qobject_cast<QToolButton *>(control) ? 0 : 24;
            // A failed expectation does not stop the loop, so one run reports every caption that
            // is too wide, with the dialog and control named by the traces.
            EXPECT_LE(control->fontMetrics().horizontalAdvance(control->text()) + box,
                      control->width());
        }
        for (auto *label : dialog->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty())
                continue;
            SCOPED_TRACE(label->objectName().toStdString());
            // Labels get no allowance; the text may fill the whole width.
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width());
        }
        if (!shots.isEmpty())
            dialog->grab().save(shots
                                + QStringLiteral("/item-tool-%1.png").arg(QLatin1StringView(name)));
    }
    // Nothing is measured in this part; it only takes the picture, so it is skipped when no folder
    // is named.
    if (!shots.isEmpty()) {
        TFrmHin w;
        w.ShowPage(TFrmHin::Items);
        w.resize(1000, 560);
        w.show();
        testsupport::child<QToolButton>(&w, "SpPic")->click();
        QApplication::processEvents();
        w.grab().save(shots + QStringLiteral("/item-window-pictures.png"));
    }
}

} // namespace
