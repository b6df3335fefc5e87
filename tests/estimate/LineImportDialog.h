#pragma once

#include "support/ModalDialogs.h"

#include <QDialog>
#include <QLineEdit>
#include <QTableWidget>

// 明細ﾃﾞｰﾀ入力's choices for a file of code, name, quantity and price: their positions, and
// the default code and kind.
inline void fillLineImportDialog(QDialog *dialog)
{
    auto *grid = testsupport::child<QTableWidget>(dialog, "InGrd1");
    grid->item(0, 1)->setText(QStringLiteral("1")); // コード
    grid->item(3, 1)->setText(QStringLiteral("2")); // 名称
    grid->item(4, 1)->setText(QStringLiteral("3")); // 見積数
    grid->item(8, 1)->setText(QStringLiteral("4")); // 単価
    testsupport::child<QLineEdit>(dialog, "EdHinCD")->setText(QStringLiteral("2001"));
    testsupport::child<QLineEdit>(dialog, "EdHsyCD")->setText(QStringLiteral("100"));
}
