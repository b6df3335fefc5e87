/*
 * Holds the one instance of each shared setting and fills them from the settings record and the
 * settings store. Both loaders pass what they read through the field rules without writing
 * anything back. KeepSettingsInRules applies rules to the same two sources, but stores the
 * corrected values and returns the text that tells the user.
 */
#include "core/ZMGlobals.h"

#include "core/FieldRules.h"
#include "core/SettingsGlobals.h"
#include "platform/db/DataSet.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/sys/SettingsStore.h"

quint8 SuSyo = 3;
quint8 TanSyo = 1;
quint8 SuHa = 1;
quint8 SouTanDigits = 1;
quint8 KinHa = 1;
quint8 GSyori = 1;
quint8 IniFName = 0;
quint8 DEdit = 0;
quint8 KakeKu = 1;
quint8 TaniPer = 1;
bool PasteAvailable = false;
bool UndoAvailable = false;
int NewEstimateCount = 0;
QString BackupDir;

void LoadRecordGlobals(DataSet &settings)
{
    // A value outside its field's rule counts as the rule's default, as the start keeps it.
    const auto read = [&settings](const char *name, quint8 start) -> quint8 {
        const Field &field = settings.FieldByName(QString::fromLatin1(name));
        return field.IsNull() ? start : quint8(KeptValue(field).toInt());
    };
    SuSyo = read("fSuSyo", 3);
    TanSyo = read("fTanSyo", 1);
    SuHa = read("fSuHa", 1);
    // Not read from the record: each load sets it back to 1.
    SouTanDigits = 1;
    KinHa = read("fKinHa", 1);
    GSyori = read("fGSyori", 1);
}

void LoadRegistryGlobals(const SettingsStore &registry)
{
    // An empty text reads as the value's default; only TaniPer treats it apart. A value
    // outside its rule counts as the rule's default.
    const auto read = [&registry](const char *name, int missing) {
        // Text that is no number converts to 0, which is a real choice for KakeKu, so the flag
        // decides and not the result.
        bool isNumber = false;
        const int n = KeptSettingsValue(registry, name, {}).toInt(&isNumber);
        return quint8(isNumber ? n : missing);
    };
    const QString taniPer = QStringLiteral("TaniPer");
    // Tested apart because read() cannot tell an empty text from a missing value: a stored empty
    // text gives 0, a missing one 1.
    const bool emptyTaniPer
        = registry.valueExists(taniPer) && registry.readString(taniPer).isEmpty();
    IniFName = read("IniFName", 0);
    DEdit = read("DEdit", 0);
    TaniPer = emptyTaniPer ? 0 : read("TaniPer", 1);
    KakeKu = read("KakeKu", 1);
}

// Null fields and absent file values are passed over, so they stay unset and the loaders still
// give them their start values. An empty result means nothing had to change.
QString KeepSettingsInRules(DataSet &record, SettingsStore &file)
{
    QStringList notes;
    bool recordKept = true;
    if (record.Active() && !record.IsEmpty()) {
        // Collected first, so that a record already within its rules is never put into edit.
        QList<std::pair<Field *, QVariant>> mended;
        for (int i = 0; i < record.FieldCount(); ++i) {
            Field &field = record.Fields(i);
            const FieldDomain *rule = field.Domain();
            if (!rule || field.IsNull())
                continue;
            const dbdomain::Brought brought = dbdomain::bring(*rule, field.Value());
            if (!brought.changed)
                continue;
            notes << brought.note;
            mended.append({&field, brought.value});
        }
        if (!mended.isEmpty()) {
            try {
                record.Edit();
                for (const auto &[field, value] : mended)
                    field->SetValue(value);
                record.Post();
            } catch (const DbError &) {
                // A failed Post can leave the record in edit; when Edit itself failed there may be
                // nothing to cancel.
                if (record.State() != DataSetState::Browse)
                    record.Cancel();
                recordKept = false;
            }
        }
    }
    bool fileKept = true;
    for (const QString &name : SettingsFileValues()) {
        if (!file.valueExists(name))
            continue;
        const FieldDomain *rule = FieldRule(QString::fromLatin1(fieldrule::SettingsFile), name);
        const dbdomain::Brought brought = dbdomain::bring(*rule, file.readString(name));
        if (!brought.changed)
            continue;
        notes << brought.note;
        // The write stands before fileKept, so one failed write does not skip the later ones.
        fileKept = file.writeString(name, brought.value.toString()) && fileKept;
    }
    if (notes.isEmpty())
        return {};
    QStringList lines {
        QStringLiteral("次の初期設定の値はその項目に入らないため、変えて読み込みました。")};
    // A record of many such values names the first ones: the box stays on the screen.
    constexpr qsizetype kShown = 20;
    lines += notes.mid(0, kShown);
    // With 23 notes, 20 are shown and this line counts the other 3; with exactly 20 it is left
    // out.
    if (notes.size() > kShown)
        lines << QStringLiteral("ほか %1 件").arg(notes.size() - kShown);
    if (!recordKept || !fileKept)
        lines << QStringLiteral("初期設定に書き込めなかったため、次の起動でも変えて読み込みます。");
    lines << QStringLiteral("初期設定で確かめてください。");
    return lines.join(QStringLiteral("\r\n"));
}
