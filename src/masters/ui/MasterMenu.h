#pragma once

class QWidget;

// The code masters of the main window's master menu. Each command creates its dialog, shows
// it modally and frees it; afterwards the code guide reads its list again when it lists the
// master just edited.
enum class CodeMaster {
    Customers, // 提出先
    Remarks, // 備考
    LineRemarks, // 明細備考
    ConstructionItems, // 工事項目名
    Units, // 単位
    Staff, // 担当者
    CompositeFormulas, // 複合単価式
    Formulas, // 計算式
    ConditionNames, // 条件名
    PrintHeaders, // 明細印刷ﾍｯﾀﾞ
    Suppliers, // 発注先
    OwnCompany, // 自社名
    CustomerExport, // 提出先ﾃｷｽﾄ出力
};

void OpenCodeMaster(CodeMaster master, QWidget *owner);
