/*
 * Builds the grid of print captions from a field list and a separate column order, and optionally
 * writes a chosen code into a level row. The constructor hands the finished description to the
 * base dialog, hooks deletion and the automatic button, then opens the table. Pick mode starts
 * with SetPickMode, which stores the target data set; after that PickRow and the automatic button
 * both go through assign, which does nothing while no target is stored.
 */
#include "masters/ui/ZMPrh.h"

#include "platform/db/DbError.h"
#include "platform/ui/Dialogs.h"

#include <QPushButton>

namespace {

struct PrhField {
    const char *field;
    const char *label;
    const char *prompt;
};

// In the table's field order.
constexpr PrhField PrhFields[] = {
    {"fCD", "ｺｰﾄﾞ", "ｺｰﾄﾞ番号（数字２桁以内 重複はできません。）"},
    {"fMei", "名 称", "名称 入力（全角１０文字以内）"},
    {"fHinM", "品 名 欄", "品名欄 入力（全角３２文字以内）"},
    {"fSuM", "数量欄", "数量欄 入力（全角３文字以内）"},
    {"fTaniM", "単位欄", "単位欄 入力（全角２文字以内）"},
    {"fTanM", "単価欄", "単価欄 入力（全角６文字以内）"},
    {"fKinM", "金額欄", "金額欄 入力（全角６文字以内）"},
    {"fBiM", "備 考 欄", "備考欄 入力（全角１５文字以内）"},
    {"fHBanM", "品番欄", "品番欄 入力（全角８文字以内）"},
    {"fGyoM", "行欄", "行番号欄 入力（半角３文字以内）"},
    {"fHyoM", "印刷表題", "印刷表題 入力（全角６文字以内）"},
    {"fMoji1", "次葉繰越文字", "次葉繰越文字 入力（全角１５文字以内）"},
    {"fMoji2", "合計文字", "合計文字 入力（全角１５文字以内）"},
    {"fImgM", "画像欄", "画像欄 入力（全角６文字以内）"},
    {"fYMDM", "日付欄", "日付欄 入力（全角６文字以内）"},
    {"fKaMeiM", "歩掛名称欄", "歩掛名称欄 入力（全角１５文字以内）"},
    {"fHin2M", "品名２欄", "品名２欄 入力（全角１５文字以内）"},
    {"fHin3M", "品名３欄", "品名３欄 入力（全角１５文字以内）"},
    {"fURLM", "URL欄", "ＵＲＬ欄 入力（全角１５文字以内）"},
    {"fExpCD1M", "外部コード１欄", "外部コード１欄 入力（全角１５文字以内）"},
    {"fExpCD2M", "外部コード２欄", "外部コード２欄 入力（全角１５文字以内）"},
    {"fBi2M", "備考２欄", "備考２欄 入力（全角１５文字以内）"},
    {"fTeiTanM", "定価欄", "定価欄 入力（全角６文字以内）"},
    {"fTeiKinM", "定価金額欄", "定価金額欄 入力（全角６文字以内）"},
};

// The grid's column order differs from the table's: the picture column follows the title.
constexpr const char *PrhColumns[]
    = {"fCD",    "fMei",   "fHinM", "fSuM",     "fTaniM",   "fTanM",  "fKinM",    "fBiM",
       "fHBanM", "fGyoM",  "fHyoM", "fImgM",    "fMoji1",   "fMoji2", "fYMDM",    "fKaMeiM",
       "fHin2M", "fHin3M", "fURLM", "fExpCD1M", "fExpCD2M", "fBi2M",  "fTeiTanM", "fTeiKinM"};

CodeTableSpec prhSpec()
{
    CodeTableSpec spec;
    spec.formName = QStringLiteral("FrmPrh");
    spec.caption = QStringLiteral("明細印刷ﾍｯﾀﾞ設定");
    spec.tableName = QStringLiteral("Z8PRH.db");
    spec.clientSize = {780, 420};
    spec.sizeable = true;
    spec.navigatorName = QStringLiteral("DBNav1");
    // The outer loop sets the grid order and the inner one looks up label and prompt by field
    // name. A name that is missing from PrhFields would drop its column silently, so a new field
    // has to go into both lists.
    for (const char *name : PrhColumns) {
        const QString fieldName = QString::fromLatin1(name);
        for (const PrhField &f : PrhFields) {
            if (fieldName != QLatin1StringView(f.field))
                continue;
            CodeColumn column(fieldName, QString::fromUtf8(f.label), QString::fromUtf8(f.prompt));
            if (fieldName == u"fCD") {
                column.minValue = 1;
                column.maxValue = 99;
                column.required = true;
                column.ime = ImeMode::Closed;
            } else if (fieldName == u"fImgM" || fieldName == u"fYMDM") {
                column.ime = ImeMode::DontCare;
            } else {
                column.ime = ImeMode::Hiragana;
            }
            for (const char *centred : {"fTanM", "fKinM", "fHBanM", "fHyoM", "fImgM", "fYMDM"}) {
                if (fieldName == QLatin1StringView(centred))
                    column.titleAlignment = Qt::AlignHCenter;
            }
            spec.columns.append(column);
        }
    }
    return spec;
}

} // namespace

TFrmPrh::TFrmPrh(QWidget *parent) : TFrmCodeTable(prhSpec(), parent)
{
    // The handler is set before OpenTable, so it is in place as soon as rows can be deleted.
    Tbl.BeforeDelete = [this](DataSet &ds) { TblPrhBeforeDelete(ds); };
    connect(AutoButton(), &QPushButton::clicked, this, [this] {
        assign(0);
        accept();
    });
    OpenTable();
}

void TFrmPrh::TblPrhBeforeDelete(DataSet &ds)
{
    const int code = ds.FieldByName("fCD").AsInteger();
    if (code != 98 && code != 99)
        return;
    // The message comes first because abortSilently is what ends the deletion, and it shows no
    // text of its own.
    ui::alert(ui::Beep::Information,
              QStringLiteral("\r\nｺｰﾄﾞ ") + QString::number(code)
                  + QStringLiteral("はｼｽﾃﾑで使用されています。削除できません。"),
              ui::BoxKind::Warning, ui::Buttons::Ok, this);
    abortSilently();
}

void TFrmPrh::SetPickMode(DataSet &level)
{
    // The data set is borrowed, not owned. It must stay alive and keep its position while the
    // dialog is open, since assign edits whatever row it stands on.
    level_ = &level;
    TFrmCodeTable::SetPickMode(QStringLiteral("明細印刷ﾍｯﾀﾞ選択"));
    AutoButton()->show();
}

bool TFrmPrh::PickRow()
{
    // An empty table has no code to hand over, so false reports that nothing was picked and the
    // level row stays untouched.
    if (Tbl.IsEmpty())
        return false;
    assign(Tbl.FieldByName("fCD").AsInteger());
    return true;
}

void TFrmPrh::assign(int code)
{
    if (!level_)
        return;
    level_->Edit();
    level_->FieldByName("fPNo").SetAsInteger(code);
    level_->Post();
}
