/*
 * Checks that what the engine does to an estimate's rows reaches the document open under the same
 * key and leaves other keys alone. The data module reports to its Host, here a Notices object, and
 * EstimateDocument::Of finds the document for a key. Two estimates with equal rows are set up, so
 * a notice or limit that went to the wrong key would show.
 */
#include "core/EngineFixture.h"

#include "core/FieldNumbers.h"
#include "document/EstimateDocument.h"
#include "document/EstimateNotices.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The notices as the program passes them on; no box and factor 1 for what the windows ask.
struct Notices : EstimateNotices {
    void ShowWarning(const QString &, bool, bool) override { }
    int ChooseFactor(const FactorChoice &) override { return 0; }
};

class EstimateNoticesTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        dbm->Host = &notices;
        // Both keys get the same chain of levels: 2 lies under 1, and 1 under 0.
        for (const char *key : {Key, Other}) {
            cover({}, key);
            level(0, 0, {}, key);
            level(1, 0, {}, key);
            level(2, 1, {}, key);
        }
    }

    static constexpr const char *Other = "FrmMis_1";
    Notices notices;
};

TEST_F(EstimateNoticesTest, TheEngineWritingAnEstimateTellsOnlyTheDocumentOfItsKey)
{
    EstimateDocument other(*dbm, QString::fromLatin1(Other));
    EstimateDocument document(*dbm, QString::fromLatin1(Key));
    for (EstimateDocument *each : {&other, &document})
        each->Open();
    EXPECT_EQ(EstimateDocument::Of(QString::fromLatin1(Key)), &document);
    QSignalSpy marks(&document, &EstimateDocument::LevelMarked);
    // Both documents are open and watched, so a signal sent to everyone would be counted here.
    QSignalSpy otherMarks(&other, &EstimateDocument::LevelMarked);

    item(0, 1, "100");
    dbm->SumLevel(Key, 0);
    // Its cover is read again.
    EXPECT_EQ(engine::fixedOf(document.TblKen.FieldByName("fKin")), Fixed::parse("100"));

    dbm->SetChildPrtFlags(Key, 0, 1);
    // The flag given to the children of level 0 goes down the whole chain: levels 1 and 2 are each
    // reported once with the value 1, and level 0 itself is not.
    ASSERT_EQ(marks.count(), 2);
    EXPECT_EQ(marks.at(0), (QList<QVariant> {1, 1}));
    EXPECT_EQ(marks.at(1), (QList<QVariant> {2, 1}));

    EXPECT_EQ(otherMarks.count(), 0);
}

// The material summary's choice of levels limits the quantity factors of the parent chain
// while the estimate is open, and not an estimate of another key.
TEST_F(EstimateNoticesTest, TheSummaryLimitIsTheOpenDocumentsAndGoesWithIt)
{
    for (const char *key : {Key, Other}) {
        // The factors multiply along the parents of level 2: 2 × 4 = 8 for the estimate and 3 × 5
        // = 15 for the cost.
        line(0, 1, QStringLiteral("1"), 0, {{"fMSu", "2"}, {"fGSu", "3"}}, key);
        line(1, 1, QStringLiteral("2"), 0, {{"fMSu", "4"}, {"fGSu", "5"}}, key);
    }
    auto factors = [this](const char *key) {
        double estimate = 1;
        double cost = 1;
        dbm->ParentQuantityFactor(QString::fromLatin1(key), 2, estimate, cost);
        return std::pair {estimate, cost};
    };
    {
        // The inner block ends the document's life before the last checks: its limit must go with
        // it, and Key gets 8 and 15 again.
        EstimateDocument document(*dbm, QString::fromLatin1(Key));
        document.SetSummaryLevels({0});
        EXPECT_EQ(factors(Key), std::pair(1.0, 1.0));
        EXPECT_EQ(factors(Other), std::pair(8.0, 15.0));
    }
    EXPECT_EQ(EstimateDocument::Of(QString::fromLatin1(Key)), nullptr);
    EXPECT_EQ(factors(Key), std::pair(8.0, 15.0));
}

} // namespace
