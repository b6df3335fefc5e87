/*
 * Checks how a list of saved columns is applied to a line grid. Each test starts from a fresh
 * model of twenty columns, passes a list to ApplyLineGridColumns and reads the model back. A
 * filled list decides the column count, below or above twenty, while an empty one changes nothing.
 */
#include "files/ui/Zmio4Grid.h"
#include "platform/ui/DbGridModel.h"

#include <gtest/gtest.h>

using namespace zmio;

namespace {

// The window's line grid from a file of version 4 or 3.
class LineGridFromFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Twenty lies between the 12 and 30 columns applied below, and no list uses this field
        // name, so a leftover column shows.
        for (int i = 0; i < 20; ++i)
            model.Columns().Add().SetFieldName(QStringLiteral("fZai"));
    }
    QStringList fields() const
    {
        QStringList out;
        for (int i = 0; i < model.Columns().Count(); ++i)
            out << model.Columns()[i].FieldName();
        return out;
    }

    DBGridModel model;
};

TEST_F(LineGridFromFile, TakesExactlyTheFilesColumns)
{
    // The last value selects the title alignment: 0 % 3 = 0 is left, 1 right, 2 centred.
    QList<LineGridColumn> file;
    for (int i = 0; i < 12; ++i)
        file << LineGridColumn {i == 0 ? QStringLiteral("fMei") : QStringLiteral("fKin"),
                                30 + i,
                                true,
                                0x0000ff,
                                0,
                                i % 3};
    ApplyLineGridColumns(model.Columns(), file);
    // Stops on a wrong count, as the indexing below needs three columns.
    ASSERT_EQ(model.Columns().Count(), 12);
    const DBGridColumn &name = model.Columns()[0];
    EXPECT_EQ(name.FieldName(), QStringLiteral("fMei"));
    EXPECT_EQ(name.Width(), 30);
    EXPECT_TRUE(name.ReadOnly());
    EXPECT_EQ(name.ImeMode(), ImeMode::Hiragana);
    EXPECT_EQ(name.TitleAlignment(), Qt::AlignLeft);
    EXPECT_EQ(name.TitleCaption(), QStringLiteral("fMei")); // no data set, no display label
    // Its entry also passes true for read-only, but the field name overrides that.
    const DBGridColumn &amount = model.Columns()[1];
    EXPECT_FALSE(amount.ReadOnly()); // fKin is never read-only
    EXPECT_EQ(amount.ImeMode(), ImeMode::Closed);
    EXPECT_EQ(amount.TitleAlignment(), Qt::AlignRight);
    EXPECT_EQ(model.Columns()[2].TitleAlignment(), Qt::AlignHCenter);
}

// A file naming more columns than the grid has gives the grid those columns.
TEST_F(LineGridFromFile, GrowsAGridWithFewerColumns)
{
    QList<LineGridColumn> file;
    for (int i = 0; i < 30; ++i)
        file << LineGridColumn {QStringLiteral("fMSu"), 50, false, 0, 0, 2};
    ApplyLineGridColumns(model.Columns(), file);
    EXPECT_EQ(fields(), QStringList(30, QStringLiteral("fMSu")));
}

TEST_F(LineGridFromFile, NoColumnsLeaveTheGridAsItIs)
{
    ApplyLineGridColumns(model.Columns(), {});
    EXPECT_EQ(fields(), QStringList(20, QStringLiteral("fZai")));
}

} // namespace
