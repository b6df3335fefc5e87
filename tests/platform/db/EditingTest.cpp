/*
 * Exercises the data set layer through its edit cycle: a record enters Edit or Insert, fields
 * convert and validate what is written, Post or Cancel ends it, and handlers and data sources are
 * told on the way. The Editing fixture opens one component on two rows and logs its events; many
 * tests open a second component to read what is really stored rather than what the first one holds
 * in memory. Others cover transactions around posts and deletes, kept records, calculated, lookup
 * and master-linked data, and deleting a range.
 */
#include "DbFixture.h"

#include "platform/db/Connection.h"

#include <functional>
#include <optional>

namespace {

// The members are public because the operations in the event cases are plain lambdas that receive
// the fixture and work on it from outside.
class Editing : public DbTest {
public:
    void SetUp() override
    {
        DbTest::SetUp();
        // The rows are stored before t opens, and the handlers are attached after it, so neither
        // the filling nor the opening appears in the log.
        addLines({{"FrmMis", 0, 1, "1001", "a"}, {"FrmMis", 0, 2, "1002", "b"}});
        t = lines();
        t->Open();
        t->BeforeInsert = logger("BeforeInsert");
        t->OnNewRecord = logger("OnNewRecord");
        t->AfterInsert = logger("AfterInsert");
        t->BeforeEdit = logger("BeforeEdit");
        t->BeforePost = logger("BeforePost");
        t->AfterPost = logger("AfterPost");
        t->AfterCancel = logger("AfterCancel");
        t->BeforeDelete = logger("BeforeDelete");
        t->AfterDelete = logger("AfterDelete");
        t->AfterScroll = logger("AfterScroll");
        source.SetDataSet(t.get());
        QObject::connect(&source, &DataSource::updateData, [this] { log << "updateData"; });
    }

    // Keeps the pointer and not a copy of the name, so it has to be given a string that outlives
    // the handler, such as a literal.
    std::function<void(DataSet &)> logger(const char *name)
    {
        return [this, name](DataSet &) { log << QString::fromUtf8(name); };
    }

    // Writes the three key fields. Rows 1 and 2 exist already, so fill(3) gives a new key and
    // fill(1) a duplicate.
    void fill(int row)
    {
        t->FieldByName("fMisNo").SetAsString("FrmMis");
        t->FieldByName("fKouNo").SetAsInteger(0);
        t->FieldByName("fGyoNo").SetAsInteger(row);
    }

    // Declared before source and therefore destroyed after it, so the data source goes while its
    // data set still exists.
    std::unique_ptr<Table> t;
    DataSource source;
    QStringList log;
};

struct EventCase {
    const char *name;
    std::function<void(Editing &)> run;
    QStringList events;
};

void PrintTo(const EventCase &c, std::ostream *os)
{
    *os << c.name;
}

class EventOrderTest : public Editing, public ::testing::WithParamInterface<EventCase> { };

// The whole log is compared, so an extra or repeated event fails the case just as a missing one
// does.
TEST_P(EventOrderTest, FiresTheHandlersInOrder)
{
    GetParam().run(*this);
    EXPECT_EQ(log, GetParam().events);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, EventOrderTest,
    ::testing::Values(EventCase {"AppendPost",
                                 [](Editing &e) {
                                     // An append moves to a new record, hence AfterScroll right
                                     // after AfterInsert. The post first asks the controls for
                                     // their pending input with updateData, so that BeforePost
                                     // sees the final values.
                                     e.t->Append();
                                     e.fill(3);
                                     e.t->Post();
                                 },
                                 {"BeforeInsert", "OnNewRecord", "AfterInsert", "AfterScroll",
                                  "updateData", "BeforePost", "AfterPost"}},
                      EventCase {"EditPost",
                                 [](Editing &e) {
                                     e.t->Edit();
                                     e.t->FieldByName("fMei").SetAsString("z");
                                     e.t->Post();
                                 },
                                 {"BeforeEdit", "updateData", "BeforePost", "AfterPost"}},
                      EventCase {"EditCancel",
                                 [](Editing &e) {
                                     // Cancelling throws the input away, so the controls are not
                                     // asked for it and no updateData is logged.
                                     e.t->Edit();
                                     e.t->Cancel();
                                 },
                                 {"BeforeEdit", "AfterCancel"}},
                      EventCase {"ModifiedRecordPostsOnScroll",
                                 [](Editing &e) {
                                     // updateData comes twice: the move asks the controls first,
                                     // to learn whether the record is modified, and the post it
                                     // then starts asks again. AfterScroll follows once the post
                                     // is through.
                                     e.t->Edit();
                                     e.t->FieldByName("fMei").SetAsString("z");
                                     e.t->Next();
                                 },
                                 {"BeforeEdit", "updateData", "updateData", "BeforePost",
                                  "AfterPost", "AfterScroll"}},
                      EventCase {"UnmodifiedRecordCancelsOnScroll",
                                 [](Editing &e) {
                                     // After the controls were asked, nothing has changed, so the
                                     // move cancels the edit and no post handler runs.
                                     e.t->Edit();
                                     e.t->Next();
                                 },
                                 {"BeforeEdit", "updateData", "AfterCancel", "AfterScroll"}},
                      EventCase {"Delete",
                                 [](Editing &e) { e.t->Delete(); },
                                 {"BeforeDelete", "AfterDelete", "AfterScroll"}},
                      EventCase {"DetachedHandlersStaySilent",
                                 [](Editing &e) {
                                     // An empty handler can be given as {} or nullptr. The first
                                     // post therefore logs nothing of its own, and the second logs
                                     // just the BeforePost attached in between, since AfterPost is
                                     // still detached.
                                     e.t->BeforePost = {};
                                     e.t->AfterPost = nullptr;
                                     e.t->Edit();
                                     e.t->FieldByName("fMei").SetAsString("z");
                                     e.t->Post();
                                     e.t->BeforePost = e.logger("BeforePost again");
                                     e.t->Edit();
                                     e.t->FieldByName("fMei").SetAsString("y");
                                     e.t->Post();
                                 },
                                 {"BeforeEdit", "updateData", "BeforeEdit", "updateData",
                                  "BeforePost again"}}),
    [](const auto &info) { return info.param.name; });

TEST_F(Editing, SilentAbortInBeforePostKeepsTheRecordInEdit)
{
    // Replaces the logging handler. It refuses by exception, which must travel out of Post before
    // anything is written.
    t->BeforePost = [](DataSet &ds) {
        if (ds.FieldByName("fMei").AsString() == "refused")
            abortSilently();
    };
    t->Edit();
    t->FieldByName("fMei").SetAsString("refused");
    EXPECT_THROW(t->Post(), SilentAbort);
    // Staying in Edit lets the user correct the record or give it up; the second component
    // confirms that the stored name is still "a".
    EXPECT_EQ(t->State(), DataSetState::Edit);
    t->Cancel();
    auto other = lines();
    other->Open();
    EXPECT_EQ(other->FieldByName("fMei").AsString(), "a");
}

// PostEnded comes once a post has ended, outside the outermost transaction around it: after a
// whole post's commit or rollback, after a refusal, and after the transaction of a caller that
// posted inside one, saying whether the record stayed stored (a caller's rollback takes a post
// that succeeded back); a whole post whose AfterPost fails leaves the record being edited and
// nothing written.
TEST_F(Editing, PostEndedComesOnceThePostHasEnded)
{
    enum class Caller { None, Commits, RollsBack };
    // Posted and stood differ in the rollback cases: there Post returns normally, yet the caller's
    // rollback takes the record back, so PostEnded has to report a failure.
    const struct {
        const char *name;
        bool whole;
        const char *failing; // the handler that refuses the post, or none
        Caller caller;
        bool posted; // Post() returned
        bool stood;
    } cases[] = {{"Plain", false, "", Caller::None, true, true},
                 {"Whole", true, "", Caller::None, true, true},
                 {"RefusedBefore", true, "BeforePost", Caller::None, false, false},
                 {"RolledBack", true, "AfterPost", Caller::None, false, false},
                 {"PlainInACommit", false, "", Caller::Commits, true, true},
                 {"WholeInACommit", true, "", Caller::Commits, true, true},
                 {"PlainInARollback", false, "", Caller::RollsBack, true, false},
                 {"WholeInARollback", true, "", Caller::RollsBack, true, false},
                 {"RefusedInACommit", true, "BeforePost", Caller::Commits, false, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString failing = QString::fromLatin1(c.failing);
        QStringList ended;
        t->SetWholePosts(c.whole);
        // The handlers refer to variables of this round, so they are installed anew in each one. A
        // refusal here comes before the write, one in AfterPost comes after it and needs the whole
        // post's rollback.
        t->BeforePost = [&failing](DataSet &) {
            if (failing == u"BeforePost")
                abortSilently();
        };
        t->AfterPost = [&failing](DataSet &) {
            if (failing == u"AfterPost")
                throw DbError(QStringLiteral("too large"));
        };
        // Notes the outcome, whether something was written, and whether a transaction was still
        // open. The last part must stay absent, since PostEnded is due outside the outermost
        // transaction.
        t->PostEnded = [this, &ended](DataSet &, bool stood) {
            ended << QStringLiteral("%1%2%3").arg(
                stood ? QStringLiteral("stood") : QStringLiteral("failed"),
                t->PostWrote() ? QStringLiteral(" wrote") : QString(),
                Connection::find(folder)->inTransaction() ? QStringLiteral(" inside") : QString());
        };
        ASSERT_TRUE(t->FindKey({"FrmMis", 0, 1}));
        // The optional starts a transaction around the post just for the cases with a caller, and
        // keeps it open until the explicit Commit or Rollback below.
        std::optional<Transaction> caller;
        if (c.caller != Caller::None)
            caller.emplace(*t);
        t->Edit();
        t->FieldByName("fMei").SetAsString(QString::fromLatin1(c.name));
        if (c.posted)
            EXPECT_NO_THROW(t->Post());
        else
            EXPECT_ANY_THROW(t->Post());
        if (caller) {
            // Inside the caller's transaction the final outcome is still unknown, so nothing may
            // have been reported yet, not even for a refused post.
            EXPECT_TRUE(ended.isEmpty()) << ended.join(u'|').toStdString();
            if (c.caller == Caller::Commits)
                caller->Commit();
            else
                caller->Rollback();
        }
        // One entry is expected: a post must not be reported both at its own end and again at the
        // caller's. PostWrote has to be false when the record did not stay.
        EXPECT_EQ(ended,
                  QStringList {c.stood ? QStringLiteral("stood wrote") : QStringLiteral("failed")});
        if (!c.posted) {
            EXPECT_EQ(t->State(), DataSetState::Edit);
            // The refused record is still being edited and has to be given up before the next
            // round.
            t->Cancel();
        }
        EXPECT_EQ(t->State(), DataSetState::Browse);
        // A newly opened component shows what the table holds, independent of the values t has in
        // memory.
        auto other = lines();
        other->Open();
        ASSERT_TRUE(other->FindKey({"FrmMis", 0, 1}));
        EXPECT_EQ(other->FieldByName("fMei").AsString(),
                  c.stood ? QString::fromLatin1(c.name) : QStringLiteral("a"));
        // After a caller's rollback the table holds the old text again, so t reads its rows anew
        // before the next case.
        t->Refresh();
        if (c.stood) { // back to "a" for the next case
            ASSERT_TRUE(t->FindKey({"FrmMis", 0, 1}));
            t->Edit();
            t->FieldByName("fMei").SetAsString(QStringLiteral("a"));
            t->Post();
        }
    }
}

// A whole delete: BeforeDelete decides before the transaction (it may ask the user), the row
// and what AfterDelete writes commit together; an AfterDelete that fails takes both back and
// shows the record deleted again.
TEST_F(Editing, AWholeDeleteWritesItsAfterDeleteWithItOrNothing)
{
    const struct {
        const char *name;
        bool whole;
        bool fails;
    } cases[] = {{"Plain", false, false}, {"Whole", true, false}, {"RolledBack", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round needs row 3 to delete. It is stored through another component, so t has to
        // refresh to see it.
        addLines({{"FrmMis", 0, 3, "1003", "c"}});
        t->Refresh();
        auto other = lines();
        other->Open();
        ASSERT_TRUE(other->FindKey({"FrmMis", 0, 1}));
        // The name in row 1 is carried from round to round: "a", then "Plain", then "Whole". The
        // rolled back round must therefore end with "Whole" and not with "a".
        const QString before = other->FieldByName("fMei").AsString();
        QStringList inside;
        // Records the handler together with the transaction state, which shows on which side of
        // the transaction's start it ran.
        const auto noteTransaction = [this, &inside](const char *handler) {
            inside << QStringLiteral("%1%2").arg(
                QString::fromLatin1(handler),
                Connection::find(folder)->inTransaction() ? QStringLiteral(" inside") : QString());
        };
        t->SetWholeDeletes(c.whole);
        t->BeforeDelete = [&](DataSet &) { noteTransaction("BeforeDelete"); };
        t->AfterDelete = [&](DataSet &) {
            noteTransaction("AfterDelete");
            // A second component does the writing. Its change must share the fate of the deleted
            // row, so in a whole delete it has to take part in the same transaction.
            ASSERT_TRUE(other->FindKey({"FrmMis", 0, 1}));
            other->Edit();
            other->FieldByName("fMei").SetAsString(QString::fromLatin1(c.name));
            other->Post();
            // Fails after its own write has been posted, so there are two changes to take back:
            // the deleted row and the new name in row 1.
            if (c.fails)
                throw DbError(QStringLiteral("refused"));
        };
        ASSERT_TRUE(t->FindKey({"FrmMis", 0, 3}));
        if (c.fails)
            EXPECT_THROW(t->Delete(), DbError);
        else
            EXPECT_NO_THROW(t->Delete());
        EXPECT_EQ(inside,
                  (QStringList {QStringLiteral("BeforeDelete"),
                                c.whole ? QStringLiteral("AfterDelete inside")
                                        : QStringLiteral("AfterDelete")}));
        auto fresh = lines();
        fresh->Open();
        // Row 3 must be found again exactly when AfterDelete failed.
        EXPECT_EQ(fresh->FindKey({"FrmMis", 0, 3}), c.fails);
        ASSERT_TRUE(fresh->FindKey({"FrmMis", 0, 1}));
        EXPECT_EQ(fresh->FieldByName("fMei").AsString(),
                  c.fails ? before : QString::fromLatin1(c.name));
        EXPECT_EQ(t->RecordCount(), c.fails ? 3 : 2);
        // After the rollback the cursor has to stand on the restored row itself, in Browse, not on
        // the neighbour that a successful delete would move to.
        if (c.fails) {
            EXPECT_EQ(t->FieldByName("fGyoNo").AsInteger(), 3);
            EXPECT_EQ(t->FieldByName("fMei").AsString(), QStringLiteral("c"));
            EXPECT_EQ(t->State(), DataSetState::Browse);
            // The failing handler must go first, otherwise this delete would be refused and rolled
            // back as well.
            t->AfterDelete = {};
            t->Delete(); // the rows as the next case expects them
        }
        t->AfterDelete = {};
        t->BeforeDelete = {};
    }
}

// A handler that writes other fields and then aborts leaves nothing behind once the record
// kept before it is put back: every value and the changed mark, told to the controls; a
// record no longer being edited is left alone.
TEST_F(Editing, AKeptRecordComesBackWholeWithItsChangedMark)
{
    // Runs once on an untouched edit and once on one that already has a change, because putting a
    // record back must restore the changed mark it had, not simply clear it.
    for (const bool changedBefore : {false, true}) {
        SCOPED_TRACE(changedBefore);
        t->Edit();
        if (changedBefore)
            t->FieldByName("fHinCD").SetAsString("1009");
        // The point to return to: name "a" with code "1001", or with "1009" when the code was
        // changed before. The two writes that follow must vanish.
        const DataSet::KeptRecord kept = t->KeepRecord();
        t->FieldByName("fMei").SetAsString("set");
        t->FieldByName("fHinCD").SetAsString("3011");
        int told = 0;
        const QMetaObject::Connection listening
            = QObject::connect(&source, &DataSource::dataChange, [&told](Field *) { ++told; });
        t->PutBackRecord(kept);
        EXPECT_EQ(t->FieldByName("fMei").AsString(), "a");
        EXPECT_EQ(t->FieldByName("fHinCD").AsString(), changedBefore ? "1009" : "1001");
        EXPECT_EQ(t->Modified(), changedBefore);
        // At least one notice is needed, as controls would otherwise go on showing the values that
        // were put back; how many come is left open.
        EXPECT_GE(told, 1);
        // The listener counts into a variable of this round, so it is disconnected before that
        // goes away.
        QObject::disconnect(listening);
        t->Cancel();
    }
    // This copy is taken in Browse. Putting it back after a finished post must neither reopen the
    // record nor bring the old name back.
    const DataSet::KeptRecord browsing = t->KeepRecord();
    t->Edit();
    t->FieldByName("fMei").SetAsString("posted");
    t->Post();
    t->PutBackRecord(browsing);
    EXPECT_EQ(t->State(), DataSetState::Browse);
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "posted");
}

TEST_F(Editing, KeyViolationLeavesTheRecordInInsert)
{
    t->Append();
    // Key FrmMis, 0, 1 belongs to the first row, so the post has to be refused.
    fill(1);
    EXPECT_THROW(t->Post(), KeyViolation);
    EXPECT_EQ(t->State(), DataSetState::Insert);
    try {
        // Posted a second time to look into the exception. The record is still in Insert with the
        // same key, so the same violation comes again.
        t->Post();
    } catch (const KeyViolation &e) {
        EXPECT_TRUE(e.Message().startsWith("ｺｰﾄﾞ番号が重複しています"));
        // The error names the table as the component spells it, in lower case, not as it was
        // created.
        EXPECT_EQ(e.TableName(), "z9meisai.db");
        EXPECT_EQ(e.Folder(), folder);
    }
    // Row 7 is free. The same record can be posted after this one correction, which makes three
    // rows with the two from SetUp.
    t->FieldByName("fGyoNo").SetAsInteger(7);
    t->Post();
    EXPECT_EQ(t->RecordCount(), 3);
}

struct ValidateCase {
    const char *name;
    std::function<void(Field &)> write;
    const char *seen; // the value OnValidate reads
};

void PrintTo(const ValidateCase &c, std::ostream *os)
{
    *os << c.name;
}

class OnValidateTest : public Editing, public ::testing::WithParamInterface<ValidateCase> { };

TEST_P(OnValidateTest, RunsOnEveryWriteAndRefusesWithTheOldValueKept)
{
    const ValidateCase &c = GetParam();
    Field &code = t->FieldByName("fHinCD");
    QStringList seen;
    // The handler already reads the new value from the field. Throwing refuses it, and the field
    // must then go back to the value it had before.
    code.OnValidate = [&](Field &f) {
        seen << f.AsString();
        if (f.AsString() == "bad")
            throw DbError("bad code");
    };
    t->Edit();
    c.write(code);
    // One entry means one validation per write, also when the text first passes through OnSetText.
    EXPECT_EQ(seen, QStringList {QString::fromUtf8(c.seen)});
    EXPECT_THROW(code.SetAsString("bad"), DbError);
    EXPECT_EQ(code.AsString(), QString::fromUtf8(c.seen)) << "refused: the value stays";
    // Without the handler the very same value is accepted, so the refusal came from the handler
    // and not from the field.
    code.OnValidate = {};
    code.SetAsString("bad");
    EXPECT_EQ(code.AsString(), "bad");
}

INSTANTIATE_TEST_SUITE_P(
    Writes, OnValidateTest,
    ::testing::Values(ValidateCase {"AsString", [](Field &f) { f.SetAsString("91001"); }, "91001"},
                      ValidateCase {"AsInteger", [](Field &f) { f.SetAsInteger(12); }, "12"},
                      ValidateCase {"Value", [](Field &f) { f.SetValue(QVariant(3.5)); }, "3.5"},
                      ValidateCase {"Clear", [](Field &f) { f.Clear(); }, ""},
                      ValidateCase {"TextThroughOnSetText",
                                    [](Field &f) {
                                        // SetText hands the raw text to this handler instead of
                                        // storing it. The handler's own SetAsString does the
                                        // write, so "  7 " is validated as "7".
                                        f.OnSetText = [](Field &field, const QString &text) {
                                            field.SetAsString(text.trimmed());
                                        };
                                        f.SetText("  7 ");
                                    },
                                    "7"}),
    [](const auto &info) { return info.param.name; });

// One value written into a field of the given type and width, with what comes back from the table,
// or the start of the message when the write is refused. asString is a plain pointer, so its text
// must outlive the case; that is why the long text stands at namespace level.
struct ConversionCase {
    const char *name;
    FieldType type;
    int size;
    QVariant input;
    bool isNull;
    const char *asString; // or the start of the error message when error
    bool error;
};

void PrintTo(const ConversionCase &c, std::ostream *os)
{
    *os << c.name;
}

class ConversionTest : public DbTest, public ::testing::WithParamInterface<ConversionCase> { };

// Longer than a statement keeps of the texts bound to it.
const std::string kLongText = QString("見積").repeated(1500).toStdString();

TEST_P(ConversionTest, StoresInTheFieldsTypeAndWidth)
{
    const ConversionCase &c = GetParam();
    // Each case gets a table of its own with a single value field, as type and width are fixed
    // when the table is created.
    TableDef def;
    def.fileName = "T.DB";
    def.fields = {{"fKey", FieldType::Integer, 0, false}, {"fValue", c.type, c.size, false}};
    Database::CreateTable(folder, def);
    Table t(folder, "T.DB");
    t.Open();
    t.Append();
    t.FieldByName("fKey").SetAsInteger(1);
    Field &f = t.FieldByName("fValue");
    // Error messages name the field by its label, so the expected messages contain this text and
    // not "fValue".
    f.SetDisplayLabel("値");
    if (c.error) {
        try {
            f.SetValue(c.input);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            // Just the start is compared, which leaves the message free to go on after it.
            EXPECT_TRUE(e.Message().startsWith(QString::fromUtf8(c.asString)))
                << e.Message().toStdString();
        }
        // A refused value ends the test here; the appended record is never posted.
        return;
    }
    f.SetValue(c.input);
    t.Post();
    // Closing and opening again makes the checks below read from the table. The record's own
    // buffer would hide a value that is changed or lost in storage.
    t.Close();
    t.Open(); // as stored
    EXPECT_EQ(t.FieldByName("fValue").IsNull(), c.isNull);
    EXPECT_EQ(t.FieldByName("fValue").AsString(), QString::fromUtf8(c.asString));
}

// Text widths count CP932 bytes. With width 4, "あいう" keeps two characters of two bytes each; "aあい"
// needs five bytes and ends after "aあ", because the fourth byte would split "い"; half-width kana
// take one byte each, so four remain. Empty text becomes null, also for numbers, while an empty
// blob stays distinct from null. 0.1 + 0.2 reads "0.3" because reals are written with 15 digits.
INSTANTIATE_TEST_SUITE_P(
    Types, ConversionTest,
    ::testing::Values(
        ConversionCase {"EmptyTextIsNull", FieldType::String, 10, QString(""), true, "", false},
        ConversionCase {"TextCutAtCp932Width", FieldType::String, 4, QString("あいう"), false,
                        "あい", false},
        ConversionCase {"CutNeverSplitsACharacter", FieldType::String, 4, QString("aあい"), false,
                        "aあ", false},
        ConversionCase {"HalfWidthKanaTakeOneByte", FieldType::String, 4, QString("ｱｲｳｴｵ"), false,
                        "ｱｲｳｴ", false},
        ConversionCase {"MemoKeepsEverything", FieldType::Memo, 0, QString("一行目\r\n二行目"),
                        false, "一行目\r\n二行目", false},
        ConversionCase {"ZeroIsNotNull", FieldType::Short, 0, QString("0"), false, "0", false},
        ConversionCase {"EmptyNumberIsNull", FieldType::Float, 0, QString(" "), true, "", false},
        ConversionCase {"ShortRange", FieldType::Short, 0, QString("40000"), false,
                        "項目 '値' は -32768 から 32767 の範囲が許されます", true},
        ConversionCase {"NotAnInteger", FieldType::Integer, 0, QString("12a"), false,
                        "項目 '値' : '12a' は有効な整数値ではありません。", true},
        ConversionCase {"RealRoundsIntoInteger", FieldType::Integer, 0, QVariant(2.5), false, "2",
                        false},
        ConversionCase {"NumberText", FieldType::Float, 0, QString("1.25"), false, "1.25", false},
        ConversionCase {"LargeRealInTheGeneralForm", FieldType::Float, 0, QVariant(2.5e20), false,
                        "2.5E20", false},
        ConversionCase {"RealToFifteenDigits", FieldType::Float, 0, QVariant(0.1 + 0.2), false,
                        "0.3", false},
        ConversionCase {"NotANumber", FieldType::Currency, 0, QString("1,000"), false,
                        "項目 '値' : '1,000' は有効な数値ではありません。", true},
        ConversionCase {"Logical", FieldType::Boolean, 0, QString("True"), false, "True", false},
        ConversionCase {"Date", FieldType::Date, 0, QString("2024/1/5 13:07"), false, "2024/01/05",
                        false},
        ConversionCase {"DateTime", FieldType::DateTime, 0, QString("2024/1/5 13:07:09"), false,
                        "2024/01/05 13:07:09", false},
        ConversionCase {"BadDate", FieldType::Date, 0, QString("5 Jan"), false,
                        "項目 '値' : '5 Jan' は有効な日付ではありません。", true},
        ConversionCase {"EmptyBlobIsNotNull", FieldType::Blob, 0, QVariant(QByteArray("")), false,
                        "", false},
        ConversionCase {"NullBlob", FieldType::Graphic, 0, QVariant(), true, "", false},
        ConversionCase {"LongMemo", FieldType::Memo, 0, QString::fromStdString(kLongText), false,
                        kLongText.c_str(), false},
        ConversionCase {"BeyondTheBasicPlane", FieldType::Memo, 0, QString("𠮷野家"), false,
                        "𠮷野家", false},
        ConversionCase {"NullOfATypeIsNull", FieldType::Float, 0,
                        QVariant(QMetaType::fromType<double>()), true, "", false},
        ConversionCase {"NullTextOfATypeIsNull", FieldType::String, 10,
                        QVariant(QMetaType::fromType<QString>()), true, "", false}),
    [](const auto &info) { return info.param.name; });

TEST_F(Editing, FieldRulesChangeWhileTheTableRuns)
{
    Field &kind = t->FieldByName("fKouNo");
    kind.SetDisplayLabel("品種");
    // The current value 0 lies outside the new range. Limits are applied when a value is written,
    // so setting them raises no error by itself.
    kind.SetMinValue(100);
    kind.SetMaxValue(9999);
    t->Edit();
    try {
        kind.SetAsInteger(12);
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith("項目 '品種' は 100 から 9999 の範囲が許されます"));
    }
    // The write refused above passes as soon as the lower limit is 0: the limits in force at the
    // moment of the write decide.
    kind.SetMinValue(0);
    kind.SetAsInteger(12);
    t->FieldByName("fMei").SetRequired(true);
    t->FieldByName("fMei").SetDisplayLabel("名称");
    // Clearing a required field is allowed; the missing value is reported by Post, and the record
    // stays open to be filled in.
    t->FieldByName("fMei").Clear();
    try {
        t->Post();
        ADD_FAILURE();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.Message().startsWith("項目 '名称' には値が必要です。"));
    }
    // The new width applies to later writes, so "abc" is cut to "ab".
    t->FieldByName("fMei").SetSize(2);
    t->FieldByName("fMei").SetAsString("abc");
    EXPECT_EQ(t->FieldByName("fMei").AsString(), "ab");
    t->Post();
    // The post has already returned the record to Browse, where Cancel has nothing to undo and
    // must not fail.
    t->Cancel();
    EXPECT_THROW(t->FieldByName("fMei").SetAsString("x"), DbError) << "browse state refuses writes";
}

TEST_F(Editing, CurrencyIsFixedPointWithHalvesToEven)
{
    t->Edit();
    Field &text = t->FieldByName("fKin");
    Field &real = t->FieldByName("fGen");
    // The fixed-point value counts ten-thousandths. 12.34565 is 123456.5 of them and goes to the
    // even 123456, 12.34575 is 123457.5 and goes to 123458, and -0.00005 is half a unit and
    // becomes 0. Empty text counts as 0.
    const QList<std::tuple<const char *, qint64>> cases {
        {"12.34565", 123456}, {"12.34575", 123458}, {"-0.00005", 0}, {"1000", 10000000}, {"", 0}};
    for (const auto &[in, fixed] : cases) {
        text.SetAsString(in);
        EXPECT_EQ(text.AsCurrency(), fixed) << in;
    }
    text.SetAsCurrency(-123450);
    EXPECT_EQ(text.AsString(), "-12.345");
    real.SetAsCurrency(25);
    EXPECT_DOUBLE_EQ(real.AsFloat(), 0.0025);
    EXPECT_EQ(real.AsCurrency(), 25);
    // A real stored beyond the currency and integer ranges is refused on reading.
    for (const char *huge : {"1E300", "-1E300", "9.3E14"}) {
        real.SetAsString(huge);
        EXPECT_THROW(real.AsCurrency(), DbError) << huge;
    }
    real.SetAsString("9.2E14");
    EXPECT_EQ(real.AsCurrency(), qint64(9'200'000'000'000'000'000));
    // 3E9 is above 2147483647, the largest 32-bit integer.
    real.SetAsString("3E9");
    EXPECT_THROW(real.AsInteger(), DbError);
}

TEST_F(Editing, CopiesFieldsByPositionAndFillsNullNumbersByType)
{
    TableDef clip = linesDef();
    // Same layout under another file name, which is what makes copying by position valid.
    clip.fileName = "Z9WMEI.DB";
    Database::CreateTable(folder, clip);
    t->Edit();
    // An empty picture differs from a null one, and the copy has to keep that difference.
    t->FieldByName("fImage").SetAsBytes(QByteArray(""));
    t->FieldByName("fZai").SetAsFloat(2.5);
    t->Post();
    Table w("WORK", "Z9WMEI.DB");
    w.SetSessionName("TestSession");
    w.Open();
    w.Append();
    w.FieldByName("fMisNo").SetAsString("Clip");
    w.FieldByName("fKouNo").SetAsInteger(5);
    // Starts at 2 because fields 0 and 1 have just been given their new key values. The row number
    // at position 2 is copied, so it arrives as 1.
    for (int i = 2; i < t->FieldCount(); ++i)
        w.Fields(i).SetValue(t->Fields(i).Value());
    // addLines leaves fGen unset, so it arrives as null and becomes 0 here. fKin is a text field
    // and stays null although it can be read as an amount.
    for (int i = 0; i < w.FieldCount(); ++i)
        if (w.Fields(i).IsNumeric() && w.Fields(i).IsNull())
            w.Fields(i).SetAsFloat(0);
    w.Post();
    w.Refresh();
    EXPECT_EQ(w.FieldByName("fGyoNo").AsInteger(), 1);
    EXPECT_EQ(w.FieldByName("fHinCD").AsString(), "1001");
    EXPECT_DOUBLE_EQ(w.FieldByName("fZai").AsFloat(), 2.5);
    EXPECT_FALSE(w.FieldByName("fGen").IsNull());
    EXPECT_FALSE(w.FieldByName("fImage").IsNull()) << "an empty picture stays empty, not null";
    EXPECT_TRUE(w.FieldByName("fKin").IsNull()) << "texts are no numbers";
}

TEST_F(Editing, TwoComponentsSeeEachOthersPostsAfterRefresh)
{
    auto other = lines();
    other->Open();
    EXPECT_EQ(other->RecordCount(), 2);
    t->Append();
    fill(3);
    t->Post();
    t->First();
    t->Edit();
    t->FieldByName("fMei").SetAsString("changed");
    t->Post();
    other->Last();
    // An open cursor keeps its set of rows even when it moves; rows posted elsewhere join it at
    // Refresh.
    EXPECT_EQ(other->RecordCount(), 2) << "not before Refresh";
    other->Refresh();
    EXPECT_EQ(other->RecordCount(), 3);
    other->First();
    EXPECT_EQ(other->FieldByName("fMei").AsString(), "changed");
    // other stands on row 1 and deletes it. t learns of that through its own Refresh, just as
    // other did for the posts of t.
    other->Delete();
    t->Refresh();
    EXPECT_EQ(walk(*t, {"fGyoNo"}), (QStringList {"2", "3"}));
    other->Close();
    other->Open();
    EXPECT_EQ(other->RecordCount(), 2);
    // A record found by key that this cursor has not seen yet has its neighbours.
    other->Last();
    t->Append();
    fill(0);
    t->Post();
    // Row 0 was posted after other opened and there was no Refresh. Finding it must also place it
    // correctly among its neighbours: row 1 is gone, so Next leads to row 2, which is record 2.
    ASSERT_TRUE(other->FindKey({"FrmMis", 0, 0}));
    other->Next();
    EXPECT_EQ(other->FieldByName("fGyoNo").AsInteger(), 2);
    EXPECT_EQ(other->RecNo(), 2);
}

TEST_F(Editing, DataSourcesHearChangesUnlessDisabled)
{
    DataSource second;
    second.SetDataSet(t.get());
    std::vector<Field *> changes;
    std::vector<DataEvent> events;
    int states = 0;
    // Declared after the variables that the lambdas refer to, so it is destroyed before them. That
    // matters for source, a fixture member that lives longer than this test.
    QObject listener; // the connections end with the test
    QObject::connect(&source, &DataSource::dataChange, &listener,
                     [&](Field *f) { changes.push_back(f); });
    QObject::connect(&second, &DataSource::stateChange, &listener, [&] { ++states; });
    QObject::connect(&second, &DataSource::dataEvent, &listener,
                     [&](DataEvent e, Field *) { events.push_back(e); });
    t->Next();
    ASSERT_EQ(changes.size(), 1u);
    // A null field means that the whole record changed; a write to one field passes that field, as
    // checked further down.
    EXPECT_EQ(changes[0], nullptr);
    EXPECT_EQ(events.back(), DataEvent::DataSetScroll);
    t->Edit();
    // Edit and Post each change the state once, which gives the counts 1 and 2.
    EXPECT_EQ(states, 1);
    t->FieldByName("fMei").SetAsString("x");
    EXPECT_EQ(changes.back(), &t->FieldByName("fMei"));
    EXPECT_EQ(events.back(), DataEvent::FieldChange);
    t->Post();
    EXPECT_EQ(states, 2);

    changes.clear();
    events.clear();
    t->DisableControls();
    // The calls nest: after disabling twice, the first EnableControls must still keep silent and
    // the second lets the notices through.
    t->DisableControls();
    t->First();
    t->Last();
    t->EnableControls();
    EXPECT_TRUE(changes.empty());
    t->EnableControls();
    // Both moves made meanwhile are reported as one change of the data set, so controls redraw
    // once.
    EXPECT_EQ(events, std::vector<DataEvent> {DataEvent::DataSetChange});

    // Disabling one source silences that source, while the data set itself goes on moving.
    second.SetEnabled(false);
    events.clear();
    t->First();
    EXPECT_TRUE(events.empty());
}

TEST_F(Editing, CalculatedAndLookupFields)
{
    TableDef sup;
    sup.fileName = "Z6HAT.db";
    sup.fields = {{"fCD", FieldType::Short, 0, true}, {"fMei", FieldType::String, 64, false}};
    sup.indexes = {IndexDef {{}, {"fCD"}, true, false, false, false}};
    Database::CreateTable(folder, sup);
    // Declared before l and so destroyed after it, because the lookup field of l reads from this
    // table.
    Table hat(folder, "Z6HAT.DB");
    hat.Open();
    hat.Append();
    // A number here, while the lines hold their code as text. The lookup has to match 1002 with
    // "1002"; the first line, "1001", has no partner and shows null.
    hat.FieldByName("fCD").SetAsInteger(1002);
    hat.FieldByName("fMei").SetAsString("東商");
    hat.Post();

    auto l = lines();
    // Both fields are added before Open. They come after the ten fields of the table, so they
    // stand at positions 10 and 11.
    l->AddLookupField("fHatMei", FieldType::String, 64, "fHinCD", hat, "fCD", "fMei");
    l->AddCalcField("fDouble", FieldType::Float);
    l->OnCalcFields = [](DataSet &ds) {
        ds.FieldByName("fDouble").SetAsFloat(ds.FieldByName("fZai").AsFloat() * 2);
    };
    l->Open();
    EXPECT_EQ(l->FieldCount(), 12);
    EXPECT_EQ(l->Fields(10).FieldName(), "fHatMei") << "after the table's own fields";
    EXPECT_TRUE(l->FieldByName("fHatMei").IsNull());
    l->Next();
    EXPECT_EQ(l->FieldByName("fHatMei").AsString(), "東商");
    l->Edit();
    // Writing a field it depends on recalculates fDouble at once, before any post: 4 gives 8.
    l->FieldByName("fZai").SetAsFloat(4);
    EXPECT_DOUBLE_EQ(l->FieldByName("fDouble").AsFloat(), 8);
    // A lookup field takes its value from the other table, so writing to it is refused even in
    // Edit.
    EXPECT_THROW(l->FieldByName("fHatMei").SetAsString("x"), DbError);
    l->Cancel();
}

TEST_F(Editing, AFailedLookupKeepsTheRecordBeingEdited)
{
    auto l = lines();
    l->AddCalcField("fCheck", FieldType::Float);
    // Row 1 calculates normally and row 2 fails, so the table opens and edits without trouble and
    // the error arises inside the Lookup.
    l->OnCalcFields = [](DataSet &ds) {
        if (ds.FieldByName("fGyoNo").AsInteger() == 2)
            throw DbError("refused");
    };
    l->Open();
    l->Edit();
    l->FieldByName("fMei").SetAsString("edited");
    // Lookup has to calculate row 2 while row 1 is being edited. When that fails, the edited
    // values and the position must be back in place, or the post below would write to the wrong
    // row or lose the name.
    EXPECT_THROW(l->Lookup("fGyoNo", {2}, "fCheck"), DbError);
    EXPECT_EQ(l->FieldByName("fMei").AsString(), "edited");
    EXPECT_EQ(l->FieldByName("fGyoNo").AsInteger(), 1);
    l->Post();
    auto other = lines();
    other->Open();
    EXPECT_EQ(walk(*other, {"fGyoNo", "fMei"}), (QStringList {"1/edited", "2/b"}));
}

TEST_F(Editing, TextsThroughDisplayFormatsAndHandlers)
{
    Field &amount = t->FieldByName("fZai");
    // The format affects DisplayText, where 1234567.4 loses its decimals and 0 shows as nothing.
    // Text, which is used for editing, keeps the full number.
    amount.SetDisplayFormat("#,###");
    t->Edit();
    amount.SetAsFloat(1234567.4);
    EXPECT_EQ(amount.DisplayText(), "1,234,567");
    EXPECT_EQ(amount.Text(), "1234567.4");
    amount.SetAsFloat(0);
    EXPECT_EQ(amount.DisplayText(), "");
    // The text arrives already filled in. Leaving it alone when display is false keeps the
    // editable text "1" beside the displayed "1行".
    t->FieldByName("fGyoNo").OnGetText = [](Field &f, QString &text, bool display) {
        text = display ? QString("%1行").arg(f.AsInteger()) : text;
    };
    EXPECT_EQ(t->FieldByName("fGyoNo").DisplayText(), "1行");
    EXPECT_EQ(t->FieldByName("fGyoNo").Text(), "1");
}

TEST_F(DbTest, MasterLinkRangesTheDetailAndFillsNewRows)
{
    TableDef grp;
    grp.fileName = "Z8GRP.DB";
    grp.fields = {{"fCD", FieldType::Short, 0, true}, {"fMei", FieldType::String, 64, false}};
    grp.indexes = {IndexDef {{}, {"fCD"}, true, false, false, false}};
    TableDef tis;
    tis.fileName = "Z8TIS.DB";
    tis.fields = {{"fTeiCD", FieldType::Integer, 0, true},
                  {"fTei1", FieldType::String, 64, false},
                  {"fCD2", FieldType::Short, 0, false}};
    // The second index starts with fCD2, the linked field, so the customers of one group lie next
    // to each other and can be cut out as a range, in the order of fTeiCD.
    tis.indexes = {IndexDef {{}, {"fTeiCD"}, true, false, false, false},
                   IndexDef {"ix2", {"fCD2", "fTeiCD"}, false, false, false, false}};
    Database::CreateTable(folder, grp);
    Database::CreateTable(folder, tis);
    Table groups(folder, "Z8GRP.DB");
    Table customers(folder, "Z8TIS.DB");
    groups.Open();
    customers.Open();
    for (int g : {0, 1, 2}) {
        groups.Append();
        groups.FieldByName("fCD").SetAsInteger(g);
        groups.Post();
    }
    // Group 1 gets two customers and groups 0 and 2 one each, entered out of group order so that
    // the index has to sort them.
    for (auto [code, group] : {std::pair {10, 1}, {11, 0}, {12, 1}, {13, 2}}) {
        customers.Append();
        customers.FieldByName("fTeiCD").SetAsInteger(code);
        customers.FieldByName("fCD2").SetAsInteger(group);
        customers.Post();
    }
    // Index and master link are set while the table is closed and take effect at the next Open.
    customers.Close();
    DataSource dsrGrp;
    dsrGrp.SetDataSet(&groups);
    customers.SetIndexName("ix2");
    customers.SetMasterSource(&dsrGrp);
    customers.SetMasterFields("fCD");
    customers.Open();
    groups.First();
    EXPECT_EQ(walk(customers, {"fTeiCD"}), QStringList {"11"});
    // No call on customers is needed: moving the master moves the detail's range, here to group 1
    // with customers 10 and 12.
    groups.Next();
    EXPECT_EQ(walk(customers, {"fTeiCD"}), (QStringList {"10", "12"}));
    customers.Append();
    EXPECT_EQ(customers.FieldByName("fCD2").AsInteger(), 1) << "a new row takes the group";
    customers.FieldByName("fTeiCD").SetAsInteger(14);
    customers.Post();
    EXPECT_EQ(customers.RecordCount(), 3);
    groups.Next();
    EXPECT_EQ(walk(customers, {"fTeiCD"}), QStringList {"13"});
    // Without a master the range is lifted and the table shows its five customers, the four from
    // the start and the added 14.
    customers.SetMasterSource(nullptr);
    EXPECT_EQ(customers.RecordCount(), 5);
}

} // namespace

// A range deleted at once: only its rows go (under the master link and the filter too), no
// delete event runs, the cursor is empty, and another component reading a deleted row it
// had read before finds it gone.
TEST_F(DbTest, DeleteRangeDeletesTheRowsOfTheRangeAtOnce)
{
    addLines({{"A", 1, 1, "1001", "a"},
              {"A", 1, 2, "1002", "b"},
              {"A", 2, 1, "1003", "c"},
              {"B", 1, 1, "1004", "d"},
              {"B", 1, 2, "1005", "e"}});
    auto t = lines();
    t->Open();
    int deleteEvents = 0;
    t->BeforeDelete = [&](DataSet &) { ++deleteEvents; };
    auto other = lines();
    other->Open();
    // Puts other on a row that is about to be deleted, so that its Refresh has to cope with a
    // current record that is gone.
    ASSERT_TRUE(other->FindKey({"A", 1, 2}));

    // A key with fewer values than the index covers the rows that begin with them: {"A", 1} at
    // both ends takes A/1/1 and A/1/2 but not A/2/1.
    EXPECT_EQ(t->DeleteRange({"A", 1}, {"A", 1}), 2);
    EXPECT_EQ(deleteEvents, 0);
    // The range stays in force after the delete, which is why the component shows no rows although
    // three remain in the table.
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->RecNo(), 0);
    other->Refresh();
    EXPECT_EQ(walk(*other, {"fMisNo", "fKouNo", "fGyoNo"}),
              (QStringList {"A/2/1", "B/1/1", "B/1/2"}));

    t->SetFilter("fMei = 'e'");
    t->SetFiltered(true);
    // Two rows lie in range B, but the filter lets through just the one named "e", so B/1/1 must
    // survive.
    EXPECT_EQ(t->DeleteRange({"B"}, {"B"}), 1);
    t->SetFiltered(false);
    t->SetFilter({});
    t->OnFilterRecord = [](DataSet &ds) { return ds.FieldByName("fMei").AsString() == "c"; };
    t->SetFiltered(true);
    // The filter handler narrows the delete like the filter text did: of A/2/1 and B/1/1 it
    // accepts the row named "c", the first.
    EXPECT_EQ(t->DeleteRange({"A"}, {"B"}), 1);
    t->SetFiltered(false);
    // Lifts the range left by the last delete, so the walk covers the whole table.
    t->CancelRange();
    EXPECT_EQ(walk(*t, {"fMisNo", "fKouNo", "fGyoNo"}), (QStringList {"B/1/1"}));
}
