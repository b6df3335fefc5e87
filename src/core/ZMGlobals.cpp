#include "core/ZMGlobals.h"

#include "core/SettingsGlobals.h"
#include "platform/db/DataSet.h"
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
    const auto read = [&settings](const char *name, quint8 start) -> quint8 {
        const Field &field = settings.FieldByName(QString::fromLatin1(name));
        return field.IsNull() ? start : quint8(field.AsInteger());
    };
    SuSyo = read("fSuSyo", 3);
    TanSyo = read("fTanSyo", 1);
    SuHa = read("fSuHa", 1);
    SouTanDigits = 1;
    KinHa = read("fKinHa", 1);
    GSyori = read("fGSyori", 1);
}

void LoadRegistryGlobals(const SettingsStore &registry)
{
    // An empty text reads as the value's default; only TaniPer treats it apart.
    const QString taniPer = QStringLiteral("TaniPer");
    const bool emptyTaniPer
        = registry.valueExists(taniPer) && registry.readString(taniPer).isEmpty();
    IniFName = quint8(registry.readInteger(QStringLiteral("IniFName"), 0));
    DEdit = quint8(registry.readInteger(QStringLiteral("DEdit"), 0));
    TaniPer = emptyTaniPer ? 0 : quint8(registry.readInteger(taniPer, 1));
    KakeKu = quint8(registry.readInteger(QStringLiteral("KakeKu"), 1));
}
