/*
 * Evaluates a formula from the master tables for the current line and keeps the result for the
 * caller to fetch with Value(). The line's fHinsyu finds a row in Z7HINCD.DB, whose fFTanCD finds
 * the formula row in Z9FUK.DB; the grid's selected column decides which of its two formulas is
 * used. A placeholder T is first replaced by the letter of one of the line's five factors, then
 * the data module evaluates the text. The dialog itself writes nothing to the line.
 */
#include "estimate/ChgFuku.h"

#include "core/FieldNumbers.h"
#include "core/LineVocabulary.h"
#include "core/TableCatalog.h"
#include "core/ZMTbl.h"
#include "core/myLib50.h"
#include "estimate/ZM50Mis.h"
#include "platform/db/Table.h"
#include "platform/ui/DbGrid.h"
#include "platform/ui/ErrorHandler.h"
#include "platform/ui/FormRelease.h"

#include "ui_ChgFuku.h"

TFrChgFuku::TFrChgFuku(TFrmMis *window, QWidget *parent)
    : QDialog(parent), ui(new Ui::TFrChgFuku), window_(window)
{
    ui->setupUi(this);
    connect(ui->Button1, &QPushButton::clicked, this,
            [this] { ui::guarded([this] { Button1Click(); }); });
    connect(ui->Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TFrChgFuku::~TFrChgFuku()
{
    ui::releaseForm(this, ui);
}

void TFrChgFuku::Button1Click()
{
    using namespace engine;
    Table &line = window_->Document().TblMei;
    // Cleared on each click: if either lookup below finds no row, the dialog is still accepted and
    // Value() answers 0.
    value_ = 0;
    Table kinds(ZMROTBL7.toString(), QStringLiteral("Z7HINCD.DB"));
    kinds.SetSessionName(QStringLiteral("Session1"));
    kinds.Open();
    Table formulas(ZMROTBL7.toString(), QStringLiteral("Z9FUK.DB"));
    formulas.SetSessionName(QStringLiteral("Session1"));
    formulas.Open();
    // The order matters: the second lookup takes fFTanCD from the row the first one has just
    // found, and is skipped when there is none.
    if (kinds.FindKey({intOf(line.FieldByName("fHinsyu"))})
        && formulas.FindKey({intOf(kinds.FieldByName("fFTanCD"))})) {
        const Field *column = window_->LineGrid()->SelectedField();
        // With no selected field, or any column but fMTan, the second formula and its digit
        // setting are used.
        const bool price = column && column->FieldName() == QLatin1StringView("fMTan");
        QString formula = formulas.FieldByName(price ? "fSiki1" : "fSiki2").AsString();
        const QString digit = formulas.FieldByName(price ? "fMaru1" : "fMaru2").AsString().left(1);
        const int mode = ui->RgTanItem1->isChecked() ? 2 : 0;
        if (formula.contains(u'T')) {
            // The selectable factor: the line's only master factor, else the user's choice.
            std::vector<int> set;
            TFrmDbm::EngineHost::FactorChoice choice;
            for (int n = 1; n <= 5; ++n) {
                const Field &factor = line.FieldByName(FactorFields[n]);
                choice.factors[n - 1] = factor.IsNull() ? QString() : factor.AsString();
                if (!factor.IsNull() && factor.AsFloat() != 0)
                    set.push_back(n);
            }
            // With no factor other than null or 0 the first one is taken. Factors 0, 0.8, null,
            // 1.2, 0 give the set {2, 4}, so the user is asked; with 0.8 alone, 2 is taken without
            // a question.
            int chosen = set.empty() ? 1 : set.front();
            if (set.size() > 1) {
                choice.kind = intOf(line.FieldByName("fHinsyu"));
                choice.itemCode = lineCode(line.FieldByName("fHinCD").AsString());
                choice.code = line.FieldByName("fHinCD").AsString();
                choice.name = line.FieldByName("fMei").AsString();
                choice.message1
                    = QStringLiteral("設定された式に選択歩掛があります。歩掛を選択してください。");
                choice.message2 = QStringLiteral("式：") + formula;
                TFrmDbm &dbm = window_->Document().DataModule();
                // Without a host there is nobody to ask, and factor 1 is used.
                chosen = dbm.Host ? dbm.Host->ChooseFactor(choice) : 1;
                if (chosen < 1 || chosen > 5)
                    return; // cancelled: the dialog stays, nothing is written
            }
            static constexpr char16_t letters[] = {u'C', u'D', u'Q', u'R', u'S'};
            // Every T in the formula is replaced, so a single choice serves them all: factor 2
            // puts D, factor 5 puts S.
            formula.replace(QChar(u'T'), QChar(letters[chosen - 1]));
        }
        int factorNumber = 0;
        value_ = window_->Document()
                     .DataModule()
                     .EvalFukFormula(window_->Key(), line, formula, digit, mode, factorNumber)
                     .toDouble();
    }
    accept();
}
