#include "platform/sys/IniFile.h"

#include "platform/sys/IoError.h"
#include "platform/text/Cp932.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override { path = testsupport::freshDir(QStringLiteral("ini")) + "/zmro.ini"; }

    void writeRaw(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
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
    ini.deleteKey("Path", "AliasHin");
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(IniFileTest, ReadsAsTheProfileFunctions)
{
    writeRaw("; written by hand\r\n[Other]\r\nDatDir=/other/\r\n\r\n[path]\r\n AliasIni = /x/ \r\n"
             "RepDir=\"/quoted dir/\"\r\nHbkDir=\r\n");
    IniFile ini(path);
    EXPECT_EQ(ini.readString("Path", "aliasini"), QStringLiteral("/x/"));
    EXPECT_EQ(ini.readString("PATH", "RepDir"), QStringLiteral("/quoted dir/"));
    EXPECT_EQ(ini.readString("Path", "HbkDir", "default"), QString()); // empty is a value
    EXPECT_EQ(ini.readString("Path", "DatDir", "default"), QStringLiteral("default"));
    EXPECT_TRUE(ini.valueExists("Path", "HbkDir"));
}

TEST_F(IniFileTest, WritesKeepTheRestOfTheFile)
{
    writeRaw("; comment\r\n[Path]\r\nAliasIni=/a/\r\n\r\n[Other]\r\nX=1\r\n");
    IniFile ini(path);
    ini.writeString("Path", "DatDir", QString::fromUtf8("/見積/"));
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
