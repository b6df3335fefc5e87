/*
 * Checks which prompt and key help a field code brings up, and how the folder dialog's answer
 * reaches the caller. The prompt goes out through callbacks in the global FieldPromptView, which
 * the tests set, exercise and then clear. The folder tests queue an answer in scripted dialogs and
 * compare the returned flag, the path and the title shown.
 */
#include "core/controls/myLib50Ui.h"
#include "platform/ui/Dialogs.h"
#include "support/CaseNames.h"

#include <gtest/gtest.h>

namespace {

const char *const escOnly = "[キャンセル：Esc]";
const char *const register_ = "[登録：↑↓] [キャンセル：Esc]";
const char *const addInsertDelete = "[追加：↓] [挿入：Ins] [削除：Ctrl+Del]";

struct PromptCase {
    int code;
    bool lineGridIdle;
    const char *prompt;
    const char *keyHelp;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PromptCase; without it a failure prints the parameter as raw bytes.
void PrintTo(const PromptCase &c, std::ostream *os)
{
    *os << c.code << (c.lineGridIdle ? " idle" : "");
}

class FieldPromptTest : public ::testing::TestWithParam<PromptCase> { };

TEST_P(FieldPromptTest, ShowsThePromptAndTheKeysThatApply)
{
    const PromptCase c = GetParam();
    QString prompt, keyHelp;
    FieldPromptView.showPanels = [&](const QString &p, const QString &k) {
        prompt = p;
        keyHelp = k;
    };
    FieldPromptView.lineGridIdle = [&] { return c.lineGridIdle; };

    ShowFieldPrompt(quint8(c.code));

    EXPECT_EQ(prompt, QString::fromUtf8(c.prompt));
    EXPECT_EQ(keyHelp, QString::fromUtf8(c.keyHelp));
    // The callbacks capture locals of this test by reference, so they must not stay in the global
    // after it returns.
    FieldPromptView = {};
}

// Code 32 shows the role of the idle flag: the same prompt comes with the register keys while the
// line grid is busy and with the add, insert and delete keys while it is idle. Other codes, such
// as 41, keep Esc only even when idle, and 38 has key help of its own.
INSTANTIATE_TEST_SUITE_P(
    Codes, FieldPromptTest,
    ::testing::Values(
        PromptCase {0, false, " ", escOnly},
        PromptCase {1, true, "見積番号 入力（半角１２文字以内）", escOnly},
        PromptCase {23, false, "", escOnly}, PromptCase {25, true, "", addInsertDelete},
        PromptCase {70, false, "", escOnly},
        PromptCase {
            24, false,
            "項目番号（１～９９９）入力 ※重複不可／品名入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",
            register_},
        PromptCase {32, false, "単価　入力", register_},
        PromptCase {32, true, "単価　入力", addInsertDelete},
        PromptCase {38, false, "明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",
                    "[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]"},
        PromptCase {41, true, "自社名 コード番号入力（画面選択 Ｆ １）", escOnly},
        PromptCase {44, true, "概要 入力（３２文字以内）備考マスタ...Ｆ １", escOnly},
        PromptCase {48, true, "発注先　選択", addInsertDelete},
        PromptCase {49, true, "提出先詳細　入力画面へ", escOnly},
        PromptCase {59, false, "歩掛名称 入力(漢字１６文字以内）", register_},
        PromptCase {60, true, "提出先グループ コード番号入力（画面選択 Ｆ １）", escOnly},
        PromptCase {65, false, "定価　入力", escOnly}),
    [](const auto &info) {
        const auto &p = info.param;
        // The flag is part of the name because code 32 occurs twice and test names must be unique
        // within a suite.
        return testsupport::caseName("Prompt", p.code, p.lineGridIdle ? "GridIdle" : "GridBusy");
    });

TEST(ShowFieldPromptTest, WithoutAStatusBarShowsNothing)
{
    FieldPromptView = {};
    ShowFieldPrompt(32);
    // The expectation inside the callback proves nothing if the callback is not run, so the flag
    // records that it was.
    bool shown = false;
    FieldPromptView.showPanels = [&](const QString &, const QString &keyHelp) {
        shown = true;
        EXPECT_EQ(keyHelp, QString::fromUtf8(register_)); // no estimate window: not idle
    };
    ShowFieldPrompt(32);
    EXPECT_TRUE(shown);
    FieldPromptView = {};
}

// ---- BrowseFolder ------------------------------------------------------------------------

struct BrowseCase {
    const char *name;
    std::optional<QString> answer;
    const char *title;
    bool chosen;
    const char *pathAfter;
    const char *titleShown;
};

void PrintTo(const BrowseCase &c, std::ostream *os)
{
    *os << c.name;
}

class BrowseFolderTest : public ::testing::TestWithParam<BrowseCase> { };

TEST_P(BrowseFolderTest, ReturnsTheChosenFolder)
{
    const BrowseCase c = GetParam();
    // Not passed to BrowseFolder: it takes effect by being alive during the call, so it must be
    // created first.
    ui::ScriptedDialogs dialogs;
    dialogs.folderAnswers.append(c.answer);
    QString path = QStringLiteral("/data/before");

    EXPECT_EQ(BrowseFolder(nullptr, path, QString::fromUtf8(c.title)), c.chosen);

    EXPECT_EQ(path, QString::fromUtf8(c.pathAfter));
    // Comparing the whole list also proves that the dialog was opened exactly once.
    EXPECT_EQ(dialogs.folderTitles, QStringList {QString::fromUtf8(c.titleShown)});
}

// An empty title brings up the default one. A cancelled dialog returns false and leaves the
// caller's path as it was.
INSTANTIATE_TEST_SUITE_P(Answers, BrowseFolderTest,
                         ::testing::Values(BrowseCase {"Chosen", QStringLiteral("/data/見積"), "",
                                                       true, "/data/見積",
                                                       "ﾌｫﾙﾀﾞを選択して下さい。"},
                                           BrowseCase {"Cancelled", std::nullopt, "", false,
                                                       "/data/before", "ﾌｫﾙﾀﾞを選択して下さい。"},
                                           BrowseCase {"OwnTitle", QStringLiteral("/x"), "保存先",
                                                       true, "/x", "保存先"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
