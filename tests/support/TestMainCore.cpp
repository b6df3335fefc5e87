#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

// The main of the test programs of the layers below the widgets: a QCoreApplication only,
// so that code reaching for a widget or a box fails its test.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);

    // Isolate the process before Qt reads any of these.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    const QByteArray h = home.path().toLocal8Bit();
    setenv("HOME", h.constData(), 1);
    setenv("XDG_CONFIG_HOME", (h + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (h + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (h + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", h.constData(), 1);

    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("zmro-tests"));
    return RUN_ALL_TESTS();
}
