#include "platform/db/RowCache.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

namespace {

// Each row is told apart by the values it was given: a row found for a key must be the one
// put in for it, at the same address, however the entries around it moved.
RowValues &put(RowCache &cache, std::vector<RowCache::Node> &spare, qint64 key)
{
    RowValues &row = cache.slot(key, spare);
    const std::vector<QVariant> values {QVariant(key)};
    row.assign(values.cbegin(), values.cend());
    return row;
}

void expectSame(const RowCache &cache, const std::map<qint64, const RowValues *> &held,
                qint64 lowest, qint64 highest)
{
    ASSERT_EQ(cache.size(), held.size());
    for (qint64 key = lowest; key <= highest; ++key) {
        const auto it = held.find(key);
        const RowValues *row = cache.find(key);
        if (it == held.end()) {
            ASSERT_EQ(row, nullptr) << key;
            continue;
        }
        ASSERT_EQ(row, it->second) << key;
        ASSERT_EQ((*row)[0].toLongLong(), key);
    }
}

struct Pattern {
    const char *name;
    qint64 lowest, highest; // the keys drawn
    int steps;
};

// Random puts and takes over few keys crowd the table (runs that wrap at its end, removals in
// the middle of a run); a walk's pattern puts one rowid in and takes the one a window behind.
TEST(RowCacheTest, FindsWhatWasPutAndNothingTakenOut)
{
    const Pattern patterns[] = {
        {"few keys, crowded", 0, 40, 20000},
        {"more keys, growing", -500, 1500, 20000},
        {"large and negative keys", -(qint64(1) << 62), -(qint64(1) << 62) + 300, 20000},
    };
    for (const Pattern &p : patterns) {
        SCOPED_TRACE(p.name);
        std::mt19937_64 random(7);
        std::uniform_int_distribution<qint64> keys(p.lowest, p.highest);
        RowCache cache;
        std::vector<RowCache::Node> spare;
        std::map<qint64, const RowValues *> held;
        for (int step = 0; step < p.steps; ++step) {
            const qint64 key = keys(random);
            if (random() % 3 == 0) {
                RowCache::Node out = cache.extract(key);
                const auto it = held.find(key);
                ASSERT_EQ(out.get(), it == held.end() ? nullptr : it->second);
                if (it != held.end())
                    held.erase(it);
                if (out)
                    spare.push_back(std::move(out));
            } else {
                const auto it = held.find(key);
                RowValues &row = it == held.end() ? put(cache, spare, key) : cache.slot(key, spare);
                if (it != held.end()) {
                    ASSERT_EQ(&row, it->second);
                }
                held[key] = &row;
            }
            if (step % 97 == 0)
                expectSame(cache, held, p.lowest, std::min(p.highest, p.lowest + 2000));
        }
        expectSame(cache, held, p.lowest, std::min(p.highest, p.lowest + 2000));
    }
}

TEST(RowCacheTest, AWalkReusesTheRowsItLetsGo)
{
    RowCache cache;
    std::vector<RowCache::Node> spare;
    constexpr qint64 kWindow = 256;
    std::map<qint64, const RowValues *> held;
    for (qint64 key = 1; key <= 5000; ++key) {
        if (key > kWindow) {
            RowCache::Node out = cache.extract(key - kWindow);
            ASSERT_TRUE(out);
            held.erase(key - kWindow);
            spare.push_back(std::move(out));
        }
        const RowValues *reused = spare.empty() ? nullptr : spare.back().get();
        const RowValues &row = put(cache, spare, key);
        if (reused) {
            ASSERT_EQ(&row, reused); // the node let go last
        }
        held[key] = &row;
    }
    expectSame(cache, held, 1, 5000);
    ASSERT_TRUE(spare.empty());

    // Cleared: every row is handed on; those not kept are freed.
    cache.clear([&spare](RowCache::Node node) {
        if (spare.size() < 100)
            spare.push_back(std::move(node));
    });
    EXPECT_EQ(spare.size(), 100u);
    EXPECT_TRUE(cache.empty());
    EXPECT_EQ(cache.find(4999), nullptr);
    EXPECT_EQ(cache.extract(4999), nullptr);
    held.clear();
    put(cache, spare, 3);
    held[3] = cache.find(3);
    expectSame(cache, held, 0, 10);
}

} // namespace
