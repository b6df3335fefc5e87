#pragma once

#include <QByteArrayView>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <set>
#include <vector>

// What the estimate list reads of a folder: which files it lists and the cover data it shows
// of each, taken from the first two records of the file alone (no estimate is loaded), and
// the walk over a folder and its subfolders one entry at a time, so that the window can
// keep itself alive between entries. Free of widgets.
namespace estlist {

// The list's columns; 0 is the row number the grid draws, the others are texts.
enum Column {
    ColNo = 0,
    ColFile = 1, // file name with extension
    ColMisNo = 2, // fMisNo2
    ColSubject = 3, // fKMei
    ColCustomer1 = 4, // fTei1
    ColCustomer2 = 5, // fTei2
    ColSubmitted = 6, // submission date, "00/00/00"
    ColStaff = 7, // fTMei
    ColOrder = 8, // order status text
    ColKind = 9, // estimate kind text
    ColCreated = 10,
    ColEdited = 11,
    ColPrinted = 12,
    ColFolder = 13, // the file's folder with a trailing separator
};
constexpr int ColumnCount = 14;

// The cells of one listed file (index = column; column 0 stays empty).
using ListRow = std::array<QString, ColumnCount>;

// The file kinds a list shows, lower-case extensions with their dots run together.
inline constexpr char DefaultKinds[] = ".zk7.zk6.zk5.zk4.zxe.zka.zk3";
inline constexpr char AllKinds[] = ".zxe.zka.zk3.zk4.zk5.zk6.zk7";
inline constexpr char CurrentKinds[] = ".zk7";
inline constexpr char OlderKinds[] = ".zxe.zka.zk3.zk4.zk5.zk6";

// The filter of the list; 0 in a field means any value.
struct ListFilter {
    qint16 jyuKu = 0; // order status 1 未定, 2 受注, 3 失注
    qint16 pHyo = 0; // estimate kind (print title) 1 見積書, 2 請求書, 3 その他
    qint32 from = 0; // submission-date range as yyyymmdd; from 0: no date filter
    qint32 to = 0;
    qint16 teiCD = 0; // customer
    qint16 tanCD = 0; // staff
    qint16 syaCD = 0; // own company

    bool isEmpty() const
    {
        return jyuKu == 0 && pHyo == 0 && from == 0 && to == 0 && teiCD == 0 && tanCD == 0
            && syaCD == 0;
    }
    bool operator==(const ListFilter &) const = default;
};

// The values of a file that the filter tests.
struct HeaderValues {
    int pHyo = 0;
    int jyuKu = 0;
    int teiCD = 0;
    int tanCD = 0;
    int syaCD = 0;
    qint32 date = 0; // fYY2 × 10000 + fMM2 × 100 + fDD2, Western year
};

bool MatchesFilter(const ListFilter &filter, const HeaderValues &values);

// What decides whether a file is listed besides its records.
struct ListRules {
    QString kinds = QString::fromLatin1(DefaultKinds);
    bool backupMode = false; // only files whose names begin "~=" (else only the others)
    std::optional<ListFilter> filter; // applied while a filter or search is in force
};

// The record size the list reads a file of this extension with (lower case, with the dot):
// 844 .zk7, 788 .zk6, 586 .zk5 and .zk4, 346 .zk3, .zka and .zxe; 0 for any other.
int HeaderRecordSize(QStringView extension);

// The cells of a file from its first bytes (at least its first two records when it has
// them), or nothing when the file is not listed: no whole record, a first record whose type
// is not 0, only one record, or a filter it fails. Columns 1 and 13 are left to the caller.
std::optional<ListRow> ReadListHeader(QByteArrayView bytes, QStringView extension,
                                      const std::optional<ListFilter> &filter);

// Tests a found file against every rule and reads its first two records: its cells, folder
// and name included, or nothing when it is not listed. Throws IoError when a file of a
// listed kind cannot be opened or read.
std::optional<ListRow> ListFile(const QFileInfo &file, const ListRules &rules);

// A number in the pattern "00/00/00": digits filled from the right, the slashes literal, a
// longer number adding digits on the left ("15/04/01", "2003/04/01", "00/00/00").
QString PatternDate(qint64 number);

// The submission date the list shows: (fYY2 − fWa2, or 0 when fYY2 is 0) × 10000 + month ×
// 100 + day in the pattern "00/00/00".
QString SubmissionDateText(int yy, int wa, int mm, int dd);

// The order status and estimate kind texts of columns 8 and 9; empty for other values.
QString OrderStatusText(int jyuKu);
QString EstimateKindText(int pHyo);

// A walk over a folder, and over its subfolders when asked, one entry at a time: plain and
// hidden files and folders in name order; a folder reached twice (through a link) is walked
// once. A folder that does not exist or cannot be read yields nothing.
class FolderWalk {
public:
    FolderWalk(const QString &folder, bool subfolders, ListRules rules);

    // The top folder with a trailing separator.
    const QString &folder() const { return folder_; }

    enum class Step {
        Listed, // *row holds a listed file
        Passed, // an entry that is not listed, or a folder entered or left
        Done, // every entry was walked
    };
    // Takes the next entry. Throws IoError as ListFile.
    Step next(ListRow *row);

private:
    struct Level {
        QString folder; // with a trailing separator
        QFileInfoList entries;
        qsizetype position = 0;
    };
    void enter(const QString &folder);

    QString folder_;
    bool subfolders_;
    ListRules rules_;
    std::vector<Level> levels_;
    std::set<QString> seen_;
};

} // namespace estlist
