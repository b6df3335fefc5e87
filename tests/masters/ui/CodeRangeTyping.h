#pragma once

#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/DbNavigator.h"
#include "platform/ui/Dialogs.h"
#include "support/GridTyping.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

// A code field of a master and its range, with what else a row needs before it posts.
struct CodeRange {
    const char *codeField;
    int first;
    int last;
    std::vector<std::pair<const char *, const char *>> others {}; // field and text
};

// Types the codes just below, at and just above each end of the range into new rows of the
// grid as the user does (the navigator's insert, the code, the other fields, the post): the
// codes within the range are stored, the others refused by a box that gives the range and no
// internal name. An end a row holds already (the installation made it) is not typed again.
inline void typeCodesAtTheEnds(DBGrid *grid, DBNavigator *navigator, const CodeRange &range,
                               ui::ScriptedDialogs &dialogs)
{
    DataSet *rows = grid->DataSource()->DataSet();
    const int before = rows->RecordCount();
    int stored = 0;
    for (const int code : {range.first - 1, range.first, range.last, range.last + 1}) {
        SCOPED_TRACE(code);
        const bool inRange = code >= range.first && code <= range.last;
        if (inRange && rows->Locate(QString::fromLatin1(range.codeField), {code}))
            continue;
        grid->setFocus();
        dialogs.boxes.clear();
        navigator->BtnClick(DBNavigator::Insert);
        testsupport::typeIntoCell(grid, range.codeField, QString::number(code));
        if (inRange) {
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
            for (const auto &[field, text] : range.others)
                testsupport::typeIntoCell(grid, field, QString::fromUtf8(text));
            navigator->BtnClick(DBNavigator::Post);
            EXPECT_EQ(rows->State(), DataSetState::Browse)
                << dialogs.boxTexts().join(u'|').toStdString();
            ++stored;
        } else {
            ASSERT_FALSE(dialogs.boxes.isEmpty());
            const QString said = dialogs.boxes.first().text;
            EXPECT_TRUE(
                said.contains(QStringLiteral("%1 から %2").arg(range.first).arg(range.last)))
                << said.toStdString();
            EXPECT_FALSE(said.contains(QString::fromLatin1(range.codeField))) << said.toStdString();
            rows->Cancel();
        }
        EXPECT_EQ(rows->RecordCount(), before + stored);
    }
}
