/*
 * Checks how keys are read from, written to and deleted from an INI file, down to the bytes on
 * disk. Each fixture test owns one path in a fresh folder: writeRaw lays down the starting bytes,
 * an IniFile works on the same path, and readRaw shows what came out. Failure tests expect an
 * IoError that carries the path. The last test swaps the low-level write for a failing one through
 * a hook that stays set until it is cleared.
 */
#include "platform/sys/IniFile.h"

#include "platform/sys/FileWrite.h"
#include "platform/sys/IoError.h"
#include "platform/text/Cp932.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Only the folder is made here. zmro.ini does not exist until a test writes it, which the
    // defaults test depends on.
    void SetUp() override { path = testsupport::freshDir(QStringLiteral("ini")) + "/zmro.ini"; }

    void writeRaw(const QByteArray &bytes)
    {
        // The destructor of f closes and so flushes the file, before an IniFile looks at it. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives the same empty array as an empty file.
    QByteArray readRaw()
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QString path;
};

} // namespace

TEST_F(IniFileTest, MissingFileGivesDefaults)
{
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Path", "AliasIni", "none"), QStringLiteral("none"));
    EXPECT_FALSE(ini.valueExists("Path", "AliasIni"));
    // Deleting a key from a missing file must not create the file as a side effect.
    ini.deleteKey("Path", "AliasHin");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IniFileTest, ReadsAsTheProfileFunctions)
{
    // Section and key names match without regard to case, blanks around key and value are dropped,
    // and so is a pair of quotes around the value.
    writeRaw("; written by hand\r\n[Other]\r\nDatDir=/other/\r\n\r\n[path]\r\n AliasIni = /x/ \r\n"
             "RepDir=\"/quoted dir/\"\r\nHbkDir=\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Path", "aliasini"), QStringLiteral("/x/"));
    EXPECT_EQ(ini.readString("PATH", "RepDir"), QStringLiteral("/quoted dir/"));
    EXPECT_EQ(ini.readString("Path", "HbkDir", "default"), QString()); // empty is a value
    // DatDir stands only under [Other], so a lookup in [Path] must not find it.
    EXPECT_EQ(ini.readString("Path", "DatDir", "default"), QStringLiteral("default"));
    EXPECT_TRUE(ini.valueExists("Path", "HbkDir"));
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    writeRaw("; comment\r\n[Path]\r\nAliasIni=/a/\r\n\r\n[Other]\r\nX=1\r\n");
    IniFile ini(path);
    // A new key goes after the last key of its section, ahead of the blank line before [Other].
    ini.writeString("Path", "DatDir", QString::fromUtf8("/見積/"));
    // An existing key is replaced where it stands and takes the caller's spelling: AliasIni=/a/
    // becomes ALIASINI=/b/.
    ini.writeString("path", "ALIASINI", "/b/");
    ini.writeString("New", "K", "v");
    EXPECT_EQ(readRaw(),
              QByteArray("; comment\r\n[Path]\r\nALIASINI=/b/\r\nDatDir=")
                  + cp932::fromUnicode(QString::fromUtf8("/見積/"))
                  + "\r\n\r\n[Other]\r\nX=1\r\n[New]\r\nK=v\r\n");
    ini.deleteKey("Path", "aliasini");
    EXPECT_FALSE(ini.valueExists("Path", "AliasIni"));
    EXPECT_EQ(ini.readString("Path", "DatDir"), QString::fromUtf8("/見積/"));
    EXPECT_EQ(ini.readString("Other", "X"), QStringLiteral("1"));
}

TEST_F(IniFileTest, FoldersEndWithASeparator)
{
    IniFile ini(path);
    ini.writeFolder("Path", "RepDir", "/reports");
    ini.writeFolder("Path", "DatDir", "/data/");
    // An empty folder stays empty; a separator added to it would turn "no folder" into the root
    // folder.
    ini.writeFolder("Path", "HbkDir", QString());
    EXPECT_EQ(ini.readString("Path", "RepDir"), QStringLiteral("/reports/"));
    EXPECT_EQ(ini.readString("Path", "DatDir"), QStringLiteral("/data/"));
    EXPECT_EQ(ini.readString("Path", "HbkDir", "x"), QString());
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenRaisesAnError)
{
    IniFile ini(path + "/missing/zmro.ini");
    try {
        ini.writeString("Path", "DatDir", "/d/");
        FAIL() << "no error";
    } catch (const IoError &e) {
        EXPECT_EQ(e.fileName(), ini.path());
        EXPECT_TRUE(e.message().contains(ini.path()));
    }
}

namespace {

// A disk that takes a few bytes (a short write) and then is full.
ssize_t writeUntilFull(int fd, const void *data, size_t size)
{
    // The calls alternate: the first accepts at most 4 bytes, the second fails and resets the
    // flag, so the next write sequence starts with a short write again.
    static bool full = false;
    if (full) {
        full = false;
        errno = ENOSPC;
        return -1;
    }
    full = true;
    return ::write(fd, data, std::min<size_t>(size, 4));
}
ssize_t failNotPermitted(int, const void *, size_t)
{
    errno = EIO;
    return -1;
}

} // namespace

// A failed write names the file and says why, and the file stays as it was.
TEST_F(IniFileTest, AFailedWriteSaysWhyAndKeepsTheFile)
{
    struct Case {
        filewrite::WriteHook hook;
        QString reason;
    };
    const Case cases[] = {
        {&writeUntilFull, QStringLiteral("ディスクの空き容量が足りません。")},
        {&failNotPermitted, QStringLiteral("ディスクの読み書き中にエラーが発生しました。")},
    };
    for (const Case &c : cases) {
        // The starting file is laid down before the hook is set.
        writeRaw("[Path]\r\nDatDir=C:\\d\\\r\n");
        IniFile ini(path);
        filewrite::setWriteHook(c.hook);
        try {
            ini.writeString("Path", "HinDir", "/h/");
            filewrite::setWriteHook(nullptr);
            ADD_FAILURE() << "no error";
        } catch (const IoError &e) {
            // The hook is cleared on both ways out, or later writes through it would fail too.
            filewrite::setWriteHook(nullptr);
            EXPECT_EQ(e.message(), path + QStringLiteral(" に書き込めません。\r\n") + c.reason);
        }
        EXPECT_EQ(readRaw(), QByteArray("[Path]\r\nDatDir=C:\\d\\\r\n"));
        // zmro.ini must be the only file left, so a temporary file forgotten by the failed write
        // would show here.
        EXPECT_EQ(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList {"zmro.ini"});
    }
}
