// The estimate list over a folder of 2,000 estimate files of mixed formats: the scan to a
// filled grid (at most 2 s with a warm cache) against reading the same two records of every
// file with plain system calls, and a sort of the 2,000 rows (at most 50 ms) against sorting
// the column's texts alone.
#include "BenchSupport.h"

#include "../tests/files/EstimateListTestData.h"

#include "files/ui/DirSel3.h"

#include <QApplication>
#include <QCollator>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int Files = 2000;
const char *const Extensions[] = {".zk7", ".zk6", ".zk5", ".zk4", ".zk3", ".zka", ".zxe"};

struct Folder {
    QTemporaryDir dir;
    QStringList paths;
    Folder()
    {
        for (int i = 0; i < Files; ++i) {
            estlisttest::Header h;
            h.subject = QStringLiteral("改修工事 %1 棟").arg((i * 7919) % Files);
            h.customer1 = QStringLiteral("株式会社 %1").arg(i % 97);
            h.created = estlisttest::daysOf(2003, 1 + i % 12, 1 + i % 28);
            const QString path = dir.path()
                + QStringLiteral("/見積%1%2")
                      .arg(i, 4, 10, QLatin1Char('0'))
                      .arg(QLatin1StringView(Extensions[i % 7]));
            estlisttest::writeEstimate(path, h);
            paths << path;
        }
    }
};

std::unique_ptr<Folder> theFolder;
// The list's data module: on no folders, as the list is read without a filter or a print.
std::unique_ptr<TFrmDbm> theDataModule;

Folder &folder()
{
    if (!theFolder)
        theFolder = std::make_unique<Folder>();
    return *theFolder;
}

// The list reads the folder and fills its grid (the cache warm from the previous run).
void BM_ScanToFilledGrid(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        TFrmHyo3 list(*theDataModule);
        list.Folder = f.dir.path();
        list.RefreshList();
        list.RunScan();
        if (list.RowTotal != Files)
            state.SkipWithError("not every file listed");
    }
}
BENCHMARK(BM_ScanToFilledGrid)->Unit(benchmark::kMillisecond);

// Baseline: the folder enumerated and the first two records of every file read.
void BM_ScanBaseline(benchmark::State &state)
{
    Folder &f = folder();
    for (auto _ : state) {
        const QStringList names = QDir(f.dir.path()).entryList(QDir::Files, QDir::Name);
        char buffer[2 * 844];
        qint64 total = 0;
        for (const QString &name : names) {
            const QByteArray path = QFile::encodeName(f.dir.path() + u'/' + name);
            const int fd = ::open(path.constData(), O_RDONLY);
            total += ::read(fd, buffer, sizeof buffer);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ScanBaseline)->Unit(benchmark::kMillisecond);

std::unique_ptr<TFrmHyo3> theList;

TFrmHyo3 &filledList()
{
    if (!theList) {
        theList = std::make_unique<TFrmHyo3>(*theDataModule);
        theList->Folder = folder().dir.path();
        theList->RefreshList();
        theList->RunScan();
    }
    return *theList;
}

// A click on the subject's header button: 2,000 rows sorted by a text column (each run
// alternates the direction).
void BM_SortRows(benchmark::State &state)
{
    TFrmHyo3 &list = filledList();
    for (auto _ : state)
        list.SortByColumn(3);
}
BENCHMARK(BM_SortRows)->Unit(benchmark::kMillisecond);

// Baseline: the column's texts alone sorted by the same collation, each text's key made once.
void BM_SortBaseline(benchmark::State &state)
{
    TFrmHyo3 &list = filledList();
    QStringList texts;
    for (int row = 1; row < list.RowCount(); ++row)
        texts << list.Cell(3, row);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    for (auto _ : state) {
        std::vector<std::pair<QCollatorSortKey, int>> keys;
        keys.reserve(size_t(texts.size()));
        for (int i = 0; i < texts.size(); ++i)
            keys.emplace_back(collator.sortKey(texts[i]), i);
        std::sort(keys.begin(), keys.end(),
                  [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
        benchmark::DoNotOptimize(keys);
    }
}
BENCHMARK(BM_SortBaseline)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const bench::Home home;
    QApplication app(argc, argv);
    theDataModule = std::make_unique<TFrmDbm>();
    bench::runBenchmarks(argc, argv);
    theList.reset();
    theFolder.reset();
    theDataModule.reset();
    return 0;
}
