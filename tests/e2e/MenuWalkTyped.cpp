// Every enabled command of the menus and tool bars run once on a real X display, first with no
// estimate open, then with the sample estimate open and active on each of its pages: each
// command returns, every dialog it shows goes when dismissed, and what it leaves open closes
// again. Built above all for the sanitizer
// build (scripts/sanitize.sh), where a fault in any command, or in closing what it opened,
// fails the run.
#include "TypedRun.h"

#include "app/StarterData.h"
#include "app/ZMmain.h"
#include "estimate/EstimateRoads.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

using namespace typed;

// Left out: they end the program (終了; the index repair ends it once done).
const QSet<QString> kLeftOut = {QStringLiteral("Exit1"), QStringLiteral("MnMIndex1")};

// Dismisses a modal dialog or popup menu a command shows once it has stood for a moment, as a
// user's Esc would: the command's own loop then goes on. Before a dialog goes, `inside` runs
// once on it (the dialog's own menus), while a dismisser of its own takes what that opens.
class Dismisser {
public:
    explicit Dismisser(QWidget *spare = nullptr) : spare_(spare)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(25);
    }
    std::function<void(QWidget *)> inside;
    int dismissed = 0;

private:
    void tick()
    {
        QWidget *open = QApplication::activePopupWidget();
        if (!open)
            open = QApplication::activeModalWidget();
        if (!open || open == spare_ || open != seen_) {
            seen_ = open;
            return;
        }
        seen_ = nullptr;
        if (inside && !qobject_cast<QMenu *>(open) && !walked_.contains(open)) {
            walked_.append(open);
            const QPointer<QWidget> dialog(open);
            Dismisser nested(open);
            inside(open);
            dismissed += nested.dismissed;
            if (!dialog || !dialog->isVisible())
                return;
        }
        ++dismissed;
        if (auto *dialog = qobject_cast<QDialog *>(open))
            dialog->reject();
        else
            open->close();
    }

    QTimer timer_;
    QWidget *spare_;
    QPointer<QWidget> seen_;
    QList<QPointer<QWidget>> walked_;
};

QString label(const QAction *action)
{
    QString text = action->text();
    text.remove(u'&');
    return action->objectName().isEmpty() ? text : action->objectName() + u' ' + text;
}

class Walk {
public:
    Walk(Program &program, const QString &sample)
        : main_(program.main.get()), dialogs_(program.dialogs), sample_(sample)
    { }

    // Every command of the menu bar and the tool bars, the menus as they stand when opened,
    // and of the estimate's own popup menus.
    void all(const QString &stage)
    {
        stage_ = stage;
        for (int i = 0; i < main_->menuBar()->actions().size(); ++i) {
            const QPointer<QAction> title = main_->menuBar()->actions().value(i);
            if (title && title->isVisible() && title->isEnabled() && title->menu())
                menu(stage, title->menu());
        }
        for (QToolBar *bar : main_->findChildren<QToolBar *>()) {
            for (const QPointer<QAction> &action : listOf(bar->actions()))
                command(stage, action);
        }
        if (estimatePage >= 0) {
            keepEstimate();
            for (QMenu *popup : estimate_->findChildren<QMenu *>())
                menu(stage, popup);
        }
    }

    // The popup menus of a dialog a command shows.
    void inside(QWidget *dialog)
    {
        const QString stage
            = stage_ + u' ' + QString::fromLatin1(dialog->metaObject()->className());
        for (QMenu *popup : dialog->findChildren<QMenu *>())
            menu(stage, popup);
    }

    // Keeps the sample estimate open and active on this page (-1: no estimate kept).
    int estimatePage = -1;
    int run = 0;

private:
    static QList<QPointer<QAction>> listOf(const QList<QAction *> &actions)
    {
        QList<QPointer<QAction>> list;
        for (QAction *action : actions)
            list.append(action);
        return list;
    }

    void menu(const QString &stage, QMenu *menu)
    {
        emit menu->aboutToShow(); // the enabled states as the menu shows them
        for (const QPointer<QAction> &action : listOf(menu->actions())) {
            if (!action || action->isSeparator() || !action->isVisible() || !action->isEnabled())
                continue;
            if (action->menu())
                this->menu(stage, action->menu());
            else
                command(stage, action);
        }
        emit menu->aboutToHide();
    }

    void command(const QString &stage, const QPointer<QAction> &action)
    {
        if (!action || action->isSeparator() || !action->isVisible() || !action->isEnabled()
            || action->menu() || kLeftOut.contains(action->objectName()))
            return;
        const QString name = stage + u' ' + label(action);
        if (done_.contains(name))
            return;
        done_.insert(name);
        step(name);
        const QList<QWidget *> windowsBefore = QApplication::topLevelWidgets();
        const QList<QMdiSubWindow *> subsBefore = main_->MdiClient()->subWindowList();
        const qsizetype boxesBefore = dialogs_.boxes.size();
        action->trigger();
        // A short pause handles what the command queued; its dialogs are the dismisser's, so
        // the walk waits no longer than its record needs (the same commands, boxes and
        // dismissals at any pause).
        settle(15);
        ++run;
        for (qsizetype i = boxesBefore; i < dialogs_.boxes.size(); ++i)
            std::printf("   box: %s\n", dialogs_.boxes[i].text.simplified().toUtf8().constData());
        tidy(windowsBefore, subsBefore);
    }

    // Closes what the command left open; an estimate stays open where the walk keeps one.
    void tidy(const QList<QWidget *> &windowsBefore, const QList<QMdiSubWindow *> &subsBefore)
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !windowsBefore.contains(window))
                window->close();
        }
        for (QMdiSubWindow *sub : main_->MdiClient()->subWindowList()) {
            if (!subsBefore.contains(sub))
                closeSub(sub);
        }
        settle(10);
        if (estimatePage >= 0 && !QApplication::activeModalWidget())
            keepEstimate();
    }

public:
    void keepEstimate()
    {
        if (!estimate_ || !estimate_->SubWindow()) {
            estimate_ = OpenEstimate(*FrmDbm, sample_, EstimateOpenMode::Normal);
            check(estimate_ != nullptr, QStringLiteral("the sample estimate open"));
            if (!estimate_)
                return;
        }
        if (main_->MdiClient()->activeSubWindow() != estimate_->SubWindow())
            main_->MdiClient()->setActiveSubWindow(estimate_->SubWindow());
        auto *pages = estimate_->findChild<QTabWidget *>(QStringLiteral("PgcMis"));
        if (pages->currentIndex() != estimatePage)
            pages->setCurrentIndex(estimatePage);
        settle(10);
    }

private:
    void closeSub(QMdiSubWindow *sub)
    {
        if (auto *window = qobject_cast<TFrmMis *>(sub->widget()))
            window->Document().ForgetChanges(); // no question of saving
        sub->close();
    }

    TFrmMain *main_;
    ui::ScriptedDialogs &dialogs_;
    QString stage_;
    QString sample_;
    QPointer<TFrmMis> estimate_;
    QSet<QString> done_;
};

} // namespace

int main(int argc, char **argv)
{
    Home home;
    QApplication app(argc, argv);
    // The sample estimate as the install step writes it, made apart: its data module would
    // take the place of the program's.
    QTemporaryDir sampleRoot;
    InstallForUser(sampleRoot.path());
    const InstallFolders sampleFolders = InstallFolders::under(sampleRoot.path());
    WriteSampleEstimate(sampleFolders);
    const QString sample = QDir(sampleFolders.estimates).filePath(SampleEstimateFileName());

    Program program(1500);
    // The installed item master listed and in use, as the first start leaves it.
    {
        Table masters(program.folders.work, QStringLiteral("Z9hink.DB"));
        masters.Open();
        masters.Append();
        masters.FieldByName("fCD").SetAsInteger(1);
        masters.FieldByName("fMei").SetAsString(QStringLiteral("標準"));
        masters.FieldByName("fPath").SetAsString(program.folders.items);
        masters.Post();
        DataSet &settings = program.dbm.TblDrv;
        if (settings.IsEmpty())
            settings.Append();
        else
            settings.Edit();
        settings.FieldByName("fHikCD").SetAsInteger(1);
        settings.Post();
    }
    Dismisser dismisser;
    Walk walk(program, sample);
    dismisser.inside = [&walk](QWidget *dialog) { walk.inside(dialog); };

    walk.all(QStringLiteral("[no estimate]"));

    for (int page = 0; page < 3; ++page) {
        step(QStringLiteral("the sample estimate on page %1").arg(page));
        walk.estimatePage = page;
        walk.keepEstimate();
        walk.all(QStringLiteral("[estimate page %1]").arg(page));
    }

    check(walk.run > 300, QStringLiteral("%1 commands run").arg(walk.run));
    std::printf("%d commands run, %d dialogs and menus dismissed\n", walk.run, dismisser.dismissed);
    for (QMdiSubWindow *sub : program.main->MdiClient()->subWindowList()) {
        if (auto *window = qobject_cast<TFrmMis *>(sub->widget()))
            window->Document().ForgetChanges();
    }
    return finish();
}
