// The roads recorder: runs the program's roads headless in a home of its own and prints what
// they do, one line per observation, the same on every run. A restructuring records the roads
// before its first step and after its last and compares the two (scripts/record-roads.sh).
//   roads_record [SECTION...]   the sections "menus", "files", "typed"; all when none named
#include "RoadSections.h"
#include "Roads.h"
#include "TypedRun.h"

#include "platform/ui/ErrorHandler.h"

#include <QElapsedTimer>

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

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(passOn);
    typed::Home home;
    ui::Application app(argc, argv);
    QStringList sections = QApplication::arguments().mid(1);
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
    for (const QString &line : roads::recorded())
        std::printf("%s\n", line.toUtf8().constData());
    std::fprintf(stderr, "roads_record: %lld lines in %lld s\n",
                 static_cast<long long>(roads::recorded().size()), clock.elapsed() / 1000);
    return 0;
}
