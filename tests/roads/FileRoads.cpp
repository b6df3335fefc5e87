// Files opened and saved: every estimate format the program opens, each opened through
// ﾌｧｲﾙ > 開く, its rows recorded, saved through 名前を付けて保存 as a current file (its bytes'
// digest recorded), opened again and its rows compared. The files: the sample, the current
// format's test fixtures, the sample written in each earlier and sibling format by
// 見積書変換, and a file of the character-mode edition.
#include "RoadSections.h"
#include "Roads.h"

#include "files/DosTestData.h"
#include "platform/db/Table.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace roads {

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// 見積書変換 of the estimate into the kind of the dialog's item, saved as the path; a loss
// of what the format cannot hold is agreed to.
void convert(QWidget *estimate, int item, const QString &path)
{
    heading(QStringLiteral("見積書変換 into ") + QFileInfo(path).fileName());
    program().windows.answer("TFrmCvt1", [item](QWidget *dialog) {
        auto *choice
            = dialog->findChild<QAbstractButton *>(QStringLiteral("RgFile1Item%1").arg(item));
        auto *ok = dialog->findChild<QAbstractButton *>(QStringLiteral("Button1"));
        if (!choice || !ok) {
            note(QStringLiteral("the conversion dialog lacks its controls"));
            return;
        }
        choice->click();
        ok->click();
        note(dialog->isVisible() ? QStringLiteral("→ OK, the dialog stays")
                                 : QStringLiteral("→ OK"));
        if (dialog->isVisible())
            dialog->close();
    });
    program().boxes.answerFile(path);
    program().boxes.answer(QStringLiteral("変換しますか？"), ui::Answer::Yes);
    run(estimateCommand(estimate, "N11"));
    program().boxes.forgetAnswers();
    program().windows.forgetAnswers();
    noteFile(path);
}

// A file of the character-mode edition: the cover with its subject and total, a level row
// and its level with one priced line, at the tax rate in use.
QByteArray characterModeFile()
{
    using namespace dostest;
    Table settings(program().folders.work, QStringLiteral("Z9drv.DB"));
    settings.Open();
    settings.First();
    const int rate = settings.FieldByName("fZRitsu").AsInteger();
    Record header1, header3;
    header1.be16(243, rate * 10);
    header3.headerReal(0, 5000);
    Record levelRow = line(0, 1, 1, 0, 5000);
    levelRow.text(23, QStringLiteral("仮設工事"));
    return file({level(0, 0), levelRow, level(1, 0), line(0, 1001, 2, 2500, 5000)}, header1,
                Record(), header3);
}

// 名前を付けて保存 into the path, answered in its dialog; the file's digest.
bool saveAs(QWidget *estimate, const QString &path)
{
    program().boxes.answerFile(path);
    run(estimateCommand(estimate, "SaveAs1"));
    program().boxes.forgetAnswers();
    noteFile(path);
    return QFileInfo::exists(path);
}

// Opened, recorded, saved as a current file, opened again and compared. A save refused
// because the totals do not match the lines is tried again after 見積書 > 再計算, as its
// message asks.
void fileRoad(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    heading(QStringLiteral("open ") + name);
    QWidget *estimate = openFile(path);
    if (!estimate)
        return;
    note(QStringLiteral("window \"%1\"").arg(estimate->windowTitle()));
    const Rows opened = storedRows(keyOf(estimate));
    noteRows(opened);

    const QString saved = program().files + QStringLiteral("saved/")
        + QFileInfo(path).completeBaseName() + u'_' + QFileInfo(path).suffix()
        + QStringLiteral(".zk7");
    heading(QStringLiteral("save ") + name + QStringLiteral(" as ") + QFileInfo(saved).fileName());
    if (!saveAs(estimate, saved)) {
        heading(QStringLiteral("recalculate ") + name + QStringLiteral(" and save it again"));
        answerDialog("TFrSai1");
        run(estimateCommand(estimate, "K11"));
        program().windows.forgetAnswers();
        noteChanges(opened, storedRows(keyOf(estimate)));
        saveAs(estimate, saved);
    }
    note(QStringLiteral("window \"%1\"").arg(estimate->windowTitle()));
    closeEstimate(estimate);
    takeBackups();
    if (!QFileInfo::exists(saved))
        return;

    heading(QStringLiteral("open the saved ") + QFileInfo(saved).fileName()
            + QStringLiteral(": its rows against the opened ") + name);
    QWidget *again = openFile(saved);
    if (!again)
        return;
    noteChanges(opened, storedRows(keyOf(again)));
    closeEstimate(again);
    takeBackups();
}

} // namespace

void recordFileRoads()
{
    section(QStringLiteral("files opened and saved"));
    const QString folder = program().files;
    QDir().mkpath(folder + QStringLiteral("saved"));

    QStringList paths {program().freshSample()};
    for (const char *fixture : {"one-of-each.zk7", "levels-and-links.zk7"}) {
        const QString copy = folder + QString::fromLatin1(fixture);
        QFile::remove(copy);
        QFile::copy(QStringLiteral(ZM_FILE_FIXTURES "/") + QString::fromLatin1(fixture), copy);
        paths.append(copy);
    }

    // The sample in every format 見積書変換 writes: the earlier formats of the program's own
    // are opened below, the sibling products' are only written.
    QWidget *sample = nullptr;
    {
        Muted muted;
        sample = openSample(-1);
    }
    if (sample) {
        static const char *const kinds[] = {"zk6", "zk5", "zk4", "zk3", "zq2", "zq1", "zw1"};
        for (int item = 0; item < int(std::size(kinds)); ++item) {
            const QString path
                = folder + QStringLiteral("見本.") + QString::fromLatin1(kinds[item]);
            convert(sample, item, path);
            if (item < 4)
                paths.append(path);
        }
        Muted muted;
        closeEstimate(sample);
    }
    const QString characterMode = folder + QStringLiteral("旧見積.zv4");
    writeFile(characterMode, characterModeFile());
    paths.append(characterMode);

    for (const QString &path : paths)
        fileRoad(path);
}

} // namespace roads
