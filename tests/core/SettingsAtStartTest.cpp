// The settings a start reads (the settings record and the settings file's values), left by an
// older version or edited outside the program: a value outside its field's rule is brought into
// it, kept so, and said once in one warning naming the caption, the value read and the value
// kept; a value that fits stays as it is, without a word.
#include "DataModuleFixture.h"

#include "core/FieldRules.h"
#include "core/SettingsGlobals.h"
#include "support/CaseNames.h"

namespace {

QVariant text(const char *utf8)
{
    return QVariant(QString::fromUtf8(utf8));
}

struct SettingCase {
    const char *name;
    bool inFile; // a value of the settings file, else a field of the settings record
    const char *field;
    QVariant read;
    QVariant kept; // null: the field left empty
    const char *said; // what the warning says of it; nullptr: nothing
};

void PrintTo(const SettingCase &c, std::ostream *os)
{
    *os << c.name;
}

class SettingsAtStartTest : public DataModuleFixture,
                            public ::testing::WithParamInterface<SettingCase> {
protected:
    // The value as an older version or an editor leaves it: no rule kept on the write.
    void write(const SettingCase &c) const
    {
        if (c.inFile) {
            SettingsStore().writeString(QString::fromLatin1(c.field), c.read.toString());
            return;
        }
        dbdomain::install({});
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        settings.Edit();
        settings.FieldByName(c.field).SetValue(c.read);
        settings.Post();
        installFieldRules();
    }

    QVariant stored(const SettingCase &c) const
    {
        if (c.inFile)
            return SettingsStore(SettingsStore::ReadOnly).readString(QString::fromLatin1(c.field));
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        return settings.FieldByName(c.field).Value();
    }

    // What the start does with the settings: the warning it shows.
    QString start() const
    {
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        SettingsStore file;
        return KeepSettingsInRules(settings, file);
    }
};

TEST_P(SettingsAtStartTest, KeepsWhatFitsAndBringsTheRestInWithOneWarning)
{
    const SettingCase &c = GetParam();
    for (const QString &name : SettingsFileValues())
        SettingsStore().deleteValue(name);
    write(c);

    const QString warning = start();

    if (c.said) {
        EXPECT_TRUE(warning.startsWith(
            QStringLiteral("次の初期設定の値はその項目に入らないため、変えて読み込みました。")))
            << warning.toStdString();
        EXPECT_TRUE(warning.contains(QString::fromUtf8(c.said))) << warning.toStdString();
        EXPECT_EQ(warning.count(QStringLiteral(" → ")), 1) << warning.toStdString();
    } else {
        EXPECT_EQ(warning, QString());
    }
    const QVariant now = stored(c);
    if (c.kept.isNull())
        EXPECT_TRUE(now.isNull()) << now.toString().toStdString();
    else
        EXPECT_EQ(now.toString(), c.kept.toString());
    // Kept so: the next start says nothing.
    EXPECT_EQ(start(), QString());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, SettingsAtStartTest, ::testing::Values(
    // The four values of a record an older version left.
    SettingCase {"TaxModeOutsideList",  false, "fZSyori", text("5"), text("1"),
                 "消費税 自動計算 '5' は一覧の値ではありません。 → '1'"},
    SettingCase {"TaxRateBeyondRange",  false, "fZRitsu", QVariant(250), QVariant(10),
                 "消費税率(％) '250' は 1 から 100 の範囲が許されます → '10'"},
    SettingCase {"TaxRoundingOutside",  false, "fZHasu", text("8"), text("1"),
                 "消費税 端数処理 '8' は一覧の値ではありません。 → '1'"},
    SettingCase {"AmountRoundingOutside", false, "fKinHa", text("7"), text("1"),
                 "金額端数処理 '7' は一覧の値ではありません。 → '1'"},
    SettingCase {"AmountRoundingZero",  false, "fKinHa", text("0"), text("1"), "金額端数処理 '0'"},
    SettingCase {"AmountRoundingFits",  false, "fKinHa", text("3"), text("3"), nullptr},
    SettingCase {"TaxModeIncluded",     false, "fZSyori", text("3"), text("3"), nullptr},
    SettingCase {"TaxRateZero",         false, "fZRitsu", QVariant(0), QVariant(10), "消費税率(％) '0'"},
    SettingCase {"TaxRateFits",         false, "fZRitsu", QVariant(8), QVariant(8), nullptr},
    SettingCase {"QuantityRounding",    false, "fSuHa", text("4"), text("1"), "数量端数処理 '4'"},
    SettingCase {"QuantityDecimals",    false, "fSuSyo", text("5"), text("3"),
                 "小数点以下桁数 数量 '5'"},
    SettingCase {"PriceDecimals",       false, "fTanSyo", text("2"), text("1"),
                 "小数点以下桁数 単価 '2'"},
    SettingCase {"PrintOrder",          false, "fJyun", text("7"), text("1"), "見積出力順序 '7'"},
    SettingCase {"LevelNames",          false, "fKouRen", text("3"), text("2"),
                 "項目名称の連動 '3'"},
    SettingCase {"UnitQuantity",        false, "fTaniMd", text("0"), text("2"),
                 "単位「式」の数量 '0'"},
    SettingCase {"FirstPage",           false, "fYusen", text("3"), text("1"), "明細第１画面 '3'"},
    SettingCase {"CostRule",            false, "fGSyori", text("9"), text("1"), "原価計算設定 '9'"},
    SettingCase {"AutoCodeOff",         false, "fAHinCD", QVariant(0), QVariant(0), nullptr},
    SettingCase {"AutoCodeAnItem",      false, "fAHinCD", QVariant(90001), QVariant(90001), nullptr},
    SettingCase {"AutoCodeNoItem",      false, "fAHinCD", QVariant(500), QVariant(0),
                 "自動ｾｯﾄ 品ｺｰﾄﾞ '500' は 1001 から 90999 の範囲が許されます → '0'"},
    SettingCase {"RemainderCodeBeyond", false, "fHaHinCD", QVariant(95000), QVariant(0),
                 "端数調整品番 品ｺｰﾄﾞ '95000'"},
    SettingCase {"CostRangeBeyond",     false, "fBunS1", QVariant(95000), QVariant(),
                 "経費の分類 開始ｺｰﾄﾞ 1 '95000'"},
    SettingCase {"CostRangeEmptyAsZero", false, "fBunE14", QVariant(0), QVariant(0), nullptr},
    SettingCase {"PriceBandBeyondItsList", false, "fTHasu1", QVariant(3), QVariant(0),
                 "単価端数処理 1 '3' は 0 から 2 の範囲が許されます → '0'"},
    SettingCase {"PriceBandLastPlace",  false, "fTHasu6", QVariant(7), QVariant(7), nullptr},
    SettingCase {"LabourPriceBeyondTheCover", false, "fRou1", QVariant(1234567.0), QVariant(0),
                 "労務単価 A '1234567'"},
    SettingCase {"FontSize",            false, "fFSize", QVariant(99), QVariant(9),
                 "明細行のﾌｫﾝﾄ ｻｲｽﾞ '99'"},
    // The settings file's values that become a cover's or a line's.
    SettingCase {"FactorOutsideList",   true, "KakeKu", text("7"), text("1"), "歩掛 初期値 '7'"},
    SettingCase {"FactorFits",          true, "KakeKu", text("0"), text("0"), nullptr},
    SettingCase {"PercentRule",         true, "TaniPer", text("2"), text("1"),
                 "単位「％」の金額計算 '2'"},
    SettingCase {"FileNameRule",        true, "IniFName", text("x"), text("0"),
                 "保存ﾌｧｲﾙ名の初期値 'x'"},
    SettingCase {"TitleBeyondWidth",    true, "Hyodai1Str", text("御見積書御見積書御見積書"),
                 text("御見積書御見積"), "印刷表題 初期値 見積書 '御見積書御見積書御見積書' → '御見積書御見積'"},
    SettingCase {"RowsNoDigits",        true, "HyoMaxCnt", text("12a"), text("0"),
                 "一回の最大読込件数 '12a'"},
    SettingCase {"SubtotalTextFits",    true, "SumStr", text("小計"), text("小計"), nullptr}),
    [](const auto &info) { return testsupport::caseName(info.param.name); });
// clang-format on

// One warning names every value it changed, in the order of the settings.
TEST_F(DataModuleFixture, TheStartSaysEveryChangedSettingInOneWarning)
{
    for (const QString &name : SettingsFileValues())
        SettingsStore().deleteValue(name);
    dbdomain::install({});
    {
        Table settings(folders.work, QStringLiteral("Z9drv.DB"));
        settings.Open();
        settings.Edit();
        settings.FieldByName("fZSyori").SetAsString(QStringLiteral("5"));
        settings.FieldByName("fZRitsu").SetAsInteger(250);
        settings.FieldByName("fZHasu").SetAsString(QStringLiteral("8"));
        settings.FieldByName("fKinHa").SetAsString(QStringLiteral("7"));
        settings.Post();
    }
    installFieldRules();
    Table settings(folders.work, QStringLiteral("Z9drv.DB"));
    settings.Open();
    SettingsStore file;
    const QStringList lines = KeepSettingsInRules(settings, file).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 6) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("消費税率(％) '250'")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("消費税 端数処理 '8'")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("消費税 自動計算 '5'")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("金額端数処理 '7'")));
    EXPECT_EQ(lines[5], QStringLiteral("初期設定で確かめてください。"));
}

} // namespace
