// The layout files an estimate file keeps, taken out of arbitrary bytes in each record size.
// Besides never crashing or allocating without bound: every name is a bare file name and no
// file holds more than the bytes it was taken from.
#include "FuzzCheck.h"

#include "files/KeptLayouts.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const int recordSize : {844, 788, 586}) {
        for (const zmio::EmbeddedLayout &layout : zmio::KeptLayoutFiles(bytes, recordSize)) {
            CHECK(!layout.fileName.isEmpty());
            CHECK(!layout.fileName.contains(u'/') && !layout.fileName.contains(u'\\'));
            CHECK(layout.fileName != QLatin1StringView(".")
                  && layout.fileName != QLatin1StringView(".."));
            CHECK(layout.data.size() <= bytes.size());
        }
    }
    return 0;
}
