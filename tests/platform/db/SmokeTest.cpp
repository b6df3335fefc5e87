/*
 * Adds three lines and reads them back whole, by range and by key.
 */
#include "DbFixture.h"

TEST_F(DbTest, Smoke)
{
    addLines({{"FrmMis", 0, 1, "1001", "b"},
              {"FrmMis", 0, 2, "12", "A"},
              {"FrmMis", 1, 1, "2001", "c"}});
    auto t = lines();
    t->Open();
    EXPECT_EQ(t->RecordCount(), 3);
    EXPECT_EQ(walk(*t, {"fKouNo", "fGyoNo", "fMei"}), (QStringList {"0/1/b", "0/2/A", "1/1/c"}));
    // Bounds naming only the leading key fields keep both 0/1 and 0/2 and drop 1/1.
    t->SetRange({"FrmMis", 0}, {"FrmMis", 0});
    EXPECT_EQ(t->RecordCount(), 2);
    EXPECT_TRUE(t->FindKey({"FrmMis", 0, 2}));
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "A");
    EXPECT_EQ(t->RecNo(), 2);
}
