/*
 * Turns a field code into the two status bar texts, and asks the user for a folder.
 * ShowFieldPrompt gets the grid's state through one hook, lets FieldPromptFor choose the texts
 * from the code and that state alone, and passes them on through the other hook. The hooks are
 * global and may be empty, in which case the prompt code does without them.
 */
#include "core/controls/myLib50Ui.h"

#include "platform/ui/Dialogs.h"

#include <array>

// Both functions start empty, and ShowFieldPrompt tests each one before calling it.
FieldPromptHooks FieldPromptView;

namespace {

// Prompts by code; codes 23 and 25 have none.
constexpr std::array<const char16_t *, 66> prompts = {
    u" ",
    u"見積番号 入力（半角１２文字以内）",
    u"提出日 入力",
    u"提出先 コード番号入力（画面選択 Ｆ １）",
    u"提出先名（上段）入力（３２文字以内）",
    u"提出先名（下段）入力（３２文字以内）",
    u"敬称 番号入力（１…御中／２…様／３…殿／４…その他）",
    u"見積単価の掛率（０～５００）単位％",
    u"単価計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",
    u"担当者 コード番号入力（画面選択 Ｆ １）",
    u"担当者名 入力（１０文字以内）",
    u"工事名 入力（３２文字以内）備考マスタ...Ｆ １",
    u"工事場所 入力（３２文字以内）備考マスタ...Ｆ １",
    u"有効期限 入力（３２文字以内）備考マスタ...Ｆ １",
    u"備考 入力（３２文字以内）備考マスタ...Ｆ １",
    u"印刷表題 入力（１…「御見積書」／２…「御請求書」／３…その他）",
    u"印刷表題 入力(７文字以内）",
    u"受注区分 入力（１…未定／２…受注／３…失注）",
    u"労務単価 入力",
    u"消費税 処理（１…自動計算する／２…自動計算しない／３…消費税込み）",
    u"メモ 入力（３２文字以内）",
    u"敬称 入力（３文字以内）",
    u"年号 入力（２文字以内）",
    u"",
    u"項目番号（１～９９９）入力 ※重複不可／品名入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",
    u"",
    u"品名コード番号(1001～90999)又は品番入力／項目入力...HOMEキー又はＦ８／材料ガイド...Ｆ １",
    u"品名コード番号(1001～90999)又は品番入力／品種...HOMEキー又はＦ８／材料ガイド...Ｆ １",
    u"品名／項目名　入力（４０文字以内）／項目名...Ｆ １",
    u"数量　入力",
    u"原価数量　入力",
    u"単位 入力（２文字以内）／単位名...Ｆ １",
    u"単価　入力",
    u"原価　入力",
    u"歩掛　入力",
    u"品番　入力（半角６４文字以内）",
    u"品種コード　入力",
    u"備考　入力(１５文字以内）",
    u"明細選択 ↑↓／明細入力...エンターキー／上の階層へ ←／下の階層へ →",
    u"単価欄 文字入力（漢字６文字以内）",
    u"金額欄 文字入力（漢字６文字以内）",
    u"自社名 コード番号入力（画面選択 Ｆ １）",
    u"発注先コード 入力（画面選択 Ｆ １）",
    u"雑材率　入力（０～９９９）",
    u"概要 入力（３２文字以内）備考マスタ...Ｆ １",
    u"支払条件 入力（３２文字以内）備考マスタ...Ｆ １",
    u"ＵＲＬ　入力（半角１２８文字以内）",
    u"画像　○：有り　　空白：無し",
    u"発注先　選択",
    u"提出先詳細　入力画面へ",
    u"消費税率（1～１００）単位％",
    u"消費税計算時の端数処理（１…四捨五入／２…切り捨て／３…切り上げ）",
    u"日付　入力（年/月/日, 月/日）",
    u"単価地域名 入力（漢字６文字以内）",
    u"補給率 入力",
    u"備考２ 入力(半角３０文字以内）",
    u"ﾏｽﾀ単価 入力",
    u"ﾏｽﾀ原価 入力",
    u"ﾏｽﾀ歩掛 入力",
    u"歩掛名称 入力(漢字１６文字以内）",
    u"提出先グループ コード番号入力（画面選択 Ｆ １）",
    u"提出先グループ名 入力（３２文字以内）",
    u"外部コード１ 入力（半角３２文字以内）",
    u"外部コード２ 入力（半角１８文字以内）",
    u"単価区分 入力（１…単価／２…原価／３…定価）",
    u"定価　入力",
};

// The fields of a line or a master price: their entries are registered by moving the row.
bool isLineField(int code)
{
    // Code 38 is absent because FieldPromptFor handles it first. Codes between the ranges, such as
    // 41, 44 and 45, get only the cancel key. Code 25 counts as a line field although its prompt
    // is empty.
    return (code >= 24 && code <= 37) || code == 39 || code == 40 || code == 42 || code == 43
        || (code >= 46 && code <= 48) || (code >= 53 && code <= 59);
}

} // namespace

FieldPrompt FieldPromptFor(int code, bool lineGridIdle)
{
    FieldPrompt shown;
    // The position in the table is the code, so a new prompt goes at the end, with the array size
    // raised. A code outside 0 to 65 keeps an empty prompt but still gets key help.
    if (code >= 0 && code < int(prompts.size()))
        shown.prompt = QString::fromUtf16(prompts[code]);
    // Code 29, for example, shows the add, insert and delete keys while the grid is idle and the
    // register and cancel keys otherwise; code 2 shows cancel in both cases.
    if (code == 38)
        shown.keyHelp = QStringLiteral("[編集：Enter] [追加：↓] [挿入：Ins] [削除：Ctrl+Del]");
    else if (isLineField(code) && lineGridIdle)
        shown.keyHelp = QStringLiteral("[追加：↓] [挿入：Ins] [削除：Ctrl+Del]");
    else if (isLineField(code))
        shown.keyHelp = QStringLiteral("[登録：↑↓] [キャンセル：Esc]");
    else
        shown.keyHelp = QStringLiteral("[キャンセル：Esc]");
    return shown;
}

void ShowFieldPrompt(quint8 code)
{
    if (!FieldPromptView.showPanels)
        return;
    // Without this hook the grid counts as not idle, so line fields show the register and cancel
    // keys.
    const bool idle = FieldPromptView.lineGridIdle && FieldPromptView.lineGridIdle();
    const FieldPrompt shown = FieldPromptFor(code, idle);
    FieldPromptView.showPanels(shown.prompt, shown.keyHelp);
}

bool BrowseFolder(QWidget *owner, QString &path, const QString &title)
{
    // An empty title is replaced by a fixed caption asking for a folder.
    const QString caption = title.isEmpty() ? QStringLiteral("ﾌｫﾙﾀﾞを選択して下さい。") : title;
    const std::optional<QString> chosen = ui::selectFolder(caption, path, owner);
    // On cancel or an empty answer, path keeps the caller's value, so it can be passed in directly
    // from a setting.
    if (!chosen || chosen->isEmpty())
        return false;
    path = *chosen;
    return true;
}
