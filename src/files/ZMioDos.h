#pragma once

#include "files/ZMio.h"

// Estimate files of the character-mode edition (.zv4), read only: fixed 256-byte records
// with no signature, the three cover records by position, then each level record followed
// by its lines. Cover integers are big-endian and cover reals MBF doubles with the exponent
// byte first; level and line integers are little-endian and their reals MBF singles and
// doubles in natural order. The files keep no level totals: the import derives them from
// the line that refers to each level.
namespace zmio {

constexpr int DosRecordSize = 256;

// The settings the derived level totals follow.
struct DosImportRules {
    int amountRounding = 1; // RoundingKind of amounts (KinHa)
    int costMode = 1; // 1: cost totals per cost quantity, else per estimate quantity (GSyori)
};

// The layouts of the three cover records, a level record and the parts of a line record
// (which parts a line takes depends on its kind and code).
struct DosLayouts {
    RecordLayout header1, header2, header3, level;
    RecordLayout lineName, lineName6, lineDetail, lineQuantities, lineRange, linePrices,
        lineMasters, lineCategories, lineTail;
};
const DosLayouts &Dos();

// Parses a whole .zv4 file, as ReadEstimateBytes does a file of the system's own: lines
// and levels to the sink when given (else into data), the cover into data. Empty: no whole
// record. Refused: damaged or hostile (fewer than the three cover records, a level number
// outside 0 … 999 or twice, a level cycle, more lines in a level than line numbers). Mended
// as every estimate file of the program keeps them: a missing top level is added, a parent
// that does not exist becomes the level of the line referring to the level (else the top).
// Every value goes into its field as the other readers put it (DecodeSlot), and a figure
// derived from values read that is beyond the amounts the program counts is 0; such values
// are said in one warning. Never throws for the file's content; what the sink throws passes
// through.
ReadResult ReadDosEstimateBytes(QByteArrayView bytes, const ReadOptions &options,
                                const DosImportRules &rules, EstimateSink *sink = nullptr);

// Imports a .zv4 file into the work tables under the key (as LoadEstimateFile reads a
// .zk7), deriving the level totals with the settings KinHa and GSyori. The result is 0:
// the files carry no FormatVersion, and the open routine repairs the estimate as the oldest
// kind. A file without a whole record or a damaged one throws EstimateFileRefused; nothing
// reaches the tables then.
int ImportDosEstimateFile(TFrmDbm &dbm, const QString &fileName, const QString &key,
                          EstimateWindowState *loaded = nullptr, QStringList *warnings = nullptr,
                          OpeningNotes *notes = nullptr);

} // namespace zmio
