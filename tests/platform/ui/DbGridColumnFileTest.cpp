/*
 * Saves a grid's columns to a file and loads them into a second grid to compare field, caption,
 * width, alignment and visibility, then checks that a failed load reports false and keeps the
 * columns already there.
 */
#include "platform/ui/DbGridColumnFile.h"
#include "platform/ui/DbGrid.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(DbGridColumnFile, ColumnsComeBackInOrderWithTheirSettings)
{
    const QString path
        = testsupport::freshDir(QStringLiteral("cols")) + QStringLiteral("/grid.dat");
    DBGrid from;
    DBGridColumn &a = from.Columns().Add();
    a.SetFieldName(QStringLiteral("fMei"));
    // The tab inside the caption must come back as part of the text.
    a.SetTitleCaption(QStringLiteral("品\t名"));
    a.SetWidth(120);
    a.SetTitleAlignment(Qt::AlignHCenter);
    DBGridColumn &b = from.Columns().Add();
    b.SetFieldName(QStringLiteral("fCD"));
    b.SetVisible(false);
    b.SetAlignment(Qt::AlignRight);
    ASSERT_TRUE(gridcolumns::save(from.Columns(), path));

    DBGrid to;
    ASSERT_TRUE(gridcolumns::load(to.Columns(), path));
    // Stops here on a wrong count, since the checks below index both columns; the hidden one
    // counts too.
    ASSERT_EQ(to.Columns().Count(), 2);
    EXPECT_EQ(to.Columns()[0].FieldName(), QStringLiteral("fMei"));
    EXPECT_EQ(to.Columns()[0].TitleCaption(), QStringLiteral("品\t名"));
    EXPECT_EQ(to.Columns()[0].Width(), 120);
    EXPECT_EQ(to.Columns()[0].TitleAlignment(), Qt::AlignHCenter);
    EXPECT_FALSE(to.Columns()[1].Visible());
    EXPECT_EQ(to.Columns()[1].Alignment(), Qt::Alignment(Qt::AlignRight));
}

TEST(DbGridColumnFile, AMissingOrForeignFileLeavesTheColumns)
{
    const QString dir = testsupport::freshDir(QStringLiteral("cols"));
    DBGrid grid;
    // With one column beforehand, a final count of 1 rules out both clearing and appending.
    grid.Columns().Add().SetFieldName(QStringLiteral("fCD"));
    EXPECT_FALSE(gridcolumns::load(grid.Columns(), dir + QStringLiteral("/none.dat")));
    QFile f(dir + QStringLiteral("/other.dat"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("\x01\x02garbage");
    // Closing flushes the buffered bytes, so the load by name finds them on disk.
    f.close();
    EXPECT_FALSE(gridcolumns::load(grid.Columns(), f.fileName()));
    EXPECT_EQ(grid.Columns().Count(), 1);
}

} // namespace
