// Every field name the program writes as a literal (FieldByName("…")) is a field of a table
// in the catalog, or of a table the program defines beside it in code (a field definition
// `{QStringLiteral("fName"), FieldType::…`), so a misspelt or renamed field fails here rather
// than at the user's desk.
#include "core/TableCatalog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A name with an argument ("fRoumu%1", numbered fields) stands for the fields its number may
// give: some field must match it with digits in place of the argument.
bool namesAField(const QString &name, const QSet<QString> &fields)
{
    if (!name.contains(u'%'))
        return fields.contains(name.toLower());
    QString pattern = QRegularExpression::escape(name.toLower());
    pattern.replace(QRegularExpression(QStringLiteral(R"(\\?%\d)")), QStringLiteral("[0-9]+"));
    const QRegularExpression numbered(QRegularExpression::anchoredPattern(pattern));
    for (const QString &field : fields) {
        if (numbered.match(field).hasMatch())
            return true;
    }
    return false;
}

QSet<QString> catalogFieldNames()
{
    QSet<QString> names;
    for (const CatalogTable &table : tableCatalog())
        for (const FieldDef &field : table.def.fields)
            names.insert(field.name.toLower());
    return names;
}

TEST(FieldNames, EveryLiteralFieldNameIsAFieldOfTheCatalog)
{
    const QString src = QDir(QStringLiteral(ZM_TEST_DATA_DIR "/../../../src")).absolutePath();
    ASSERT_TRUE(QDir(src).exists()) << src.toStdString();
    const QRegularExpression literal(
        QStringLiteral(R"re(FieldByName\(\s*(?:QStringLiteral\(|QLatin1String\(|u)?"([^"]+)")re"));
    const QRegularExpression defined(
        QStringLiteral(R"re(\{\s*QStringLiteral\("([^"]+)"\)\s*,\s*FieldType::)re"));
    QList<QPair<QString, QString>> sources;
    QDirIterator it(src, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        sources.append({path, QString::fromUtf8(file.readAll())});
    }
    QSet<QString> fields = catalogFieldNames();
    for (const auto &[path, text] : sources) {
        for (const QRegularExpressionMatch &m : defined.globalMatch(text))
            fields.insert(m.captured(1).toLower());
    }
    int seen = 0;
    QStringList unknown;
    for (const auto &[path, text] : sources) {
        for (const QRegularExpressionMatch &m : literal.globalMatch(text)) {
            ++seen;
            const QString name = m.captured(1);
            if (!namesAField(name, fields))
                unknown << QDir(src).relativeFilePath(path) + QStringLiteral(": ") + name;
        }
    }
    EXPECT_GT(seen, 500); // the walk found the program's sources
    EXPECT_TRUE(unknown.isEmpty()) << unknown.join(QLatin1Char('\n')).toStdString();
}

} // namespace
