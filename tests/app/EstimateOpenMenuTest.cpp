// Estimates opened and closed through the main window: its 開く command, the command line,
// closing the main window.
#include "app/ZMmain.h"
#include "estimate/EstimateOpenFixture.h"
#include "estimate/Saikeisan.h"
#include "files/DosTestData.h"
#include "files/EarlierFormatTestData.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <limits>

// The forms the fixtures use: made for this program only when one of its own files names them.
#include "ui_ZM50Mis.h"

namespace {

using EstimateOpenTest = EstimateOpenFixture<TFrmMain>;

TEST_F(EstimateOpenTest, TheOpenCommandImportsACharacterModeFile)
{
    using namespace dostest;
    Record sub = line(0, 1, 1, 0, 5000);
    sub.text(23, QStringLiteral("仮設工事"));
    const QString path = files + QStringLiteral("旧見積.zv4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The cover keeps its totals and, at the rate in use, asks nothing.
    Record header1, header3;
    header1.be16(243, dbm->TblDrv.FieldByName("fZRitsu").AsInteger() * 10);
    header3.headerReal(0, 5000);
    file.write(dostest::file({level(0, 0), sub, level(1, 0), line(0, 1001, 2, 2500, 5000)}, header1,
                             Record(), header3));
    file.close();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    TFrmMis *window = windows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("旧見積"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(),
              QStringLiteral("旧事務所改修"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPass").AsString(), path);
    ASSERT_EQ(window->ui->Tree1->topLevelItemCount(), 1);
    ASSERT_EQ(window->ui->Tree1->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKin").AsFloat(), 5000);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
}

// A character-mode file whose 提出日 bytes are beyond the calendar (200, 255: a month no field
// takes) opens from 開く with the month and day brought into their fields and said in one box;
// saved and opened again, the date comes back as it was kept, without a word.
TEST_F(EstimateOpenTest, ACharacterModeFilesDateBeyondTheCalendarIsBroughtIntoItsFieldAndSaid)
{
    using namespace dostest;
    for (const int byte : {200, 255}) {
        SCOPED_TRACE(byte);
        const QString path = files + QStringLiteral("月%1.zv4").arg(byte);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        Record header1, header3;
        header1.be16(243, dbm->TblDrv.FieldByName("fZRitsu").AsInteger() * 10);
        header1.bytes(26, QByteArray(2, char(byte))); // 提出日: month, day
        header3.headerReal(0, 5000);
        file.write(
            dostest::file({level(0, 0), line(0, 1001, 2, 2500, 5000)}, header1, Record(), header3));
        file.close();
        dialogs.boxes.clear();
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        TFrmMis *window = windows()[0];
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        const QString said = dialogs.boxes[0].text;
        for (const QString &note : {QStringLiteral("\r\n提出日月：%1 → 0").arg(byte),
                                    QStringLiteral("\r\n提出日日：%1 → 0").arg(byte)})
            EXPECT_TRUE(said.contains(note)) << said.toStdString();
        const auto date = [](Table &cover) {
            return cover.FieldByName("fMM2").AsString() + u'/'
                + cover.FieldByName("fDD2").AsString();
        };
        EXPECT_EQ(date(window->Document().TblKen), QStringLiteral("0/0"));
        EXPECT_TRUE(window->Document().IsModified());

        const QString saved = files + QStringLiteral("月%1.zk7").arg(byte);
        dialogs.boxes.clear();
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {saved});
        window->findChild<QAction *>(QStringLiteral("SaveAs1"))->trigger();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        window->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(window));
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {saved});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_EQ(date(windows()[0]->Document().TblKen), QStringLiteral("0/0"));
        windows()[0]->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(windows()[0]));
    }
}

// Files of the earlier versions open from 開く into a window of their lines and levels; the
// repairs of their version run (versions below 700 take the program's amount rounding), and
// versions 4 and 3 show the grid columns the file keeps.
TEST_F(EstimateOpenTest, EarlierVersionsOpenFromTheOpenCommand)
{
    const QString saved = savedEstimate(QStringLiteral("旧.zk7"));
    TFrmMis *source = OpenEstimate(*FrmDbm, saved, EstimateOpenMode::Normal);
    ASSERT_NE(source, nullptr);
    setCover(source, "fKinHa", 3);
    zmio::EstimateWindowContext context = source->Context();
    context.gridColumns.clear();
    const QStringList shown {QStringLiteral("fGyoNo"), QStringLiteral("fHinCD"),
                             QStringLiteral("fMei"), QStringLiteral("fKin")};
    for (const QString &field : shown)
        context.gridColumns.append({field, 77, false, 0, 0, 0});
    for (const char *extension : {".zk6", ".zk5", ".zk4", ".zk3"}) {
        const QString path = files + QStringLiteral("旧") + QLatin1String(extension);
        zmio::EarlierFormatWriterFor(path)(*FrmDbm, path, source->Key(), context,
                                           [](const QStringList &) { return true; });
    }
    source->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(source));
    KinHa = 1;

    for (const char *extension : {".zk6", ".zk5", ".zk4", ".zk3"}) {
        SCOPED_TRACE(extension);
        dialogs.boxes.clear();
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {files + QStringLiteral("旧")
                                                                    + QLatin1String(extension)});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        ASSERT_EQ(windows().size(), 1);
        TFrmMis *window = windows()[0];
        EXPECT_EQ(window->windowTitle(), QStringLiteral("旧"));
        EXPECT_EQ(window->ui->Tree1->topLevelItem(0)->childCount(), 1);
        EXPECT_EQ(window->ui->LGyo->text(), QStringLiteral("1"));
        EXPECT_EQ(window->Document().TblKen.FieldByName("fKinHa").AsInteger(), 1);
        const bool gridInFile = QByteArray(extension) == ".zk4" || QByteArray(extension) == ".zk3";
        QStringList columns;
        for (int i = 0; i < window->LineGrid()->Columns().Count(); ++i)
            columns.append(window->LineGrid()->Columns()[i].FieldName());
        if (gridInFile)
            EXPECT_EQ(columns, shown);
        else
            EXPECT_GT(columns.size(), shown.size());
        window->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(window));
    }
}

// An earlier file keeps no labour-factor products: opening it fills them, and a subtotal whose
// range begins at a deleted row sums the lines after it, as it does once the engine sums it.
TEST_F(EstimateOpenTest, AnEarlierFilesSubtotalSumsItsRangeFromItsFirstLine)
{
    TFrmMis *source = NewEstimate(*FrmDbm);
    const auto item = [&](int row, const char *quantity, double factor) {
        addLine(source, 0, row,
                {{"fHinCD", QStringLiteral("1001")},
                 {"fGyoKu", 0},
                 {"fMSu", QString::fromLatin1(quantity)},
                 {"fGSu", QString::fromLatin1(quantity)},
                 {"fKake", factor}});
    };
    item(2, "2", 1.5); // row 1 was deleted
    item(3, "1", 0.25);
    addLine(source, 0, 4,
            {{"fHinCD", QStringLiteral("91001")},
             {"fGyoKu", int(LineKind::Subtotal)},
             {"fMSu", QStringLiteral("1")},
             {"fGSu", QStringLiteral("3")}});
    const QString path = files + QStringLiteral("旧小計.zk6");
    zmio::EarlierFormatWriterFor(path)(*FrmDbm, path, source->Key(), source->Context(),
                                       [](const QStringList &) { return true; });
    source->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(source));

    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1);
    TFrmMis *window = windows()[0];
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    ASSERT_TRUE(lines.FindKey({window->Key(), 0, 4}));
    EXPECT_EQ(lines.FieldByName("fBuKin").AsFloat(), 3.25);
    EXPECT_EQ(lines.FieldByName("fBuGen").AsFloat(), 3.25);
    window->Document().ForgetChanges();
}

TEST_F(EstimateOpenTest, CommandLineOpensAndModeOneTakesTheSecondPath)
{
    const QString a = savedEstimate(QStringLiteral("a.zk7"));
    const QString b = savedEstimate(QStringLiteral("b.zk7"), QStringLiteral("別件"));
    main->Arguments = {a};
    main->show();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->windowTitle(), QStringLiteral("a"));
    EXPECT_FALSE(windows()[0]->Document().IsModified());
    windows()[0]->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(windows()[0]));

    main->OpenDialog1.fileName = a;
    main->Arguments = {a, b, QStringLiteral("1")};
    main->OpenEstimateFile(EstimateOpenMode::CommandLine);
    ASSERT_EQ(windows().size(), 1);
    TFrmMis *window = windows()[0];
    EXPECT_EQ(window->windowTitle(), QStringLiteral("b"));
    EXPECT_EQ(window->Document().TblKen.FieldByName("fPass").AsString(), b);
    EXPECT_EQ(window->Document().TblKen.FieldByName("fKMei").AsString(),
              QStringLiteral("新築工事"));
    EXPECT_TRUE(window->Document().IsModified());
}

// Relative paths on the command line are read against the folder the program was started in,
// though the data folder has become the current one since.
TEST_F(EstimateOpenTest, RelativePathsOnTheCommandLineAreReadFromTheStartFolder)
{
    savedEstimate(QStringLiteral("a.zk7"));
    savedEstimate(QStringLiteral("b.zk7"), QStringLiteral("別件"));
    QDir::setCurrent(testsupport::freshDir(QStringLiteral("data")));
    main->Arguments = {QStringLiteral("a.zk7")};
    main->show();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->windowTitle(), QStringLiteral("a"));
    ASSERT_TRUE(closeWindow(windows()[0]));

    main->OpenDialog1.fileName = files + QStringLiteral("a.zk7");
    main->Arguments = {QStringLiteral("a.zk7"), QStringLiteral("b.zk7"), QStringLiteral("1")};
    main->OpenEstimateFile(EstimateOpenMode::CommandLine);
    ASSERT_EQ(windows().size(), 1);
    EXPECT_EQ(windows()[0]->Document().TblKen.FieldByName("fPass").AsString(),
              files + QStringLiteral("b.zk7"));
}

// ---- A level tree the lines do not give ----------------------------------------------------

// A file whose levels do not follow its level rows, as a damaged copy or another program
// leaves it: a level in use that no level row reaches, a level row whose level has no record,
// a level naming another parent, two levels each holding the other's row. Opened from 開く,
// 再計算 from its menu item makes its totals agree with its lines, 名前を付けて保存 takes it
// without a word, and the saved file holds every line it had; the levels no row reaches are
// out of use, the others under the level of their row.
struct TreeLevel {
    int level, parent, inUse;
};
struct TreeLine {
    int level, row;
    const char *code;
    const char *price; // nullptr: a level row of quantity 1
};
struct BrokenTreeCase {
    const char *name;
    std::vector<TreeLevel> levels; // besides level 0
    std::vector<TreeLine> lines;
    double coverAfter;
    const char *levelsAfter; // "level:parent:inUse" of every level but 0
};

void PrintTo(const BrokenTreeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrokenTreeTest : public EstimateOpenTest,
                       public ::testing::WithParamInterface<BrokenTreeCase> { };

TEST_P(BrokenTreeTest, RecalculatedItIsSavedWithEveryLine)
{
    const BrokenTreeCase &c = GetParam();
    const QString path = files + QString::fromLatin1(c.name) + QStringLiteral(".zk7");
    {
        TFrmMis *source = NewEstimate(*FrmDbm);
        for (const TreeLevel &l : c.levels)
            addLevel(source, l.level, l.parent, {{"fFLG", l.inUse}});
        for (const TreeLine &l : c.lines) {
            const QString code = QString::fromLatin1(l.code);
            if (!l.price)
                addLine(source, l.level, l.row,
                        {{"fHinCD", code}, {"fGyoKu", 0}, {"fMSu", "1"}, {"fGSu", "1"}});
            else
                addLine(source, l.level, l.row,
                        {{"fHinCD", code},
                         {"fGyoKu", 0},
                         {"fMSu", "2"},
                         {"fGSu", "2"},
                         {"fMTan", QString::fromLatin1(l.price)},
                         {"fKin", QString::number(2 * QByteArray(l.price).toInt())}});
        }
        zmio::SaveEstimateFile(*FrmDbm, path, source->Key(), {});
        source->Document().ForgetChanges();
        ASSERT_TRUE(closeWindow(source));
    }
    const auto open = [this](const QString &file) -> TFrmMis * {
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {file});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        return windows().isEmpty() ? nullptr : windows().last();
    };
    // Every line of the estimate by level and row, and the levels but 0.
    const auto linesOf = [this](const QString &key) {
        QStringList rows;
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({key}, {key});
        for (lines.First(); !lines.Eof(); lines.Next())
            rows << QStringLiteral("%1/%2:%3")
                        .arg(lines.FieldByName("fKouNo").AsString(),
                             lines.FieldByName("fGyoNo").AsString(),
                             lines.FieldByName("fHinCD").AsString());
        return rows.join(u' ');
    };
    const auto levelsOf = [this](const QString &key) {
        QStringList levels;
        Table table(folders.work, QStringLiteral("Z9KBN.DB"));
        table.Open();
        table.SetRange({key}, {key});
        for (table.First(); !table.Eof(); table.Next()) {
            if (table.FieldByName("fKouNo").AsInteger() != 0)
                levels << QStringLiteral("%1:%2:%3")
                              .arg(table.FieldByName("fKouNo").AsString(),
                                   table.FieldByName("fOKouNo").AsString(),
                                   table.FieldByName("fFLG").AsString());
        }
        return levels.join(u' ');
    };

    TFrmMis *window = open(path);
    ASSERT_NE(window, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    const QString opened = linesOf(window->Key());
    dialogs.boxes.clear();
    testsupport::whenShown<TFrSai1>(
        [](TFrSai1 *dialog) { testsupport::child<QPushButton>(dialog, "Button1")->click(); });
    window->findChild<QAction *>(QStringLiteral("K11"))->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    const QString saved = files + QString::fromLatin1(c.name) + QStringLiteral("_saved.zk7");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {saved});
    window->findChild<QAction *>(QStringLiteral("SaveAs1"))->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(saved));
    ASSERT_TRUE(closeWindow(window));

    TFrmMis *again = open(saved);
    ASSERT_NE(again, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(linesOf(again->Key()).toStdString(), opened.toStdString());
    EXPECT_EQ(levelsOf(again->Key()).toStdString(), c.levelsAfter);
    EXPECT_EQ(again->Document().TblKen.FieldByName("fKin").AsFloat(), c.coverAfter);
    EXPECT_EQ(FrmDbm->CheckLevelTotals(again->Key()), -1);
    again->Document().ForgetChanges();
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenTreeTest,
    ::testing::Values(
        // Level 1 has lost its row; level 2 is reached only through it, level 3 holds nothing.
        BrokenTreeCase {"noRow",
                        {{1, 0, 1}, {2, 1, 1}, {3, 0, 1}},
                        {{0, 1, "1001", "500"},
                         {1, 1, "1002", "1000"},
                         {1, 2, "2", nullptr},
                         {2, 1, "1003", "300"}},
                        1000,
                        "1:1000:0 2:1:0 3:1000:0"},
        // Level 5 has a row of quantity 1 but no record.
        BrokenTreeCase {"noRecord",
                        {},
                        {{0, 1, "1001", "500"}, {0, 2, "5", nullptr}, {5, 1, "1002", "700"}},
                        2400,
                        "5:0:1"},
        // Level 1 is recorded as detached though its row stands in level 0.
        BrokenTreeCase {"otherParent",
                        {{1, 1000, 0}},
                        {{0, 1, "1", nullptr}, {1, 1, "1002", "250"}},
                        500,
                        "1:0:1"},
        // Levels 1 and 2 each hold the other's row, and no row of level 0 reaches either.
        BrokenTreeCase {"rowLoop",
                        {{1, 0, 1}, {2, 1, 1}},
                        {{0, 1, "1001", "50"},
                         {1, 1, "2", nullptr},
                         {1, 2, "1002", "10"},
                         {2, 1, "1", nullptr},
                         {2, 2, "1003", "20"}},
                        100,
                        "1:1000:0 2:1:0"}),
    [](const ::testing::TestParamInfo<BrokenTreeCase> &info) {
        return std::string(info.param.name);
    });

// The file fixture whose levels 1 to 3 are in use though level 0 has no level row for them
// (lines in level 1): opened, 再計算 from its menu item and 上書き保存 save it without a word,
// every line kept.
TEST_F(EstimateOpenTest, LevelsWithoutTheirRowsAreSavedAfterTheRecalculation)
{
    const QString path = files + QStringLiteral("levels-and-links.zk7");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZM_FILE_FIXTURES "/levels-and-links.zk7"), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray before = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    TFrmMis *window = windows()[0];
    dialogs.boxes.clear();
    testsupport::whenShown<TFrSai1>(
        [](TFrSai1 *dialog) { testsupport::child<QPushButton>(dialog, "Button1")->click(); });
    window->findChild<QAction *>(QStringLiteral("K11"))->trigger();
    window->findChild<QAction *>(QStringLiteral("Save1"))->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_FALSE(window->Document().IsModified());
    ASSERT_TRUE(closeWindow(window));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_NE(file.readAll(), before);
    file.close();

    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    TFrmMis *again = windows()[0];
    Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
    lines.Open();
    lines.SetRange({again->Key()}, {again->Key()});
    QStringList rows;
    for (lines.First(); !lines.Eof(); lines.Next())
        rows << lines.FieldByName("fKouNo").AsString() + u'/'
                + lines.FieldByName("fGyoNo").AsString() + u':'
                + lines.FieldByName("fHinCD").AsString();
    EXPECT_EQ(rows.join(u' ').toStdString(), "0/1:1001 0/2:1002 1/1:2001");
    EXPECT_EQ(FrmDbm->CheckLevelTotals(again->Key()), -1);
    again->Document().ForgetChanges();
}

// ---- Values their fields cannot hold as the file has them -----------------------------------

// A file whose figure does not fit the text field that keeps it, whose figure is no number or
// beyond every amount, or whose code is out of its field's range opens by 開く in every format
// with the rest of the estimate: a figure rounded to the decimals that fit, else the field's
// default, said in one box naming the field, its line, the value read and the value kept, and
// the estimate is then one with changes (closing asks to save them). Recalculated, saved and
// opened again, it comes back as it was, without a word.
struct WideFigureCase {
    const char *name;
    const char *extension;
    int recordType; // rtHeader1 or rtHeader2 (the cover) or rtLine
    const char *field;
    double value;
    const char *stored; // what the field holds once opened
    const char *said; // part of the box; nullptr: no box
};

void PrintTo(const WideFigureCase &c, std::ostream *os)
{
    *os << c.name;
}

class WideFigureTest : public EstimateOpenTest,
                       public ::testing::WithParamInterface<WideFigureCase> {
protected:
    // The fixture's estimate in the case's format, the value put into its slot.
    QString fileOfCase(const WideFigureCase &c)
    {
        using namespace oldfmttest;
        QFile fixture(QStringLiteral(ZM_FILE_FIXTURES "/levels-and-links.zk7"));
        EXPECT_TRUE(fixture.open(QIODevice::ReadOnly));
        const zmio::ReadResult read
            = zmio::ReadEstimateBytes(fixture.readAll(), zmio::Zk7Format(), {});
        EXPECT_EQ(read.status, zmio::ReadResult::Read);
        const QByteArray ext(c.extension);
        const Format &format = ext == ".zk6" ? kV6
            : ext == ".zk5"                  ? kV5
            : ext == ".zk4"                  ? kV4
            : ext == ".zk3"                  ? kV3
                                             : kV7;
        QByteArray bytes = writeIn(format, read.data);
        putIntoSlot(format, bytes, c.recordType, c.field, c.value);
        const QString path = files + QString::fromLatin1(c.name) + QLatin1String(c.extension);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    TFrmMis *openByTheMenu(const QString &path)
    {
        dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
        main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
        return windows().size() == 1 ? windows()[0] : nullptr;
    }

    QString stored(TFrmMis *window, const WideFigureCase &c)
    {
        const bool cover = c.recordType != zmio::rtLine;
        Table table(folders.work,
                    cover ? QStringLiteral("Z9KENMEI.DB") : QStringLiteral("Z9MEISAI.DB"));
        table.Open();
        const bool found
            = cover ? table.FindKey({window->Key()}) : table.FindKey({window->Key(), 0, 1});
        EXPECT_TRUE(found);
        return table.FieldByName(QString::fromLatin1(c.field)).AsString();
    }

    QStringList linesOf(TFrmMis *window)
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        lines.SetRange({window->Key()}, {window->Key()});
        QStringList rows;
        for (lines.First(); !lines.Eof(); lines.Next())
            rows << QStringLiteral("%1/%2:%3 %4 %5 %6")
                        .arg(lines.FieldByName("fKouNo").AsString(),
                             lines.FieldByName("fGyoNo").AsString(),
                             lines.FieldByName("fHinCD").AsString(),
                             lines.FieldByName("fMSu").AsString(),
                             lines.FieldByName("fMTan").AsString(),
                             lines.FieldByName("fKin").AsString());
        return rows;
    }
};

TEST_P(WideFigureTest, OpensWithTheValueItsFieldHoldsSaidOnceAndSavesAsOpened)
{
    const WideFigureCase &c = GetParam();
    TFrmMis *window = openByTheMenu(fileOfCase(c));
    ASSERT_NE(window, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    if (c.said) {
        ASSERT_EQ(dialogs.boxes.size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.said)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_FALSE(dialogs.boxes[0].text.contains(QStringLiteral("壊れている")));
    } else {
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    }
    EXPECT_EQ(stored(window, c), QString::fromUtf8(c.stored));
    EXPECT_EQ(linesOf(window).size(), 3);
    EXPECT_EQ(window->Document().IsModified(), c.said != nullptr);

    // The fixture's totals never added up: 再計算, as the box advises, then 名前を付けて保存.
    dialogs.boxes.clear();
    testsupport::whenShown<TFrSai1>(
        [](TFrSai1 *dialog) { testsupport::child<QPushButton>(dialog, "Button1")->click(); });
    window->findChild<QAction *>(QStringLiteral("K11"))->trigger();
    const QString kept = stored(window, c);
    const QStringList opened = linesOf(window);
    const QString saved = files + QString::fromLatin1(c.name) + QStringLiteral("_saved.zk7");
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {saved});
    window->findChild<QAction *>(QStringLiteral("SaveAs1"))->trigger();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_TRUE(QFileInfo::exists(saved));
    window->Document().ForgetChanges();
    ASSERT_TRUE(closeWindow(window));

    TFrmMis *again = openByTheMenu(saved);
    ASSERT_NE(again, nullptr) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(stored(again, c), kept);
    EXPECT_EQ(linesOf(again), opened);
    EXPECT_FALSE(again->Document().IsModified());
    again->Document().ForgetChanges();
}

INSTANTIATE_TEST_SUITE_P(
    Files, WideFigureTest,
    ::testing::Values(
        // A labour price of 10,000 or more with a decimal, in every format.
        WideFigureCase {"LabourPrice7", ".zk7", zmio::rtHeader2, "fRoumu1", 12345.5, "12346",
                        "労務単価Ａ：12345.5 → 12346"},
        WideFigureCase {"LabourPrice6", ".zk6", zmio::rtHeader2, "fRoumu2", 13579.5, "13580",
                        "労務単価Ｂ：13579.5 → 13580"},
        WideFigureCase {"LabourPrice5", ".zk5", zmio::rtHeader2, "fRoumu3", 25000.25, "25000",
                        "労務単価Ｃ：25000.25 → 25000"},
        WideFigureCase {"LabourPrice4", ".zk4", zmio::rtHeader2, "fRoumu1", 12345.5, "12346",
                        "労務単価Ａ：12345.5 → 12346"},
        WideFigureCase {"LabourPrice3", ".zk3", zmio::rtHeader2, "fRoumu1", 12345.5, "12346",
                        "労務単価Ａ：12345.5 → 12346"},
        WideFigureCase {"CoverWageRate", ".zk7", zmio::rtHeader2, "fRoumu1", 1234567.0, "0",
                        "労務単価Ａ：1234567 → 0"},
        WideFigureCase {"QuantityOfManyDecimals6", ".zk6", zmio::rtLine, "fMSu", 12345.1234,
                        "12345.123", "工事項目 0, 行 1 の見積数：12345.1234 → 12345.123"},
        WideFigureCase {"QuantityOfAThird", ".zk7", zmio::rtLine, "fMSu", 1.0 / 3, "0.333",
                        "工事項目 0, 行 1 の見積数：0.333333333333333 → 0.333"},
        WideFigureCase {"Quantity", ".zk7", zmio::rtLine, "fMSu", -12345678901.0, "0",
                        "工事項目 0, 行 1 の見積数：-12345678901 → 0"},
        WideFigureCase {"QuantityInfinite", ".zk7", zmio::rtLine, "fMSu",
                        std::numeric_limits<double>::infinity(), "0",
                        "工事項目 0, 行 1 の見積数：INF → 0"},
        WideFigureCase {"PriceNearTheLargestReal", ".zk5", zmio::rtLine, "fMTan", 1.0e305, "0",
                        "工事項目 0, 行 1 の単価：1E305 → 0"},
        WideFigureCase {"PriceOf13Characters", ".zk7", zmio::rtLine, "fMTan", 123456789.125,
                        "123456789.125", nullptr},
        WideFigureCase {"PriceNegative13", ".zk7", zmio::rtLine, "fMTan", -1234567890123.0, "0",
                        "工事項目 0, 行 1 の単価：-1234567890123 → 0"},
        WideFigureCase {"CostBeyondItsRange", ".zk7", zmio::rtLine, "fMGen", -123456789012.5, "0",
                        "工事項目 0, 行 1 の原価：-123456789012.5 → 0"},
        WideFigureCase {"Amount", ".zk7", zmio::rtLine, "fKin", -123456789012345.0, "0",
                        "工事項目 0, 行 1 の金額：-123456789012345 → 0"},
        WideFigureCase {"TaxRoundingMinusOne", ".zk7", zmio::rtHeader2, "fZHasu", -1, "1",
                        "消費税端数：-1 → 1"},
        WideFigureCase {"TaxHandling127", ".zk4", zmio::rtHeader2, "fZSyori", 127, "1",
                        "消費税：127 → 1"},
        // Values typing refuses: each its field's default, said.
        WideFigureCase {"PriceRate9999", ".zk7", zmio::rtHeader1, "fTRitsu", 9999, "100",
                        "単価率：9999 → 100"},
        WideFigureCase {"PriceRate600Of6", ".zk6", zmio::rtHeader1, "fTRitsu", 600, "100",
                        "単価率：600 → 100"},
        WideFigureCase {"TaxRate250", ".zk7", zmio::rtHeader2, "fZRitsu", 250, "10", "：250 → 10"},
        WideFigureCase {"Month13", ".zk7", zmio::rtHeader1, "fMM2", 13, "0", "：13 → 0"},
        WideFigureCase {"Day45", ".zk5", zmio::rtHeader1, "fDD2", 45, "0", "：45 → 0"},
        WideFigureCase {"GroupMinusOne", ".zk7", zmio::rtHeader1, "fGrpCD", -1, "0", "：-1 → 0"},
        WideFigureCase {"Quantity12345678", ".zk7", zmio::rtLine, "fMSu", 12345678, "0",
                        "工事項目 0, 行 1 の見積数：12345678 → 0"},
        WideFigureCase {"Rate5000", ".zk7", zmio::rtLine, "fRitsu1", 5000, "0",
                        "工事項目 0, 行 1 の率1：5000 → 0"},
        WideFigureCase {"AmountRoundingMinus56", ".zk7", zmio::rtHeader1, "fKinHa", -56, "1",
                        "：-56 → 1"}),
    [](const ::testing::TestParamInfo<WideFigureCase> &info) {
        return std::string(info.param.name);
    });

// A .zk7 holding codes their fields' lists leave out (敬称 9, 単位「％」の計算 and 入金の入力
// -56, a level's 内訳印刷 and a column title's alignment -56, a line's code 2147483647 and 区 9)
// opens by 開く with each field's default (the line's code the first item code, as a line
// without a code is not saved), said in one box naming the caption, the place, the value read
// and the value kept; the estimate is then one with changes.
TEST_F(EstimateOpenTest, CodesTheirListsLeaveOutOpenAsTheirDefaultsNamedByCaption)
{
    QFile fixture(QStringLiteral(ZM_FILE_FIXTURES "/one-of-each.zk7"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    const zmio::EstimateFormat &format = zmio::Zk7Format();
    const auto put
        = [&bytes](int type, const zmio::RecordLayout &layout, const char *field, qint64 value) {
              const zmio::FieldSlot *slot = layout.find(QString::fromLatin1(field));
              ASSERT_TRUE(slot) << field;
              for (qsizetype at = 0; at + zmio::Zk7RecordSize <= bytes.size();
                   at += zmio::Zk7RecordSize) {
                  if (quint8(bytes[at]) != type)
                      continue;
                  for (int i = 0; i < slot->width; ++i)
                      bytes[at + slot->offset + i] = char((value >> (8 * i)) & 0xff);
                  return;
              }
              ADD_FAILURE() << "no record of type " << type;
          };
    put(zmio::rtHeader1, format.header1, "fTaniPer", -56);
    put(zmio::rtHeader2, format.header2, "fNyuKu", -56);
    put(zmio::rtHeader3, format.header3, "fKeiCD", 9);
    put(zmio::rtLine, format.line, "fHinCD", 2147483647);
    put(zmio::rtLine, format.line, "fGyoKu", 9);
    put(zmio::rtLevel, format.level, "fPrtFlg", -56);
    put(zmio::rtGridColumns, format.grid, "fTAlign", -56);
    const QString path = files + QStringLiteral("codes.zk7");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    dialogs.fileAnswers.append(ui::ScriptedDialogs::FileAnswer {path});
    main->findChild<QAction *>(QStringLiteral("Open1"))->trigger();
    ASSERT_EQ(windows().size(), 1) << dialogs.boxTexts().join(u'|').toStdString();
    TFrmMis *window = windows()[0];
    EXPECT_EQ(
        dialogs.boxTexts(),
        QStringList {QStringLiteral("次の値はその項目に入らないため、変えて読み込みました。\r\n"
                                    "単位「％」の計算：-56 → 1\r\n"
                                    "入金の入力：-56 → 0\r\n"
                                    "敬称：9 → 空欄\r\n"
                                    "工事項目 0, 行 1 のコード：2147483647 → 1001\r\n"
                                    "工事項目 0, 行 1 の区：9 → 0\r\n"
                                    "工事項目 0 の内訳印刷：-56 → 0\r\n"
                                    "見出しの位置：-56 → 2")})
        << dialogs.boxTexts().join(u'|').toStdString();
    const auto stored = [&](const char *table, const QVariantList &key, const char *field) {
        Table t(folders.work, QString::fromLatin1(table));
        t.Open();
        EXPECT_TRUE(t.FindKey(key)) << table;
        return t.FieldByName(QString::fromLatin1(field)).AsString();
    };
    const QString key = window->Key();
    EXPECT_EQ(stored("Z9KENMEI.DB", {key}, "fTaniPer"), QStringLiteral("1"));
    EXPECT_EQ(stored("Z9KENMEI.DB", {key}, "fNyuKu"), QStringLiteral("0"));
    EXPECT_EQ(stored("Z9KENMEI.DB", {key}, "fKeiCD"), QString());
    EXPECT_EQ(stored("Z9MEISAI.DB", {key, 0, 1}, "fHinCD"), QStringLiteral("1001"));
    EXPECT_EQ(stored("Z9MEISAI.DB", {key, 0, 1}, "fGyoKu"), QStringLiteral("0"));
    EXPECT_EQ(stored("Z9KBN.DB", {key, 0}, "fPrtFlg"), QStringLiteral("0"));
    EXPECT_EQ(stored("Z7Grid.DB", {key, 1, 1}, "fTAlign"), QStringLiteral("2"));
    EXPECT_TRUE(window->Document().IsModified());
    window->Document().ForgetChanges();
}

// ---- Closing -------------------------------------------------------------------------------

using EstimateCloseTest = EstimateFixtureOn<TFrmMain>;

TEST_F(EstimateCloseTest, ClosingTheMainWindowClosesEveryEstimateWindowFirst)
{
    NewEstimate(*FrmDbm);
    TFrmMis *changed = NewEstimate(*FrmDbm);
    setCover(changed, "fKMei", QStringLiteral("変更"));
    dialogs.boxAnswers = {ui::Answer::Cancel};
    EXPECT_FALSE(main->close());
    EXPECT_EQ(windows().size(), 2);

    dialogs.boxAnswers = {ui::Answer::No};
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis_1")), 0);
}

// 終了 chosen in the estimate window's own ﾌｧｲﾙ menu closes everything once that menu has
// finished with the command: the menu is never deleted while it still runs it.
TEST_F(EstimateCloseTest, QuittingFromTheEstimatesFileMenuLetsTheMenuFinishFirst)
{
    TFrmMis *window = shownNewEstimate();
    QMenu *file = nullptr;
    for (QMenu *menu : window->MergedMenus()) {
        if (menu->objectName() == QLatin1StringView("file1"))
            file = menu;
    }
    ASSERT_TRUE(file);
    QAction *exit = nullptr;
    for (QAction *item : file->actions()) {
        if (item->objectName() == QLatin1StringView("Exit1"))
            exit = item;
    }
    ASSERT_TRUE(exit && exit->isEnabled());
    bool running = true;
    bool deletedWhileRunning = false;
    QObject::connect(file, &QObject::destroyed, [&] { deletedWhileRunning = running; });
    file->popup(main->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(file));
    file->setActiveAction(exit);
    QTest::keyClick(file, Qt::Key_Return);
    running = false;
    EXPECT_FALSE(deletedWhileRunning);
    QTRY_VERIFY(windows().isEmpty());
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(rowsOf("Z9KENMEI.DB", QStringLiteral("FrmMis")), 0);
}

} // namespace
