// The roads recorder: runs the program's roads headless in a home of its own and prints what
// they do, one line per observation, the same on every run. A restructuring records the roads
// before its first step and after its last and compares the two (scripts/record-roads.sh).
//   roads_record [SECTION...]   the sections "menus", "files", "typed"; all when none named
//   roads_record --compare KEPT [SECTION...]
//                               the record compared with the kept one (CTest's check of the
//                               menu walk): exit 1 when they differ, the new record written
//                               beside, in the current folder, for `diff -u`
#include "RoadSections.h"
#include "Roads.h"
#include "TypedRun.h"

#include "platform/ui/ErrorHandler.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

namespace {

// Qt's messages to the error stream, but the offscreen platform's notes on what it cannot do
// (raise a window, …), which every window would repeat.
void passOn(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1StringView("This plugin does not support")))
        return;
    std::fprintf(stderr, "%s\n", qFormatLogMessage(type, context, message).toUtf8().constData());
}

// The record against the kept one: true when the same; otherwise the first lines that differ
// are printed and the record is written as "<kept name>.new" in the current folder.
bool sameAsKept(const QString &keptPath, const QStringList &record, const QString &folder)
{
    QFile kept(keptPath);
    if (!kept.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "roads_record: no kept record %s\n", keptPath.toUtf8().constData());
        return false;
    }
    QStringList keptLines = QString::fromUtf8(kept.readAll()).split(u'\n');
    if (!keptLines.isEmpty() && keptLines.last().isEmpty())
        keptLines.removeLast();
    if (keptLines == record)
        return true;
    qsizetype first = 0;
    while (first < keptLines.size() && first < record.size() && keptLines[first] == record[first])
        ++first;
    std::fprintf(stderr, "roads_record: the record differs from %s at line %lld:\n",
                 keptPath.toUtf8().constData(), static_cast<long long>(first + 1));
    for (qsizetype i = first; i < std::min(keptLines.size(), first + 5); ++i)
        std::fprintf(stderr, "- %s\n", keptLines[i].toUtf8().constData());
    for (qsizetype i = first; i < std::min(record.size(), first + 5); ++i)
        std::fprintf(stderr, "+ %s\n", record[i].toUtf8().constData());
    const QString written = folder + u'/' + QFileInfo(keptPath).fileName() + QStringLiteral(".new");
    QFile out(written);
    if (out.open(QIODevice::WriteOnly))
        out.write((record.join(u'\n') + u'\n').toUtf8());
    std::fprintf(stderr, "roads_record: the new record is %s\n",
                 QFileInfo(written).absoluteFilePath().toUtf8().constData());
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(passOn);
    const QString startedIn = QDir::currentPath(); // the run moves into a home of its own
    typed::Home home;
    ui::Application app(argc, argv);
    QStringList sections = QApplication::arguments().mid(1);
    QString kept;
    if (sections.value(0) == QLatin1StringView("--compare") && sections.size() > 1) {
        kept = sections[1];
        sections = sections.mid(2);
    }
    if (sections.isEmpty())
        sections = {QStringLiteral("menus"), QStringLiteral("files"), QStringLiteral("typed")};
    QElapsedTimer clock;
    clock.start();
    {
        roads::Program program;
        roads::section(QStringLiteral("start"));
        roads::note(QStringLiteral("main window \"%1\"").arg(program.main->windowTitle()));
        for (const QString &name : sections) {
            std::fprintf(stderr, "roads_record: %s (%lld s)\n", name.toUtf8().constData(),
                         clock.elapsed() / 1000);
            if (name == QLatin1StringView("menus"))
                roads::recordMenuWalk();
            else if (name == QLatin1StringView("files"))
                roads::recordFileRoads();
            else if (name == QLatin1StringView("typed"))
                roads::recordTypedRoads();
            else
                std::fprintf(stderr, "roads_record: no section %s\n", name.toUtf8().constData());
        }
    }
    std::fprintf(stderr, "roads_record: %lld lines in %lld s\n",
                 static_cast<long long>(roads::recorded().size()), clock.elapsed() / 1000);
    if (!kept.isEmpty())
        return sameAsKept(kept, roads::recorded(), startedIn) ? 0 : 1;
    for (const QString &line : roads::recorded())
        std::printf("%s\n", line.toUtf8().constData());
    return 0;
}
