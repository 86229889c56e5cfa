/*
 * Exercises the dataset layer behind TADOQuery and TADOTable against the database that the fixture
 * builds. It covers cursor movement, searching, filtering, editing, events, calculated and lookup
 * fields, bookmarks and row views. Each test opens its own dataset on the fixture's connection. It
 * changes rows through that dataset, or behind it with raw SQL through sqlite. It then checks the
 * outcome both through the dataset and through scalar queries on the file. The tests expect a
 * dataset to stand at Eof after Column has gathered one field's values, so steps that follow a
 * Column call start from the end.
 */
#include "DbFixture.h"

#include <limits>

namespace {

// Adds eight Params rows to the school data and records dataset events by name. The expectations
// below treat these rows as PID 1 to 8 in insertion order: Mathematik is PID 2, cTendenz is PID 5,
// and the two PTyp 7 rows are PID 7 and 8.
class DataSetTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addSchool();
        // Worked values the tests use: PTyp 1 has Sort 1 and 2, PTyp 2 and 3 one row each with a
        // DT1, PTyp 100 has Sort 3 (Flags 25) and Sort 1 (Flags 2), and PTyp 7 has Sort 1 and 2.
        // The PTyp 7 rows serve as the religion lookup for Schueler.KID.
        sqlite(
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, DT1) VALUES"
            " (1, 1, 'Deutsch', 0, 40000), (1, 2, 'Mathematik', 0, 40001), (2, 1, 'Weihnachten', 0, 40170),"
            " (3, 1, 'Nationalfeiertag', 0, 40111), (100, 3, 'cTendenz', 25, NULL), (100, 1, 'AktSchnittart', 2, NULL),"
            " (7, 1, 'römisch-katholisch', 0, NULL), (7, 2, 'evangelisch', 0, NULL);");
    }

    // Records the dataset's events by name, in order.
    void watch(TDataSet& ds)
    {
        // Each call returns a handler bound to one event name. watch overwrites any handler
        // already set, so a test that wants its own handler assigns it after calling watch, as the
        // event-order test does with OnNewRecord.
        const auto note = [this](const char* name) { return [this, name](TDataSet*) { events << name; }; };
        ds.BeforeOpen = note("BeforeOpen");
        ds.AfterOpen = note("AfterOpen");
        ds.BeforeClose = note("BeforeClose");
        ds.AfterClose = note("AfterClose");
        ds.BeforeInsert = note("BeforeInsert");
        ds.AfterInsert = note("AfterInsert");
        ds.OnNewRecord = note("OnNewRecord");
        ds.BeforeEdit = note("BeforeEdit");
        ds.AfterEdit = note("AfterEdit");
        ds.BeforePost = note("BeforePost");
        ds.AfterPost = note("AfterPost");
        ds.BeforeCancel = note("BeforeCancel");
        ds.AfterCancel = note("AfterCancel");
        ds.BeforeDelete = note("BeforeDelete");
        ds.AfterDelete = note("AfterDelete");
        ds.BeforeScroll = note("BeforeScroll");
        ds.AfterScroll = note("AfterScroll");
    }

    // Cleared by tests between steps, so each comparison sees only the events of the step just
    // taken.
    QStringList events;
};

}  // namespace

TEST_F(DataSetTest, CursorWalksLikeTheOldComponents)
{
    TADOQuery q(&conn);
    q.SQL.Add("SELECT * FROM Schueler ORDER BY SID");
    EXPECT_EQ(q.RecordCount(), 0);
    // A closed query reports zero rows but refuses to move.
    EXPECT_THROW(q.Next(), EDatabaseError);
    q.Open();
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 4);
    EXPECT_EQ(q.RecNo(), 1);
    // Prior on the first row stays on row 1 and keeps Bof set.
    q.Prior();
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_TRUE(q.Bof());
    q.Next();
    EXPECT_FALSE(q.Bof());
    EXPECT_EQ(q.FieldByName("Famname")->AsString(), "Maier");
    // From row 2 of 4, only two steps remain, so MoveBy returns the distance actually moved (2)
    // and sets Eof.
    EXPECT_EQ(q.MoveBy(5), 2);
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecNo(), 4);
    // Next at Eof leaves RecNo at 4 instead of stepping past the last row.
    q.Next();
    EXPECT_EQ(q.RecNo(), 4);
    q.SetRecNo(2);
    EXPECT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("SID")->AsInteger(), 2);
    q.Last();
    EXPECT_TRUE(q.Eof());
    q.First();
    EXPECT_TRUE(q.Bof());
    // Column runs from the first row to the end, so Eof holds afterwards.
    EXPECT_EQ(Column(q, "Famname"), QStringList({"Huber", "Maier", "Adler", "Zach"}));
    EXPECT_TRUE(q.Eof());

    q.Close();
    EXPECT_EQ(q.FieldByName("Famname")->AsString(), "");  // fields answer empty while closed
    q.SQL[0] = "SELECT * FROM Schueler WHERE SID < 0";
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Bof());
    EXPECT_TRUE(q.Eof());
    // An empty result has RecNo 0 and both Bof and Eof, and fields read as zero or empty instead
    // of throwing.
    EXPECT_EQ(q.RecNo(), 0);
    EXPECT_EQ(q.FieldByName("SID")->AsInteger(), 0);
    // Delete on an empty set raises the database error instead of doing nothing.
    EXPECT_THROW(q.Delete(), EDatabaseError);
}

TEST_F(DataSetTest, LocateFindsByOneOrTwoFieldsAndStaysPutWhenNothingMatches)
{
    TADOTable t(&conn);
    t.SetTableName("Params");
    t.SetIndexFieldNames("PID");
    t.Open();
    // Several fields are separated by ';' and take a QVariantList with one value per field, in the
    // same order.
    EXPECT_TRUE(t.Locate("PTyp;Sort", QVariantList{100, 3}));
    EXPECT_EQ(t.FieldByName("Bezeichnung")->AsString(), "cTendenz");
    const int here = t.RecNo();
    // A failed Locate leaves the cursor where it stood.
    EXPECT_FALSE(t.Locate("PTyp;Sort", QVariantList{100, 4}));
    EXPECT_EQ(t.RecNo(), here);
    EXPECT_TRUE(t.Locate("Bezeichnung", "MATHEMATIK"));  // text without regard to case
    EXPECT_EQ(t.FieldByName("PID")->AsInteger(), 2);
    EXPECT_TRUE(t.Locate("Bezeichnung", QString::fromUtf8("RÖMISCH"), loPartialKey));
    EXPECT_EQ(t.FieldByName("PTyp")->AsInteger(), 7);
    EXPECT_FALSE(t.Locate("Bezeichnung", "misch"));
    EXPECT_TRUE(t.Locate("PID", "3"));         // numeric text for a number field
    // DT1 is set on PID 1 to 4 only, so the first null is PID 5.
    EXPECT_TRUE(t.Locate("DT1", QVariant()));  // null finds the first null
    EXPECT_EQ(t.FieldByName("PID")->AsInteger(), 5);
    // A single value for two key fields, or an unknown field name, is an error, not a failed
    // search.
    EXPECT_THROW(t.Locate("PTyp;Sort", 100), EDatabaseError);
    EXPECT_THROW(t.Locate("Gibtsnicht", 1), EDatabaseError);

    // Repeated searches go through an index; it must follow every change.
    for (int sort = 1; sort <= 3; ++sort)
        EXPECT_EQ(t.Locate("PTyp;Sort", QVariantList{100, sort}), sort != 2) << sort;
    // The appended row, then its edit and its delete, each must be seen by the search index.
    // Otherwise the stale (100,2) or (100,4) keys would still be found.
    t.Append();
    t.FieldByName("PTyp")->SetAsInteger(100);
    t.FieldByName("Sort")->SetAsInteger(2);
    t.Post();
    const int added = t.FieldByName("PID")->AsInteger();
    t.First();
    EXPECT_TRUE(t.Locate("PTyp;Sort", QVariantList{100, 2}));
    EXPECT_EQ(t.FieldByName("PID")->AsInteger(), added);
    t.Edit();
    t.FieldByName("Sort")->SetAsInteger(4);
    t.Post();
    EXPECT_FALSE(t.Locate("PTyp;Sort", QVariantList{100, 2}));
    EXPECT_TRUE(t.Locate("PTyp;Sort", QVariantList{100, 4}));
    t.Delete();
    EXPECT_FALSE(t.Locate("PTyp;Sort", QVariantList{100, 4}));

    t.First();
    // Lookup returns the result field(s) of the matching row. Several result fields come back as a
    // QVariantList, and no match gives an invalid QVariant.
    EXPECT_EQ(t.Lookup("PTyp;Sort", QVariantList{1, 2}, "Bezeichnung"), QVariant("Mathematik"));
    EXPECT_EQ(t.Lookup("PID", 4, "PTyp;Sort"), QVariant(QVariantList{3, 1}));
    EXPECT_FALSE(t.Lookup("PID", 99, "Bezeichnung").isValid());
    // Lookup does not move the cursor: it stays on row 1, where First put it.
    EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(DataSetTest, FilterTextsOfTheProgram)
{
    TADOTable t(&conn);
    t.SetTableName("Params");
    t.SetIndexFieldNames("PID");
    // With the filter set before Open, only PTyp 2 and 3 show, that is PID 3 and 4.
    t.SetFilter("PTyp=2 OR PTyp=3");
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(Column(t, "Bezeichnung"), QStringList({"Weihnachten", "Nationalfeiertag"}));
    // Each filter text is paired with the PIDs it must leave, in PID order. Keywords and field
    // names are case-insensitive, and spaces around the text are ignored.
    const struct {
        const char* filter;
        QStringList pids;
    } cases[] = {
        {" PTyp=1", {"1", "2"}},
        {" PTyp=100 AND Sort=3 ", {"5"}},
        {" ptyp<>1 and (Sort=1 or Sort=3) AND NOT PTyp=7", {"3", "4", "5", "6"}},
        {"Bezeichnung='deutsch'", {"1"}},
        {"Bezeichnung >= 'N' AND Bezeichnung < \"Z\"", {"3", "4", "7"}},
        {"DT1 > 40100.5 and DT1<=40170", {"3", "4"}},
        {"DT1 = NULL AND Flags > 10", {"5"}},
        {"Disabled=FALSE AND PTyp=7", {"7", "8"}},
        {"Disabled=TRUE", {}},
        {"Flags<>0", {"5", "6"}},
        {"", {"1", "2", "3", "4", "5", "6", "7", "8"}},
    };
    // Worked case for the third filter: PTyp<>1 leaves PID 3 to 8, Sort 1 or 3 keeps 3, 4, 5, 6
    // and 7, and NOT PTyp=7 removes 7.
    for (const auto& c : cases) {
        t.SetFilter(c.filter);
        EXPECT_EQ(Column(t, "PID"), c.pids) << c.filter;
    }
    // Each text is incomplete, unbalanced, unterminated, names an unknown field or uses an unknown
    // operator. The parser must reject it with EDatabaseError.
    for (const char* bad : {"PTyp=", "PTyp=1 AND", "(PTyp=1", "Gibtsnicht=1", "PTyp='1", "PTyp ~ 1"})
        EXPECT_THROW(t.SetFilter(bad), EDatabaseError) << bad;
    // The last accepted filter was the empty one, so a rejected text leaves the filter as it was.
    EXPECT_EQ(t.Filter(), "");

    // The Klassen rows from the fixture are used here: KID 1 is 1A, then 2B and Rel. The filters
    // expect only Rel to have a nonzero Gruppe, and all three to have JID 15.
    TADOTable k(&conn);
    k.SetTableName("Klassen");
    k.SetFilter(" Gruppe=0 and JID=15 ");
    k.SetFiltered(true);
    k.Open();
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"1A", "2B"}));
    k.SetFilter(" Gruppe<>0 and JID=15 ");
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"Rel"}));
    k.SetFilter("Gruppe=1");  // a Boolean compares by truth
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"Rel"}));
    k.SetFilter("NOT Gruppe");
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"1A", "2B"}));
    // OnFilterRecord applies only while Filtered is true, so turning filtering off shows all 3
    // rows. Turning it back on applies the handler together with the text filter.
    k.OnFilterRecord = [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("KID")->AsInteger() != 1; };
    k.SetFiltered(false);
    EXPECT_EQ(k.RecordCount(), 3);
    k.SetFiltered(true);
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"2B"}));
    // With an empty filter text, the handler alone still drops KID 1.
    k.SetFilter("");
    EXPECT_EQ(Column(k, "Kurz"), QStringList({"2B", "Rel"}));
}

TEST_F(DataSetTest, TextThatIsNoFiniteNumberMatchesNothingInANumberField)
{
    TADOTable t(&conn);
    t.SetTableName("Params");
    t.SetIndexFieldNames("PID");
    t.SetFiltered(true);
    t.Open();
    // Text that does not parse as a finite number, including NaN, infinities and the overflowing
    // 1e999, is compared against the integer Flags field. It must match no row under any operator,
    // including <>.
    for (const char* value : {"abc", "nan", "NaN", "inf", "-inf", "infinity", "1e999"}) {
        for (const char* op : {"=", "<>", "<", ">="}) {
            const QString filter = QStringLiteral("Flags %1 '%2'").arg(QLatin1String(op), QLatin1String(value));
            t.SetFilter(filter);
            EXPECT_EQ(Column(t, "PID"), QStringList()) << filter.toStdString();
        }
        t.SetFilter("");
        // Locate applies the same rule to text searched in a number field, alone or as part of a
        // key list.
        EXPECT_FALSE(t.Locate("PTyp", value)) << value;
        EXPECT_FALSE(t.Locate("PTyp;Sort", QVariantList{value, 1})) << value;
    }
    // Non-finite doubles passed directly also find nothing and, like every failed Locate, leave
    // the cursor on row 1.
    EXPECT_FALSE(t.Locate("PTyp", std::numeric_limits<double>::quiet_NaN()));
    EXPECT_FALSE(t.Locate("Flags", std::numeric_limits<double>::infinity()));
    EXPECT_EQ(t.RecNo(), 1);
}

TEST_F(DataSetTest, LongFilterChainsWorkAndDeepNestingIsRefusedWithAMessage)
{
    TADOTable t(&conn);
    t.SetTableName("Params");
    t.SetIndexFieldNames("PID");
    t.SetFiltered(true);
    t.Open();
    QStringList terms;
    for (int i = 0; i < 100000; ++i)
        terms << QStringLiteral("PID=%1").arg(i % 2 ? 1000 + i : 3);
    t.SetFilter(terms.join(" OR ") + " OR PID=7");
    EXPECT_EQ(Column(t, "PID"), QStringList({"3", "7"}));
    // 50000 AND-joined terms, each PID=99 negated. Every one holds, so the result is the PTyp=1
    // rows, PID 1 and 2.
    t.SetFilter(QStringLiteral("NOT PID=99 AND ").repeated(50000) + "PTyp=1");
    EXPECT_EQ(Column(t, "PID"), QStringList({"1", "2"}));
    // Nesting 100 deep is still accepted.
    t.SetFilter(QStringLiteral("(").repeated(100) + "PTyp=2" + QStringLiteral(")").repeated(100));
    EXPECT_EQ(Column(t, "PID"), QStringList({"3"}));

    // Nesting 100000 deep, by brackets or by NOT, must be refused with the depth message checked
    // below. A crash or an accepted filter fails the test.
    for (const QString& deep : {QStringLiteral("(").repeated(100000) + "PTyp=2" + QStringLiteral(")").repeated(100000),
                                QStringLiteral("NOT ").repeated(100000) + "PTyp=2"}) {
        try {
            t.SetFilter(deep);
            ADD_FAILURE() << "a filter nested 100000 deep was taken";
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message.contains(QStringLiteral("zu tief geschachtelt"))) << e.Message.toStdString();
        }
    }
    // The last accepted filter was the 100-deep one, PTyp=2, so PID 3 remains.
    EXPECT_EQ(Column(t, "PID"), QStringList({"3"})) << "a refused filter leaves the last one";
}

TEST_F(DataSetTest, EventsComeInTheOrderOfOld)
{
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    watch(t);
    // Set after watch because watch assigns its own OnNewRecord. This handler still notes the
    // event and also fills JID, a change the test expects to be stored on Post.
    t.OnNewRecord = [&](TDataSet* ds) {
        events << "OnNewRecord";
        ds->FieldByName("JID")->SetAsInteger(16);
    };
    t.Open();
    // Opening also scrolls onto the first row, so AfterScroll follows AfterOpen without a
    // BeforeScroll.
    EXPECT_EQ(events, QStringList({"BeforeOpen", "AfterOpen", "AfterScroll"}));
    events.clear();
    t.Next();
    EXPECT_EQ(events, QStringList({"BeforeScroll", "AfterScroll"}));
    events.clear();
    t.Edit();
    t.FieldByName("Lang")->SetAsString("Zweite b");
    // Moving while in edit state posts the pending change before the scroll events.
    t.Next();  // posts first
    EXPECT_EQ(events,
              QStringList({"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}));
    events.clear();
    t.Append();
    // Field values set in OnNewRecord do not count as a modification.
    EXPECT_FALSE(t.Modified());
    t.FieldByName("Kurz")->SetAsString("3C");
    t.Post();
    // Append leaves the current row: BeforeScroll comes before OnNewRecord, and AfterScroll comes
    // after AfterInsert.
    EXPECT_EQ(events, QStringList({"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                                   "BeforePost", "AfterPost"}));
    EXPECT_EQ(scalar("SELECT JID FROM Klassen WHERE Kurz='3C'").toInt(), 16);
    events.clear();
    t.Edit();
    t.Cancel();
    // After Cancel, Delete removes the appended 3C row. The scroll events fall between
    // BeforeDelete and AfterDelete, as the cursor moves onto a neighbour row.
    t.Delete();
    EXPECT_EQ(events, QStringList({"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeDelete",
                                   "BeforeScroll", "AfterDelete", "AfterScroll"}));
    events.clear();
    t.Close();
    EXPECT_EQ(events, QStringList({"BeforeClose", "AfterClose"}));
    // Three fixture rows plus 3C, minus the deleted 3C, leaves 3.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Klassen").toInt(), 3);
}

TEST_F(DataSetTest, AbortInABeforeHandlerLeavesEverythingAsItWas)
{
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    t.SetIndexFieldNames("KID");
    QString refuse;
    // Each gate throws EAbort through Abort only while refuse names its action. One handler set
    // therefore refuses one operation at a time, because refuse is captured by reference.
    const auto gate = [&](const char* name) {
        return [&refuse, name](TDataSet*) {
            if (refuse == QLatin1String(name))
                Abort();
        };
    };
    t.BeforeOpen = gate("Open");
    t.BeforeEdit = gate("Edit");
    t.BeforeInsert = gate("Insert");
    t.BeforePost = gate("Post");
    t.BeforeDelete = gate("Delete");
    t.BeforeScroll = gate("Scroll");
    t.BeforeCancel = gate("Cancel");
    t.BeforeClose = gate("Close");

    refuse = "Open";
    EXPECT_THROW(t.Open(), EAbort);
    // A refused Open leaves the dataset closed.
    EXPECT_FALSE(t.Active());
    refuse.clear();
    t.Open();

    refuse = "Scroll";
    EXPECT_THROW(t.Next(), EAbort);
    // Locate moves the cursor and so passes through BeforeScroll; when that is refused, the cursor
    // stays on row 1.
    EXPECT_THROW(t.Locate("KID", 2), EAbort);
    EXPECT_EQ(t.RecNo(), 1);
    refuse = "Edit";
    EXPECT_THROW(t.Edit(), EAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    refuse = "Insert";
    EXPECT_THROW(t.Append(), EAbort);
    EXPECT_EQ(t.State(), dsBrowse);
    // A refused Append adds no row and leaves the state at dsBrowse.
    EXPECT_EQ(t.RecordCount(), 3);

    refuse = "Post";
    t.Edit();
    t.FieldByName("Lang")->SetAsString("geändert");
    EXPECT_THROW(t.Post(), EAbort);
    // A refused Post stays in dsEdit with the unsaved value in the buffer, and the file still
    // holds the old text.
    EXPECT_EQ(t.State(), dsEdit);
    EXPECT_EQ(t.FieldByName("Lang")->AsString(), "geändert");
    EXPECT_EQ(scalar("SELECT Lang FROM Klassen WHERE KID=1").toString(), "Erste A");
    refuse = "Cancel";
    EXPECT_THROW(t.Cancel(), EAbort);
    EXPECT_EQ(t.State(), dsEdit);
    refuse.clear();
    t.Cancel();
    // The earlier refused Cancel kept the edit alive, so this Cancel is what restores the stored
    // value.
    EXPECT_EQ(t.FieldByName("Lang")->AsString(), "Erste A");

    refuse = "Delete";
    EXPECT_THROW(t.Delete(), EAbort);
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Klassen").toInt(), 3);
    refuse = "Close";
    EXPECT_THROW(t.Close(), EAbort);
    // A refused Close keeps the dataset open.
    EXPECT_TRUE(t.Active());
}

TEST_F(DataSetTest, NewRowsGetTheirAutoNumberAndDefaults)
{
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    t.SetIndexFieldNames("KID");
    t.Open();
    // InsertRecNo is 0 outside of insert state.
    EXPECT_EQ(t.InsertRecNo(), 0);
    t.Append();  // from the first row: the new row still comes last
    // Append places the new row after the last of the 3 rows, so its position is 4 whichever row
    // was current.
    EXPECT_EQ(t.InsertRecNo(), 4);
    t.Cancel();
    EXPECT_EQ(t.InsertRecNo(), 0);
    t.Last();
    t.Append();
    // The appended row has no RecNo and a null auto-number until it is posted.
    EXPECT_EQ(t.RecNo(), 0);
    EXPECT_TRUE(t.FieldByName("KID")->IsNull());
    t.FieldByName("Kurz")->SetAsString("4D");
    t.Post();
    // The database assigns KID 4 on Post, and the Gruppe default 0 is read back into the row.
    EXPECT_EQ(t.FieldByName("KID")->AsInteger(), 4);
    EXPECT_EQ(t.FieldByName("Gruppe")->AsInteger(), 0);
    EXPECT_EQ(t.RecNo(), 4);
    t.Delete();
    t.First();
    t.Next();
    t.Insert();  // before the second row
    EXPECT_EQ(t.InsertRecNo(), 2);
    t.FieldByName("Kurz")->SetAsString("1B");
    t.Post();
    // KID 4 was taken by the deleted row, and the next auto-number is 5, not 4.
    EXPECT_EQ(t.FieldByName("KID")->AsInteger(), 5);  // an auto-number is never given twice
    EXPECT_EQ(t.RecNo(), 2);
    // The row inserted at position 2 is then read back in KID order, and 1B sorts second.
    EXPECT_EQ(Column(t, "Kurz"), QStringList({"1A", "1B", "2B", "Rel"}));
    // Writing a field outside edit or insert state raises EDatabaseError.
    EXPECT_THROW(t.FieldByName("KID")->SetAsInteger(9), EDatabaseError);  // not editing, and read-only anyway
}

TEST_F(DataSetTest, AFailingPostKeepsTheRowBeingEdited)
{
    sqlite("CREATE UNIQUE INDEX iKurz ON Klassen (Kurz)");
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    t.Open();
    t.Append();
    t.FieldByName("Kurz")->SetAsString("1A");
    t.FieldByName("Lang")->SetAsString("Doppelt");
    try {
        // The unique index on Kurz rejects the duplicate 1A. The error carries the native message
        // and the INSERT text that failed.
        t.Post();
        FAIL() << "posted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.NativeMessage.contains("UNIQUE")) << e.NativeMessage.toStdString();
        EXPECT_TRUE(e.SqlText.contains("INSERT")) << e.SqlText.toStdString();
    }
    // After the failure the row stays in insert state with all entered values, so correcting one
    // field and posting again succeeds.
    EXPECT_EQ(t.State(), dsInsert);
    EXPECT_EQ(t.FieldByName("Lang")->AsString(), "Doppelt");
    t.FieldByName("Kurz")->SetAsString("1Z");
    t.Post();
    // The fixture's 3 rows plus the corrected 1Z make 4.
    EXPECT_EQ(t.RecordCount(), 4);
}

TEST_F(DataSetTest, CalculatedAndLookupFieldsFollowTheRow)
{
    TADOTable religions(&conn);
    religions.SetTableName("Params");
    // Filtered to PTyp 7, religions holds Sort 1 and 2, the values the Schueler KID is matched
    // against.
    religions.SetFilter("PTyp=7");
    religions.SetFiltered(true);
    religions.Open();

    TADOTable s(&conn);
    s.SetTableName("Schueler");
    s.SetIndexFieldNames("SID");
    // The trailing numbers give the field sizes of the added fields.
    s.AddField("GesName", ftString, fkCalculated, 61);
    TField* religion = s.AddField("Religion", ftString, fkLookup, 50);
    religion->LookupDataSet = &religions;
    // The lookup compares this row's KID with Sort in religions and shows that row's Bezeichnung.
    religion->KeyFields = "KID";
    religion->LookupKeyFields = "Sort";
    religion->LookupResultField = "Bezeichnung";
    int calcs = 0;
    s.OnCalcFields = [&](TDataSet* ds) {
        ++calcs;
        ds->FieldByName("GesName")->SetAsString(ds->FieldByName("Famname")->AsString() + " " +
                                                ds->FieldByName("Vorname")->AsString());
    };
    s.Open();
    EXPECT_GT(calcs, 0);
    EXPECT_EQ(Column(s, "GesName"), QStringList({"Huber Anna", "Maier Bernd", "Adler Clara", "Zach Dora"}));
    // Huber and Maier have KID 1, which matches Sort 1; Adler and Zach have KID 2, which matches
    // Sort 2.
    EXPECT_EQ(Column(s, "Religion"),
              QStringList({QString::fromUtf8("römisch-katholisch"), QString::fromUtf8("römisch-katholisch"),
                           "evangelisch", "evangelisch"}));
    EXPECT_EQ(s.FieldByName("GesName")->FieldKind(), fkCalculated);
    s.First();
    s.Edit();
    s.FieldByName("Famname")->SetAsString("Hofer");
    // A change to a field the calculation reads recalculates GesName at once, while still editing.
    EXPECT_EQ(s.FieldByName("GesName")->AsString(), "Hofer Anna");
    s.FieldByName("KID")->SetAsInteger(2);
    // Changing the key field recomputes the lookup value in the same way.
    EXPECT_EQ(s.FieldByName("Religion")->AsString(), "evangelisch");
    s.Post();
    // The filter compares the calculated field without regard to case.
    s.SetFilter("GesName='hofer anna'");  // filters see calculated fields too
    s.SetFiltered(true);
    EXPECT_EQ(s.RecordCount(), 1);
    s.Close();
    // Fields can only be added while closed, and a name already in use is refused.
    EXPECT_THROW(s.AddField("GesName", ftString, fkCalculated, 10), EDatabaseError);
    s.SetFiltered(false);
    s.Open();
    // The test expects ten fields after reopening with filtering turned off.
    EXPECT_EQ(s.FieldCount(), 10);
}

TEST_F(DataSetTest, BookmarksRefreshAndOrder)
{
    TADOTable t(&conn);
    t.SetTableName("Params");
    // Descending PTyp, then ascending Sort: 100 gives 6 (Sort 1) and 5 (Sort 3), 7 gives 7 and 8,
    // then 4, 3, and PTyp 1 gives 1 and 2.
    t.SetIndexFieldNames("PTyp DESC;Sort");
    t.Open();
    EXPECT_EQ(Column(t, "PID").join(','), "6,5,7,8,4,3,1,2");
    t.Locate("PID", 7);
    // The bookmark is still valid after moving away, and GotoBookmark returns to PID 7.
    const TBookmark mark = t.GetBookmark();
    t.First();
    EXPECT_TRUE(t.BookmarkValid(mark));
    t.GotoBookmark(mark);
    EXPECT_EQ(t.FieldByName("PID")->AsInteger(), 7);

    sqlite(
        "INSERT INTO Params (PID, PTyp, Sort) VALUES (20, 100, 0); UPDATE Params SET Bezeichnung='Ethik' WHERE PID=7");
    // Refresh rereads the rows and stays on the same row by its data: PID 7 now shows the outside
    // change, and the inserted PID 20 raises the count to 9.
    t.Refresh();
    EXPECT_EQ(t.FieldByName("PID")->AsInteger(), 7);  // still on the same row
    EXPECT_EQ(t.FieldByName("Bezeichnung")->AsString(), "Ethik");
    EXPECT_EQ(t.RecordCount(), 9);
    // Bookmarks taken before a Refresh become invalid, and going to one throws.
    EXPECT_FALSE(t.BookmarkValid(mark));
    EXPECT_THROW(t.GotoBookmark(mark), EDatabaseError);

    sqlite("CREATE INDEX iSort ON Params (Sort DESC, PID)");
    t.SetIndexFieldNames("");
    t.SetIndexName("iSort");
    // iSort orders Sort descending, then PID: Sort 3 gives 5, Sort 2 gives 2 and 8, Sort 1 gives
    // 1, 3, 4, 6 and 7, and Sort 0 gives 20.
    EXPECT_EQ(Column(t, "PID").join(','), "5,2,8,1,3,4,6,7,20");
    // A field list given as an index name is accepted as an order. The largest DT1 values are
    // 40170 (PID 3) and 40111 (PID 4).
    t.SetIndexName("DT1 DESC");
    EXPECT_EQ(Column(t, "PID").mid(0, 2).join(','), "3,4");
}

TEST_F(DataSetTest, TablesWithoutKeyChangeOnlyTheRowAtHand)
{
    // Gruppen now holds two identical (4,1) rows, so the row to change cannot be told apart by its
    // values alone.
    sqlite("INSERT INTO Gruppen VALUES (4, 1)");  // a duplicate membership
    TADOTable g(&conn);
    g.SetTableName("Gruppen");
    g.Open();
    ASSERT_TRUE(g.Locate("SID;KID", QVariantList{4, 1}));
    g.Edit();
    g.FieldByName("KID")->SetAsInteger(3);
    g.Post();
    // Only one of the two duplicates was changed to KID 3, and the other stays (4,1).
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE SID=4 AND KID=1").toInt(), 1);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE SID=4 AND KID=3").toInt(), 1);
    ASSERT_TRUE(g.Locate("SID;KID", QVariantList{4, 1}));
    g.Delete();
    // Deleting the remaining (4,1) removes that one row and returns the table to 5 rows.
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen").toInt(), 5);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE SID=4 AND KID=1").toInt(), 0);

    sqlite("DELETE FROM Gruppen WHERE SID=1");
    g.First();
    g.Edit();
    g.FieldByName("KID")->SetAsInteger(9);
    // The test expects the first row to be among those removed behind the dataset, so Post finds
    // nothing to update and throws ERowChanged.
    EXPECT_THROW(g.Post(), ERowChanged);  // the row is gone from the file
    EXPECT_EQ(g.State(), dsBrowse);       // and from the rows, read again
    // The rows were reread, so the SID 1 rows are gone from the dataset too, and no KID 9 was
    // written.
    EXPECT_FALSE(g.Locate("SID", 1));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Gruppen WHERE KID=9").toInt(), 0);
}

TEST_F(DataSetTest, ARecordViewReadsAnotherRowWithoutMoving)
{
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT SID, Famname FROM Schueler ORDER BY SID");
    q.Open();
    QStringList names;
    for (int r = 1; r <= q.RecordCount(); ++r) {
        // While the view lives, the fields read row r; destroying it puts the cursor back on row
        // 1.
        TRecordView view(&q, r);
        names << q.FieldByName("Famname")->DisplayText();
    }
    EXPECT_EQ(names, QStringList({"Huber", "Maier", "Adler", "Zach"}));
    EXPECT_EQ(q.RecNo(), 1);
    EXPECT_EQ(q.FieldByName("Famname")->AsString(), "Huber");
    // A row past the 4 rows is refused with EDatabaseError.
    EXPECT_THROW(TRecordView(&q, 5), EDatabaseError);
}

TEST_F(DataSetTest, ARecordViewReadsTheOtherRowsWhileOneIsEditedOrInserted)
{
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT SID, Famname FROM Schueler ORDER BY SID");
    q.Open();
    const auto viewed = [&q] {
        QStringList names;
        for (int r = 1; r <= q.RecordCount(); ++r) {
            TRecordView view(&q, r);
            names << q.FieldByName("Famname")->AsString();
        }
        return names;
    };
    q.Next();
    q.Edit();
    q.FieldByName("Famname")->SetAsString("Mayer");
    // The view of the row being edited shows the unsaved value, and the edit buffer survives the
    // views.
    EXPECT_EQ(viewed(), QStringList({"Huber", "Mayer", "Adler", "Zach"}));
    EXPECT_EQ(q.FieldByName("Famname")->AsString(), "Mayer");
    q.Cancel();

    q.Insert();
    q.FieldByName("Famname")->SetAsString("Neu");
    // During an insert the views show the 4 stored rows; RecordCount does not include the new row,
    // and the buffer still holds "Neu" afterwards.
    EXPECT_EQ(viewed(), QStringList({"Huber", "Maier", "Adler", "Zach"}));
    EXPECT_EQ(q.FieldByName("Famname")->AsString(), "Neu");
    // Row 0 and row 5 lie outside the stored rows while inserting, and both are refused.
    EXPECT_THROW(TRecordView(&q, 0), EDatabaseError);
    EXPECT_THROW(TRecordView(&q, 5), EDatabaseError);
    q.Cancel();
}

TEST_F(DataSetTest, BofAndEofAfterCancelPostDeleteAndRefresh)
{
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    t.SetIndexFieldNames("KID");
    t.Open();
    // Shows Bof as B and Eof as E, with "-" where a flag is off.
    const auto ends = [&t] { return QString("%1%2").arg(t.Bof() ? "B" : "-", t.Eof() ? "E" : "-"); };
    EXPECT_EQ(ends(), "B-");
    t.Last();
    t.Edit();
    t.Cancel();
    // Cancel keeps the Eof that Last set.
    EXPECT_EQ(ends(), "-E");
    t.MoveBy(-1);
    t.Edit();
    t.FieldByName("Lang")->SetAsString("Zweite b");
    t.Post();
    // Posting an edit on a middle row leaves neither end set.
    EXPECT_EQ(ends(), "--");
    t.Next();  // onto the last row: Eof waits for a move past it
    EXPECT_EQ(ends(), "--");
    t.Edit();
    t.FieldByName("Lang")->SetAsString("Religion");
    t.Post();
    // A post on the last row sets Eof.
    EXPECT_EQ(ends(), "-E");
    t.First();
    t.Append();
    t.Cancel();
    // A cancelled Append goes back to the row that was current, here the first, with Bof set
    // again.
    EXPECT_EQ(ends(), "B-");
    t.Insert();
    t.FieldByName("Kurz")->SetAsString("0X");
    t.Post();
    // The row inserted at the first position stays at RecNo 1 after its post, keeping Bof.
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(ends(), "B-");
    t.Append();
    t.FieldByName("Kurz")->SetAsString("4D");
    t.Post();
    EXPECT_EQ(ends(), "-E");

    // Deleting while walking forward sees every row; the one after a deleted
    // row is looked at before Eof says the end is reached.
    QStringList seen;
    // Delete moves onto the next row, so the loop does not call Next after a delete. The rows are
    // 0X, 1A, 2B, Rel, 4D: deleting 0X lands on 1A, and deleting Rel lands on 4D, which is still
    // seen.
    for (t.First(); !t.Eof();) {
        seen << t.FieldByName("Kurz")->AsString();
        if (t.FieldByName("Kurz")->AsString() == "Rel" || t.FieldByName("Kurz")->AsString() == "0X")
            t.Delete();
        else
            t.Next();
    }
    EXPECT_EQ(seen, QStringList({"0X", "1A", "2B", "Rel", "4D"}));
    EXPECT_EQ(Column(t, "Kurz"), QStringList({"1A", "2B", "4D"}));
    t.First();
    t.Delete();
    // Deleting the first row leaves the cursor on the new first row, 2B.
    EXPECT_EQ(ends(), "B-");
    t.Last();
    t.Delete();
    // Deleting the last row leaves 2B as the only row, which makes both Bof and Eof true.
    EXPECT_EQ(ends(), "BE");
    EXPECT_EQ(t.FieldByName("Kurz")->AsString(), "2B");

    t.First();
    t.Next();  // the only row: Eof as well as Bof
    t.Refresh();
    // Refresh keeps both flags when the one row is still the only row.
    EXPECT_EQ(ends(), "BE");
    sqlite("INSERT INTO Klassen (KID, Kurz) VALUES (9, '9Z')");
    t.Refresh();
    // With the outside row 9Z added, the current row is no longer the last, so Refresh clears Eof.
    EXPECT_EQ(ends(), "B-");
    t.Delete();
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    // Two deletes empty the table, and both ends are set.
    EXPECT_EQ(ends(), "BE");
    t.Append();
    t.Cancel();
    // Cancelling an Append on an empty set leaves it empty, with both ends set.
    EXPECT_EQ(ends(), "BE");
}

// Calculated fields are computed for the rows a program reads, when it reads
// them: opening computes the current row only, and a row read through a
// view, a locate or a filter on a calculated field is computed then.
TEST_F(DataSetTest, CalculatedFieldsAreComputedWhenARowIsRead)
{
    // Adds SID 10 to 209, which is 200 rows, to the 4 fixture rows, giving 204 in all.
    sqlite(
        "WITH RECURSIVE n(i) AS (SELECT 10 UNION ALL SELECT i + 1 FROM n WHERE i < 209) "
        "INSERT INTO Schueler (SID, Famname, KID) SELECT i, 'Name' || i, 1 FROM n");
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT SID, Famname FROM Schueler ORDER BY SID");
    q.AddField("Doppelt", ftInteger, fkCalculated);
    std::vector<int> computed;
    q.OnCalcFields = [&](TDataSet* ds) {
        computed.push_back(ds->FieldByName("SID")->AsInteger());
        ds->FieldByName("Doppelt")->SetAsInteger(2 * ds->FieldByName("SID")->AsInteger());
    };
    q.Open();
    EXPECT_EQ(computed, std::vector<int>({1}));
    EXPECT_EQ(q.FieldByName("Doppelt")->AsInteger(), 2);
    // Reading Doppelt again on the same row reuses the value that Open computed.
    EXPECT_EQ(computed.size(), 1u) << "a row is computed once until the cursor comes back";
    {
        TRecordView view(&q, 50);
        EXPECT_EQ(q.FieldByName("Doppelt")->AsInteger(), 2 * q.FieldByName("SID")->AsInteger());
    }
    EXPECT_EQ(computed.size(), 2u);
    // Locate on a calculated field computes rows as it searches; Doppelt 300 is SID 150.
    ASSERT_TRUE(q.Locate("Doppelt", 300));
    EXPECT_EQ(q.FieldByName("SID")->AsInteger(), 150);
    // Doppelt 8 is SID 4, so Lookup finds Zach.
    EXPECT_EQ(q.Lookup("Doppelt", 8, "Famname").toString(), "Zach");
    q.SetFilter("Doppelt > 400");
    q.SetFiltered(true);
    // Doppelt > 400 means SID > 200, which leaves SID 201 to 209: 9 rows, with the cursor on SID
    // 201 and Doppelt 402.
    EXPECT_EQ(q.RecordCount(), 9);
    EXPECT_EQ(q.FieldByName("Doppelt")->AsInteger(), 402);
    q.SetFiltered(false);
    computed.clear();
    // The walk reaches all 204 rows, and each calculated value must match its own row.
    for (q.First(); !q.Eof(); q.Next())
        EXPECT_EQ(q.FieldByName("Doppelt")->AsInteger(), 2 * q.FieldByName("SID")->AsInteger());
    // Each row as the cursor comes to it; the first was computed when the
    // filter went off and the cursor stood on it.
    EXPECT_EQ(computed.size(), 203u);
}
