// The amount setting's saved choices (kinset.dat) on arbitrary bytes: reading never crashes,
// every band choice is an item of its list, every exclusion text is digits of its width, and
// what was read writes and reads back to the same choices.
#include "FuzzCheck.h"

#include "core/AmountSetting.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("kinset.dat"));
    {
        QFile file(path);
        CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const amount::BandChoices defaults {1, 2, 3, 4, 5, 6};
    const std::optional<amount::KinSettings> read = amount::ReadKinSettings(path, defaults);
    CHECK(read.has_value());
    for (int i = 0; i < amount::BandCount; ++i)
        CHECK(read->bands[i] >= 0 && read->bands[i] < amount::BandItemCounts[i]);
    for (std::size_t i = 0; i < read->exclusions.size(); ++i) {
        const QString &text = read->exclusions[i];
        CHECK(text.size() <= (i % 2 == 0 ? 4 : 5));
        for (QChar c : text)
            CHECK(c >= u'0' && c <= u'9');
    }
    const amount::Exclusions pairs = amount::ExclusionsOf(read->exclusions);
    for (const amount::ExclusionPair &pair : pairs)
        CHECK(pair.kind >= 0 && pair.kind <= 9999 && pair.code >= 0 && pair.code <= 99999);

    amount::WriteKinSettings(path, *read);
    const std::optional<amount::KinSettings> again = amount::ReadKinSettings(path, {});
    CHECK(again.has_value() && again->bands == read->bands
          && again->exclusions == read->exclusions);
    return 0;
}
