// The main window's save dialog is shared by the estimate's save and every export: each road
// through it asks before a file of the chosen name is replaced, whatever the road before it
// set.
#include "app/ZMmain.h"
#include "estimate/EstimateFixture.h"

#include "exchange/ui/HinOut.h"
#include "exchange/ui/ZMExp.h"
#include "exchange/ui/ZMExpHat.h"
#include "exchange/ui/ZMExpZai.h"
#include "masters/ui/TisOut.h"
#include "spreadsheet/ui/ExpExl.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

using testsupport::whenShown;

class SaveDialogRoadsTest : public EstimateFixtureOn<TFrmMain> {
protected:
    // An estimate of two lines, the second from a supplier, on its material-summary page.
    TFrmMis *estimateOnItsSummary()
    {
        TFrmMis *window = NewEstimate(*FrmDbm);
        addRow(folders.masters, QStringLiteral("Z6HAT.db"),
               {{"fCD", 7}, {"fMei", QStringLiteral("山田資材")}});
        addLine(window, 0, 1,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", 0},
                 {"fMei", QStringLiteral("型枠")},
                 {"fMSu", QStringLiteral("2")},
                 {"fMTan", QStringLiteral("1500")}});
        addLine(window, 0, 2,
                {{"fHinCD", QStringLiteral("1002")},
                 {"fGyoKu", 0},
                 {"fHinsyu", 100},
                 {"fMei", QStringLiteral("鉄筋")},
                 {"fMSu", QStringLiteral("3")},
                 {"fMTan", QStringLiteral("1000")},
                 {"fHatCD", 7}});
        window->Recalculate();
        whenShown<QDialog>([](QDialog *conditions) { conditions->accept(); });
        window->Item("K5")->trigger();
        EXPECT_EQ(window->ui->PgcMis->currentWidget(), window->ui->Tbs4);
        window->ui->CbHat->setCurrentIndex(1);
        emit window->ui->CbHat->activated(1);
        for (QMenu *menu : window->MergedMenus()) {
            if (menu->objectName() == QLatin1StringView("file1"))
                emit menu->aboutToShow();
        }
        return window;
    }
};

// Presses the button of the next modal dialog of that class, and closes it should it stay.
template<class Dialog>
void pressWhenShown(const char *button)
{
    whenShown<Dialog>([button](Dialog *dialog) {
        testsupport::child<QPushButton>(dialog, button)->click();
        if (dialog->isVisible())
            dialog->reject();
    });
}

struct Road {
    const char *name;
    // Runs the command and answers its dialog; the save dialog's answer is queued.
    void (*take)(TFrmMain &main, TFrmMis &window);
};

class EveryRoadTest : public SaveDialogRoadsTest, public ::testing::WithParamInterface<Road> { };

// The estimate's 名前を付けて保存 turns the dialog's own question off (it asks itself, of the
// name with its extension); the road after it asks all the same, and of the very file it
// writes: a name typed without an extension (or ending in a dot) is the name the dialog
// answers, never one the road completes after the question.
TEST_P(EveryRoadTest, AsksBeforeReplacingAFile)
{
    TFrmMis *window = estimateOnItsSummary();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("見積")});
    window->Item("SaveAs1")->trigger();
    ASSERT_EQ(dialogs.fileDialogs.size(), 1);
    EXPECT_FALSE(dialogs.fileDialogs[0].overwritePrompt);
    ASSERT_TRUE(QFileInfo::exists(files + QStringLiteral("見積.zk7")));

    int shown = 1;
    for (const QString &typed : {QStringLiteral("出力"), QStringLiteral("末尾点.")}) {
        SCOPED_TRACE(typed.toStdString());
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + typed});
        GetParam().take(*main, *window);
        ASSERT_EQ(dialogs.fileDialogs.size(), ++shown)
            << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.fileDialogs.last().overwritePrompt);
        // The dialog asks about the typed name, its extension added when the name has no dot;
        // that name is the one it answers, and the one written.
        QString extension = dialogs.fileDialogs.last().defaultExt;
        if (extension.startsWith(u'.'))
            extension.remove(0, 1);
        const QString asked = typed.contains(u'.') || extension.isEmpty()
            ? files + typed
            : files + typed + u'.' + extension;
        const QString answered = main->SaveDialog().fileName;
        EXPECT_EQ(answered, asked);
        const QString stem = typed.endsWith(u'.') ? typed.chopped(1) : typed;
        EXPECT_EQ(QDir(files).entryList({stem + u'*'}, QDir::Files),
                  QStringList {QFileInfo(answered).fileName()});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, EveryRoadTest,
    ::testing::Values(Road {"CustomerExport",
                            [](TFrmMain &main, TFrmMis &) {
                                pressWhenShown<TFrTisExp>("BtnOk");
                                main.findChild<QAction *>(QStringLiteral("N24"))->trigger();
                            }},
                      Road {"ItemTextExport",
                            [](TFrmMain &main, TFrmMis &) {
                                pressWhenShown<TFrmHOut>("Button1");
                                main.findChild<QAction *>(QStringLiteral("MnHOut"))->trigger();
                            }},
                      Road {"EstimateTextExport",
                            [](TFrmMain &, TFrmMis &window) {
                                pressWhenShown<TFrmExp>("BtnOk");
                                window.Item("MnExp")->trigger();
                            }},
                      Road {"SpreadsheetOutput",
                            [](TFrmMain &, TFrmMis &window) {
                                pressWhenShown<TFrExpExl>("BtOk");
                                window.Item("N16")->trigger();
                            }},
                      Road {"MaterialSummaryExport",
                            [](TFrmMain &, TFrmMis &window) {
                                pressWhenShown<TFrmExp3>("BtnOk");
                                window.Item("MnExp3")->trigger();
                            }},
                      Road {"PurchaseOrderExport",
                            [](TFrmMain &, TFrmMis &window) {
                                pressWhenShown<TFrmExp2>("BtnOk");
                                window.Item("MnExp2")->trigger();
                            }}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
