#include "LineFixture.h"
#include "LineImportDialog.h"

#include "core/FieldRules.h"
#include "core/TableCatalog.h"
#include "core/ZMGlobals.h"
#include "exchange/EstimateText.h"
#include "exchange/LineImport.h"
#include "exchange/ui/ZMInpMei.h"
#include "platform/db/Database.h"
#include "platform/text/Cp932.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTest>

#include <string_view>

namespace {

class LineImportCommandTest : public LineFixture {
protected:
    // An estimate with one item line (2 × 1000) under the root, its totals computed.
    TFrmMis *estimate()
    {
        TFrmMis *w = NewEstimate(*FrmDbm);
        line(w, 0, 1, "1001",
             {{"fMSu", QStringLiteral("2")},
              {"fGSu", QStringLiteral("2")},
              {"fMTan", QStringLiteral("1000")},
              {"fMGen", QStringLiteral("800")},
              {"fHinsyu", 100},
              {"fSHin", 1001}});
        w->Recalculate();
        showLines(w, 0);
        UndoAvailable = false;
        return w;
    }

    QString csv(const QString &name, const QString &text) const
    {
        const QString path = files + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cp932::fromUnicode(text));
        return path;
    }

    void expectTotalsAsRecalculated(TFrmMis *w)
    {
        w->Document().TblKen.Refresh();
        const QString left = w->Document().TblKen.FieldByName("fKin").AsString();
        FrmDbm->RecalcLevel(w->Key(), 0, 1, 0);
        w->Document().TblKen.Refresh();
        EXPECT_EQ(left, w->Document().TblKen.FieldByName("fKin").AsString());
    }
};

TEST_F(LineImportCommandTest, LinesOfAFileJoinTheShownLevelFromTheMenu)
{
    TFrmMis *w = estimate();
    ASSERT_TRUE(w->Item("MnInpMei")->isEnabled());
    dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {
        csv(QStringLiteral("lines.csv"),
            QStringLiteral("1002,\"ab,c\",３,1000\r\n500,鉄筋,\"１，２３４\",12.34567\r\n"))}};
    QString items;
    whenShown<TFrInpMei>([&items](TFrInpMei *dialog) {
        items = testsupport::child<QLabel>(dialog, "LSum")->text();
        fillLineImportDialog(dialog);
        if (const QByteArray folder = qgetenv("ZM_SHOTS"); !folder.isEmpty())
            dialog->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/FrInpMei.png"));
        testsupport::child<QPushButton>(dialog, "Button1")->click();
    });
    w->Item("MnInpMei")->trigger();
    EXPECT_EQ(items, QStringLiteral("項目数 1")); // the two lines have different commas
    EXPECT_EQ(rowsOf(w, 0), (QStringList {"1:品0-1", "2:ab,c", "3:鉄筋"}));
    EXPECT_EQ(rowsOf(w, 0, "fHinCD"), (QStringList {"1:1001", "2:1002", "3:2001"}));
    EXPECT_EQ(rowsOf(w, 0, "fMSu"), (QStringList {"1:2", "2:3", "3:1234"}));
    // The price, cut to three decimals as the numeric edit cuts it, keeps them.
    EXPECT_EQ(rowsOf(w, 0, "fMTan"), (QStringList {"1:1000", "2:1000", "3:12.345"}));
    EXPECT_EQ(rowsOf(w, 0, "fHinsyu"), (QStringList {"1:100", "2:100", "3:100"}));
    EXPECT_TRUE(UndoAvailable);
    expectTotalsAsRecalculated(w);
    w->Document().TblKen.Refresh();
    EXPECT_NE(w->Document().TblKen.FieldByName("fKin").AsString(), QStringLiteral("2000"));
}

TEST_F(LineImportCommandTest, TheChecksKeepTheDialogOpen)
{
    TFrmMis *w = estimate();
    const QString file = csv(QStringLiteral("a.csv"), QStringLiteral("1,2\r\n"));
    TFrInpMei dialog(w->Key(), 0);
    dialog.ChooseFile(file);
    dialog.Button1Click();
    fillLineImportDialog(&dialog);
    testsupport::child<QLineEdit>(&dialog, "EdHinCD")->setText(QStringLiteral("91000"));
    dialog.Button1Click();
    fillLineImportDialog(&dialog);
    testsupport::child<QLineEdit>(&dialog, "EdStart")->setText(QStringLiteral("5"));
    testsupport::child<QLineEdit>(&dialog, "EdEnd")->setText(QStringLiteral("4"));
    dialog.Button1Click();
    EXPECT_EQ(dialogs.boxTexts(),
              (QStringList {QStringLiteral("\r\n入力ファイルの項目位置を設定してください。"),
                            QStringLiteral("\r\n品ｺｰﾄﾞは1001～90999の範囲で入力して下さい。"),
                            QStringLiteral("\r\n入力レコードの開始行が終了行より大きい。")}));
    EXPECT_EQ(rowsOf(w, 0).size(), 1);
}

// The line range as a user pastes it into its boxes from the menu: a start line of "-5" and an
// end line of "0" (which no key types) are refused naming their box, the dialog stays open
// and nothing is imported; a paste longer than the box's three digits is refused whole as it
// is pasted. Each refusal is one box saying all of it.
TEST_F(LineImportCommandTest, ALineRangePastedOutsideItsBoxesIsRefusedNamingTheBox)
{
    const struct {
        const char *start, *end;
        const char *said;
        bool atThePaste; // said as the paste is made, else at 入力
    } cases[] = {
        {"-5", "0", "\r\n入力レコードの開始行は1～999の範囲で入力して下さい。", false},
        {"1", "0", "\r\n入力レコードの終了行は1～999の範囲で入力して下さい。", false},
        {"1", "-5", "\r\n入力レコードの終了行は1～999の範囲で入力して下さい。", false},
        {"1", "1000", "\r\n項目 '入力レコードの終了行' : '1000' は 3 文字を超えます。", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "～" + c.end);
        TFrmMis *w = estimate();
        dialogs.boxes.clear();
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {
            csv(QStringLiteral("lines.csv"), QStringLiteral("1002,鉄筋,3,1000\r\n"))}};
        bool open = false;
        QString endShown;
        whenShown<TFrInpMei>([&](TFrInpMei *dialog) {
            fillLineImportDialog(dialog);
            const auto paste = [](QLineEdit *box, const char *text) {
                box->setFocus();
                box->selectAll();
                QApplication::clipboard()->setText(QString::fromLatin1(text));
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            };
            paste(testsupport::child<QLineEdit>(dialog, "EdStart"), c.start);
            paste(testsupport::child<QLineEdit>(dialog, "EdEnd"), c.end);
            endShown = testsupport::child<QLineEdit>(dialog, "EdEnd")->text();
            if (!c.atThePaste)
                testsupport::child<QPushButton>(dialog, "Button1")->click();
            open = dialog->isVisible();
            dialog->reject();
        });
        w->Item("MnInpMei")->trigger();
        EXPECT_TRUE(open);
        EXPECT_EQ(dialogs.boxTexts(), QStringList {QString::fromUtf8(c.said)});
        EXPECT_EQ(endShown, c.atThePaste ? QString() : QString::fromLatin1(c.end));
        EXPECT_EQ(rowsOf(w, 0).size(), 1);
        EXPECT_FALSE(UndoAvailable);
    }
}

// An amount too large for the engine, a date that is no date, or a NUL in a text stops the run,
// and none of its lines stay; the box names the file, the line and the cause.
TEST_F(LineImportCommandTest, AValueNoLineCanHoldAddsNoLine)
{
    TFrmMis *w = estimate();
    using namespace std::string_view_literals;
    const struct {
        std::string_view line2;
        const char *says;
    } cases[] = {{"1001,b,999999,9999999999"sv, "数値が大きすぎます"},
                 {"1001,b,1,1,2025/13/45"sv, "2025/13/45"},
                 {"1001,b\0c,1,1"sv, "NUL"}};
    for (const auto &c : cases) {
        const QString line2 = QString::fromUtf8(QByteArrayView(c.line2.data(), c.line2.size()));
        TFrInpMei dialog(w->Key(), 0);
        const QString path = csv(QStringLiteral("big.csv"),
                                 QStringLiteral("1001,a,1,1\r\n") + line2 + QStringLiteral("\r\n"));
        dialog.ChooseFile(path);
        fillLineImportDialog(&dialog);
        testsupport::child<QTableWidget>(&dialog, "InGrd1")->item(19, 1)->setText("5"); // 日付
        dialogs.boxes.clear();
        dialog.Button1Click();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QString::fromUtf8(c.says)))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_TRUE(dialogs.boxes[0].text.contains(QStringLiteral("ﾌｧｲﾙ ") + path
                                                   + QStringLiteral(" の 2 行目")))
            << dialogs.boxes[0].text.toStdString();
        EXPECT_EQ(rowsOf(w, 0).size(), 1);
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

// A figure of the file goes into its line as its field takes a typed one: an exponent form is
// the number it stands for, a price is rounded to the price's decimal, a figure beyond its
// field's range, NaN and INF become 0, a name wider than its field keeps what it holds; each
// change is said in one warning naming the file line, the field and the value read and kept.
// The cost quantity follows the estimate quantity where the file gives none.
TEST_F(LineImportCommandTest, FiguresBeyondTheirFieldsAreSaidInOneWarning)
{
    TFrmMis *w = estimate();
    const QString wide = QString(50, QChar(u'鉄'));
    const struct {
        QString line;
        const char *quantity, *cost, *price, *rate;
        QString name;
        QString said; // the warning's line, empty for none
    } cases[] = {
        {"1001,a,1.5E+03,100,5", "1500", "1500", "100", "5", "a", {}},
        {"1001,b,-2.5e1,1.2e-1,", "-25", "-25", "0.12", "0", "b", {}},
        {"1001,c,123456789,100,", "0", "0", "100", "0", "c", "見積数 '123456789' は"},
        // A price keeps the numeric box's three decimals.
        {"1001,d,1.2345,100.55,", "1.234", "1.234", "100.55", "0", "d",
         "見積数 '1.2345' → '1.234'"},
        {"1001,e,1,NaN,5000", "1", "1", "0", "0", "e", "単価 'NaN' は数値ではありません。→ '0'"},
        {"1001,f,INF,1234567890,", "0", "0", "1234567890", "0", "f",
         "見積数 'INF' は数値ではありません"},
        {"1001,g,1E+100,1,-999", "0", "0", "1", "-999", "g", "見積数 '1E+100' は"},
        {"1001," + wide + ",1,1,", "1", "1", "1", "0", wide.left(40),
         wide + "' → '" + wide.left(40) + "'"},
        // Decimals beyond the third are cut as the numeric box cuts them, and said.
        {"1001,h,2.0625,1,", "2.062", "2.062", "1", "0", "h", "見積数 '2.0625' → '2.062'"},
    };
    QString file;
    for (const auto &c : cases)
        file += c.line + QStringLiteral("\r\n");
    TFrInpMei dialog(w->Key(), 0);
    dialog.ChooseFile(csv(QStringLiteral("figures.csv"), file));
    fillLineImportDialog(&dialog);
    testsupport::child<QTableWidget>(&dialog, "InGrd1")->item(15, 1)->setText("5"); // 率1
    dialog.Button1Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted) << dialogs.boxTexts().join(u'|').toStdString();
    ASSERT_EQ(dialogs.boxes.size(), 1);
    const QString warning = dialogs.boxes[0].text;
    EXPECT_EQ(dialogs.boxes[0].kind, ui::BoxKind::Warning);
    const QStringList said = warning.split(QStringLiteral("\r\n"));
    const auto saysOf = [&said](int fileLine, const QString &what) {
        const QString place = QStringLiteral("ﾌｧｲﾙ %1 行目 の").arg(fileLine);
        return std::any_of(said.begin(), said.end(), [&](const QString &line) {
            return line.startsWith(place) && line.contains(what);
        });
    };
    EXPECT_TRUE(saysOf(5, QStringLiteral("'5000' は"))) << warning.toStdString();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto &c = cases[i];
        SCOPED_TRACE(c.line.toStdString());
        const int row = i + 2;
        const auto stored = [&](const char *field) {
            return rowsOf(w, 0, field).value(row - 1).section(u':', 1);
        };
        EXPECT_EQ(stored("fMSu"), QString::fromUtf8(c.quantity));
        EXPECT_EQ(stored("fGSu"), QString::fromUtf8(c.cost));
        EXPECT_EQ(stored("fMTan"), QString::fromUtf8(c.price));
        EXPECT_EQ(stored("fRitsu1"), QString::fromUtf8(c.rate));
        EXPECT_EQ(stored("fMei"), c.name);
        if (!c.said.isEmpty())
            EXPECT_TRUE(saysOf(i + 1, c.said)) << warning.toStdString();
        else
            EXPECT_FALSE(warning.contains(QStringLiteral("ﾌｧｲﾙ %1 行目 ").arg(i + 1)))
                << warning.toStdString();
    }
    expectTotalsAsRecalculated(w);
}

// What 見積書ﾃｷｽﾄ出力 writes as CSV, the line import reads back equal: doubled quotes, commas,
// the widest figures the fields hold, negatives, and a file of one line.
TEST_F(LineImportCommandTest, WhatTheTextExportWritesImportsBackEqual)
{
    struct Line {
        const char *name;
        const char *quantity;
        const char *price;
        const char *unit;
    };
    const QList<QList<Line>> estimates {
        {{"VP管 1\",2\"兼用2", "0", "1234567890", "本"},
         {"a,b \"c\"", "-999999.999", "1.5", "m,2"},
         {"負", "1", "-9999999999.9", "\""},
         {"最大", "999999.999", "9999.9", "式"}},
        {{"一行", "12.5", "-0.5", "式"}},
    };
    for (const QList<Line> &lines : estimates) {
        TFrmMis *w = NewEstimate(*FrmDbm);
        int row = 0;
        for (const Line &l : lines)
            line(w, 0, ++row, "1001",
                 {{"fMei", QString::fromUtf8(l.name)},
                  {"fMSu", QString::fromUtf8(l.quantity)},
                  {"fGSu", QString::fromUtf8(l.quantity)},
                  {"fMTan", QString::fromUtf8(l.price)},
                  {"fTani", QString::fromUtf8(l.unit)},
                  {"fHinsyu", 100}});
        const QStringList fields {"fHinCD", "fMei", "fMSu", "fMTan", "fTani"};
        EstimateExportRequest request;
        request.key = w->Key();
        request.kind = 1;
        request.coverOption = false;
        for (const QString &field : fields)
            request.lineItems << ExportItem {field, field};
        const QString path = files + QStringLiteral("round.csv");
        WriteEstimateText(*FrmDbm, request, path);
        QStringList before;
        for (const QString &field : fields)
            before << rowsOf(w, 0, field.toLatin1().constData());

        TFrmMis *into = NewEstimate(*FrmDbm);
        TFrInpMei dialog(into->Key(), 0);
        dialog.ChooseFile(path);
        fillLineImportDialog(&dialog);
        testsupport::child<QTableWidget>(&dialog, "InGrd1")->item(6, 1)->setText("5"); // 単位
        dialogs.boxes.clear();
        dialog.Button1Click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        SCOPED_TRACE(cp932::toUnicode(written.readAll()).toStdString());
        QStringList after;
        for (const QString &field : fields)
            after << rowsOf(into, 0, field.toLatin1().constData());
        EXPECT_EQ(after, before);
    }
}

// A line's prices of more decimals than a typed one (a cost of 900.25 taken from the item
// master, which keeps four) written by 見積書ﾃｷｽﾄ出力 read back through 見積明細ﾃｷｽﾄ入力 as they
// were, to the numeric box's three decimals, and nothing is said.
TEST_F(LineImportCommandTest, PricesOfTheMastersDecimalsReadBackFromTheTextExport)
{
    TFrmMis *w = NewEstimate(*FrmDbm);
    line(w, 0, 1, "1001",
         {{"fMSu", QStringLiteral("2")},
          {"fGSu", QStringLiteral("2")},
          {"fMTan", QStringLiteral("1234.567")},
          {"fMGen", QStringLiteral("900.25")},
          {"fTeiTan", 1500.75},
          {"fHinsyu", 100},
          {"fSHin", 1001}});
    w->Recalculate();
    const QStringList fields {"fHinCD", "fMTan", "fMGen", "fTeiTan"};
    EstimateExportRequest request;
    request.key = w->Key();
    request.kind = 1;
    request.coverOption = false;
    for (const QString &field : fields)
        request.lineItems << ExportItem {field, field};
    const QString path = files + QStringLiteral("prices.csv");
    WriteEstimateText(*FrmDbm, request, path);

    TFrmMis *into = NewEstimate(*FrmDbm);
    TFrInpMei dialog(into->Key(), 0);
    dialog.ChooseFile(path);
    fillLineImportDialog(&dialog);
    auto *grid = testsupport::child<QTableWidget>(&dialog, "InGrd1");
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 1)->setText(QString());
    grid->item(0, 1)->setText(QStringLiteral("1")); // コード
    grid->item(8, 1)->setText(QStringLiteral("2")); // 単価
    grid->item(10, 1)->setText(QStringLiteral("3")); // 原価
    grid->item(34, 1)->setText(QStringLiteral("4")); // 定価
    dialogs.boxes.clear();
    dialog.Button1Click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
    EXPECT_EQ(rowsOf(into, 0, "fMTan"), QStringList {"1:1234.567"});
    EXPECT_EQ(rowsOf(into, 0, "fMGen"), QStringList {"1:900.25"});
    EXPECT_EQ(rowsOf(into, 0, "fTeiTan"), QStringList {"1:1500.75"});
}

// Every field the line import takes, as 見積書ﾃｷｽﾄ出力 writes it in CSV, reads back equal: texts
// of their full width holding quotes and commas or full-width characters, figures at both ends
// of their fields' ranges, and an estimate of one line through both kinds of the import. The
// values are made from the fields' declared rules, so a field the import comes to offer is
// walked without a row written for it.
TEST_F(LineImportCommandTest, EveryFieldTheImportTakesReadsBackFromTheTextExport)
{
    const QString table = QStringLiteral("Z9MEISAI.DB");
    const auto defOf = [&table](const QString &name) -> const FieldDef & {
        for (const FieldDef &def : catalogDef(table).fields)
            if (def.name == name)
                return def;
        qFatal("no field");
    };
    // A line of each edge: 0 quantities at the high end of their range, 1 at the low end,
    // 2 prices at the high end, 3 at the low end (an amount of both ends is more than a line
    // holds); 4 a line of plain values.
    enum Edge { QuantitiesHigh, QuantitiesLow, PricesHigh, PricesLow, Plain };
    const auto valueOf = [&](const QString &name, Edge edge) -> QVariant {
        const FieldDomain *rule = FieldRule(table, name);
        const FieldDef &def = defOf(name);
        const bool high = edge == QuantitiesHigh || edge == PricesHigh;
        if (name == u"fHinCD")
            return QString::number(edge == Plain ? 1002 : high ? LastItemCode : FirstItemCode);
        if (name == u"fHinsyu")
            return edge == Plain ? 100 : high ? 9999 : 100;
        if (def.type == FieldType::DateTime)
            return edge == Plain ? QVariant()
                                 : QVariant(QDateTime(QDate(high ? 2099 : 1990, 12, 31),
                                                      QTime(high ? 23 : 0, 59, 58)));
        if (rule && rule->kind == FieldDomain::Kind::Number) {
            const bool quantity = name == u"fMSu" || name == u"fGSu";
            const bool widest = edge == Plain ? false
                : quantity                    ? edge <= QuantitiesLow
                                              : edge >= PricesHigh || !rule->hasRange();
            const bool whole = rule->decimals == 0;
            if (edge == Plain)
                return whole ? QStringLiteral("12") : QStringLiteral("12.5");
            QString figure = rule->hasRange()
                ? dbdomain::unitsText(high ? rule->high : rule->low)
                : (high ? QStringLiteral("99999999.999") : QStringLiteral("-0.001"));
            if (!widest)
                figure = QString(high ? "" : "-") + (whole ? "1" : "1.5");
            if (def.type == FieldType::String)
                return figure;
            return figure.toDouble();
        }
        // A text of the field's full width.
        const int width = def.size;
        QString text;
        if (edge == Plain)
            return QStringLiteral(" a b");
        if (high) {
            text = QStringLiteral("a\"b,c\"\" d");
            while (cp932::byteLength(text) < width)
                text += u'x';
        } else {
            while (cp932::byteLength(text) + 2 <= width)
                text += u'鉄';
            if (cp932::byteLength(text) < width)
                text += u',';
        }
        while (cp932::byteLength(text) > width)
            text.chop(1);
        return text;
    };

    const QList<QList<Edge>> estimates {
        {QuantitiesHigh, QuantitiesLow, PricesHigh, PricesLow, Plain},
        {Plain},
    };
    QStringList fields;
    for (const lineimport::LineField &offered : lineimport::LineFields())
        fields << offered.field;
    for (const QList<Edge> &edges : estimates) {
        TFrmMis *w = NewEstimate(*FrmDbm);
        int row = 0;
        for (Edge edge : edges) {
            QVariantMap values;
            for (const QString &field : fields)
                values[field] = valueOf(field, edge);
            line(w, 0, ++row, values["fHinCD"].toString().toLatin1().constData(), values);
        }
        w->Recalculate();
        EstimateExportRequest request;
        request.key = w->Key();
        request.kind = 1;
        request.coverOption = false;
        for (const QString &field : fields)
            request.lineItems << ExportItem {field, field};
        const QString path = files + QStringLiteral("every.csv");
        WriteEstimateText(*FrmDbm, request, path);
        QFile written(path);
        EXPECT_TRUE(written.open(QIODevice::ReadOnly));
        SCOPED_TRACE(cp932::toUnicode(written.readAll()).toStdString());
        const auto stored = [&](TFrmMis *estimate) {
            QStringList rows;
            for (const QString &field : fields)
                for (const QString &value : rowsOf(estimate, 0, field.toLatin1().constData()))
                    rows << field + u' ' + value;
            return rows;
        };
        const QStringList before = stored(w);
        // A file of plain values reads the same through the kind that only splits at commas.
        const QList<const char *> kinds = edges.size() == 1
            ? QList<const char *> {"RgKind0", "RgKind1"}
            : QList<const char *> {"RgKind0"};
        for (const char *kind : kinds) {
            SCOPED_TRACE(kind);
            TFrmMis *into = NewEstimate(*FrmDbm);
            TFrInpMei dialog(into->Key(), 0);
            dialog.ChooseFile(path);
            fillLineImportDialog(&dialog);
            auto *grid = testsupport::child<QTableWidget>(&dialog, "InGrd1");
            for (int r = 0; r < grid->rowCount(); ++r)
                grid->item(r, 1)->setText(QString::number(r + 1));
            testsupport::child<QRadioButton>(&dialog, kind)->setChecked(true);
            dialogs.boxes.clear();
            dialog.Button1Click();
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(dialogs.boxes.isEmpty()) << dialogs.boxTexts().join(u'|').toStdString();
            const QStringList after = stored(into);
            ASSERT_EQ(after.size(), before.size());
            for (qsizetype i = 0; i < before.size(); ++i)
                EXPECT_EQ(after[i].toStdString(), before[i].toStdString());
        }
    }
}

// A refused import leaves the estimate as it was in every way: a saved estimate stays
// unchanged, and the undo still returns to before the good import that went before it.
TEST_F(LineImportCommandTest, ARefusedImportKeepsTheUndoAndTheUnchangedMark)
{
    TFrmMis *w = estimate();
    const auto import = [&](const QString &path) {
        dialogs.fileAnswers = {ui::ScriptedDialogs::FileAnswer {path}};
        dialogs.boxes.clear();
        whenShown<TFrInpMei>([](TFrInpMei *dialog) {
            fillLineImportDialog(dialog);
            testsupport::child<QPushButton>(dialog, "Button1")->click();
            if (dialog->isVisible())
                dialog->reject(); // refused: the dialog stays open until closed
        });
        w->Item("MnInpMei")->trigger();
    };
    const QString refused = csv(QStringLiteral("refused.csv"),
                                QStringLiteral("1001,a,1,1\r\n1001,b,999999,9999999999\r\n"));
    ASSERT_EQ(saveAs(w, files + QStringLiteral("saved.zk7")), TFrmMis::SaveResult::Saved);
    import(refused);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_TRUE(dialogs.boxes[0].text.contains(u"2 行目で入力を中止しました"));
    EXPECT_EQ(rowsOf(w, 0).size(), 1);
    EXPECT_FALSE(w->Document().IsModified());
    EXPECT_FALSE(UndoAvailable);

    QString good;
    for (int n = 1; n <= 7; ++n)
        good += QStringLiteral("1002,良%1,1,100\r\n").arg(n);
    import(csv(QStringLiteral("good.csv"), good));
    ASSERT_EQ(rowsOf(w, 0).size(), 8);
    import(refused);
    ASSERT_EQ(dialogs.boxes.size(), 1);
    EXPECT_EQ(rowsOf(w, 0).size(), 8);
    ASSERT_TRUE(w->Item("Undo1")->isEnabled());
    w->Item("Undo1")->trigger();
    EXPECT_EQ(rowsOf(w, 0), QStringList {QStringLiteral("1:品0-1")});
    expectTotalsAsRecalculated(w);
}

// An imported line gets every amount a typed line gets: its tax-included price and amount from
// its price (or its price from a tax-included price in the file), and the cover's totals with
// them, as the full recalculation gives them.
TEST_F(LineImportCommandTest, ImportedLinesGetTheirTaxIncludedAmounts)
{
    TFrmMis *w = estimate();
    const QString typedTaxIncluded = rowsOf(w, 0, "fSouTan").value(0).section(u':', 1);
    ASSERT_FALSE(QStringList({"", "0"}).contains(typedTaxIncluded));
    TFrInpMei dialog(w->Key(), 0);
    // The second line gives the tax-included price (in the 税込単価 column) and no price.
    dialog.ChooseFile(csv(QStringLiteral("tax.csv"),
                          QStringLiteral("1001,a,2,1000,\r\n1001,b,2,,") + typedTaxIncluded
                              + QStringLiteral("\r\n")));
    fillLineImportDialog(&dialog);
    testsupport::child<QTableWidget>(&dialog, "InGrd1")->item(18, 1)->setText(QStringLiteral("5"));
    dialog.Button1Click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    showLines(w, 0);
    for (const char *field : {"fMTan", "fSouTan", "fKin", "fSouKin"}) {
        const QStringList values = rowsOf(w, 0, field);
        ASSERT_EQ(values.size(), 3) << field;
        EXPECT_EQ(values[1].section(u':', 1), values[0].section(u':', 1)) << field;
        EXPECT_EQ(values[2].section(u':', 1), values[0].section(u':', 1)) << field;
    }
    w->Document().TblKen.Refresh();
    const QString imported = w->Document().TblKen.FieldByName("fSouKin").AsString();
    FrmDbm->RecalcLevel(w->Key(), 0, 1, 0);
    w->Document().TblKen.Refresh();
    EXPECT_EQ(imported, w->Document().TblKen.FieldByName("fSouKin").AsString());
    EXPECT_NE(imported, rowsOf(w, 0, "fSouKin").value(0).section(u':', 1));
}

// A file that is no Shift-JIS text is refused before any line is added, naming it and the line.
TEST_F(LineImportCommandTest, AFileThatIsNoShiftJisAddsNoLine)
{
    TFrmMis *w = estimate();
    const QByteArray first = "1001,a,1,1\r\n";
    const QByteArray texts[]
        = {first + QStringLiteral("1001,鉄筋,1,1\r\n").toUtf8(),
           first + cp932::fromUnicode(QStringLiteral("1001,鉄")) + "\x80,1,1\r\n"};
    for (const QByteArray &bytes : texts) {
        const QString path = files + QStringLiteral("utf8.csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        TFrInpMei dialog(w->Key(), 0);
        dialog.ChooseFile(path);
        fillLineImportDialog(&dialog);
        dialogs.boxes.clear();
        dialog.Button1Click();
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.contains(path + QStringLiteral(" は Shift-JIS")));
        EXPECT_TRUE(dialogs.boxes[0].text.contains(u"2 行目で入力を中止しました"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(rowsOf(w, 0).size(), 1);
    }
}

// An empty file, and a UTF-16 one (whose lines and items read as Shift-JIS show nothing of
// it), are refused when chosen, naming the file; 入力 after all adds no line.
TEST_F(LineImportCommandTest, AnEmptyOrUtf16FileIsRefusedWhenChosen)
{
    TFrmMis *w = estimate();
    const QString text = QStringLiteral("1001,鉄筋,1,1\r\n1002,型枠,2,2\r\n");
    const auto utf16 = [&text](QStringConverter::Encoding encoding, bool mark) {
        QStringEncoder encoder(
            encoding, mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
        return QByteArray(encoder.encode(text));
    };
    const QString notShiftJis = QStringLiteral(" は Shift-JIS のﾃｷｽﾄではありません。");
    const struct {
        const char *name;
        QByteArray bytes;
        QString says;
    } cases[] = {
        {"Empty", {}, QStringLiteral(" には\r\nﾚｺｰﾄﾞが１件も存在しません")},
        {"LittleEndianWithMark", utf16(QStringConverter::Utf16LE, true), notShiftJis},
        {"LittleEndian", utf16(QStringConverter::Utf16LE, false), notShiftJis},
        {"BigEndian", utf16(QStringConverter::Utf16BE, false), notShiftJis},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files + QString::fromLatin1(c.name) + QStringLiteral(".csv");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        TFrInpMei dialog(w->Key(), 0);
        dialogs.boxes.clear();
        dialog.ChooseFile(path);
        ASSERT_EQ(dialogs.boxes.size(), 1);
        EXPECT_TRUE(dialogs.boxes[0].text.startsWith(QStringLiteral("ﾌｧｲﾙ ") + path + c.says))
            << dialogs.boxes[0].text.toStdString();
        fillLineImportDialog(&dialog);
        dialog.Button1Click();
        EXPECT_EQ(rowsOf(w, 0).size(), 1);
    }
}

// A file whose lines would take the level past line 999 is refused whole, the dialog kept for
// a narrower choice of lines.
TEST_F(LineImportCommandTest, TheLevelEndsAtLine999)
{
    TFrmMis *w = estimate();
    {
        Table lines(folders.work, QStringLiteral("Z9MEISAI.DB"));
        lines.Open();
        Transaction transaction(lines);
        for (int row = 2; row <= 998; ++row) {
            lines.Append();
            lines.FieldByName("fMisNo").SetAsString(w->Key());
            lines.FieldByName("fKouNo").SetAsInteger(0);
            lines.FieldByName("fGyoNo").SetAsInteger(row);
            lines.Post();
        }
        transaction.Commit();
    }
    TFrInpMei dialog(w->Key(), 0);
    const QString five = csv(QStringLiteral("five.csv"),
                             QStringLiteral("1001,a\r\n1001,b\r\n1001,c\r\n1001,d\r\n1001,e\r\n"));
    dialog.ChooseFile(five);
    fillLineImportDialog(&dialog);
    dialog.Button1Click();
    EXPECT_EQ(dialog.LastResult().appended, 0);
    EXPECT_EQ(dialogs.boxTexts(),
              QStringList {QStringLiteral("\r\n明細行が９９９行を超えるため、追加できません。"
                                          "\r\nﾌｧｲﾙ %1 の入力を中止しました。"
                                          "明細は追加されていません。")
                               .arg(five)});
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(rowsOf(w, 0).size(), 998);

    // The first line alone fits.
    dialogs.boxes.clear();
    testsupport::child<QLineEdit>(&dialog, "EdEnd")->setText(QStringLiteral("1"));
    dialog.Button1Click();
    EXPECT_EQ(dialog.LastResult().appended, 1);
    EXPECT_TRUE(dialogs.boxes.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(rowsOf(w, 0).last(), QStringLiteral("999:a"));
}

} // namespace
