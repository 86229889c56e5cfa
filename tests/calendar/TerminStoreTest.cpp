/*
 * Tests how the data module saves, loads, deletes and purges appointments in the SQLite database,
 * covering single boxes, weekly series with their exception blob, holiday marks, lesson documents
 * and the indexes behind the day query. The fixture builds boxes through cal::Box, saves them
 * expecting srOK, and reads a day back through LoadTermine as the list of box texts. setBlob and
 * blob write and read the exception columns directly, bypassing SaveTermin. PlanRecorder hooks
 * SQLite's statement trace so a test can check the query plan the day query uses. Several tests
 * stop and start the program to show that stored data and indexes come back.
 */
#include "calendar/CalendarTest.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uFrmDelTermin.h"
#include "calendar/uTagDaten.h"
#include "core/uDmMain.h"
#include "platform/StdCtrls.h"

#include <QFile>
#include <QLabel>
#include <sqlite3.h>

namespace {

using cal::D;
using cal::H;

class TerminStoreTest : public CalendarProgramTest {
protected:
    static std::unique_ptr<TTermin> single(TDateTime beginn, TDateTime ende, const QString& text)
    {
        auto t = cal::Box(beginn, ende, text);
        // Assigning, not or-ing, leaves tfDescription as the only flag.
        t->Flags = tfDescription;
        return t;
    }
    static std::unique_ptr<TTermin> weekly(TDateTime beginn, int on, TDateTime end, const QString& text)
    {
        // A one-hour box from beginn. RepeatOn is a mask of weekday bits, and an end of 0 is used
        // below for a series without end.
        auto t = single(beginn, beginn + H(1), text);
        t->Flags |= tfSerie;
        t->RepeatType = rtWeekly;
        t->RepeatOn = on;
        t->RepeatEndDate = end;
        return t;
    }
    int save(TTermin& t)
    {
        // EXPECT rather than ASSERT, so the test goes on; the TID returned is the one the save
        // assigned.
        const int r = dmQuilmar->SaveTermin(t);
        EXPECT_EQ(r, srOK);
        return t.TID;
    }
    // The texts of a day's boxes, in their order.
    QStringList day(TDateTime date, int* feiertag = nullptr)
    {
        // feiertag, when given, receives the day's holiday mark.
        TTagDaten tag;
        tag.Day = date;
        dmQuilmar->LoadTermine(tag);
        if (feiertag)
            *feiertag = tag.Feiertag;
        QStringList out;
        for (const auto& t : tag.Termine)
            out << t->Text();
        return out;
    }
    void setBlob(int TID, const QByteArray& blob, int count)
    {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("UPDATE Termine SET Exception=:E, NumOfExceptions=:N WHERE TID=:TID");
        // Binds the raw bytes and the count as given, so a test can plant blobs that SaveTermin
        // would not write.
        q.Parameters.ParamByName("E")->Value = blob;
        q.Parameters.ParamByName("N")->Value = count;
        q.Parameters.ParamByName("TID")->Value = TID;
        q.ExecSQL();
    }
    QByteArray blob(int TID)
    {
        return Value(QString("SELECT Exception FROM Termine WHERE TID=%1").arg(TID)).toByteArray();
    }
};

// Bits for Monday and Thursday; 0x7F below sets seven bits.
constexpr int Mon = 2, Thu = 16;

}  // namespace

TEST_F(TerminStoreTest, TheDaysShowSinglesSeriesAndHolidaysAndSurviveARestart)
{
    // Monday 2 November 2009 10:00 to Wednesday 09:00.
    auto a = single(D(2009, 11, 2) + H(10), D(2009, 11, 4) + H(9), "Schikurs");
    save(*a);
    EXPECT_GT(a->TID, 0);
    auto b = weekly(D(2009, 11, 5) + H(8), Mon | Thu, D(2009, 12, 31), "4b Mathematik");
    // The zero frequency is saved and then read back as 1.
    b->RepeatFreq = 0;  // as an exchanged item may bring it
    b->KID = 0;
    save(*b);
    auto allDay = single(D(2009, 11, 3), D(2009, 11, 3), "Wandertag");
    save(*allDay);
    save(*single(D(2009, 11, 6) + H(20), D(2009, 11, 7), "Nachtwanderung"));
    auto archived = single(D(2009, 11, 3) + H(14), D(2009, 11, 3) + H(15), "Archiviert");
    archived->Archived = true;
    save(*archived);
    // The date literals are month first: 11/09/2009 is 9 November, and 12/24/2009 can only be read
    // that way.
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (3, 'Feiertag', #11/09/2009#, "
        "#11/09/2009#)");
    dmMain->ADOConn.Execute(
        "INSERT INTO Params (PTyp, Bezeichnung, DT1, DT2) VALUES (2, 'Ferien', #12/24/2009#, "
        "#01/06/2010#)");
    // Stored as at least every week.
    EXPECT_EQ(Count(QString("SELECT RepeatFreq FROM Termine WHERE TID=%1").arg(b->TID)), 1);
    // The end date is kept as 0.9999 past midnight, so the whole last day belongs to the series.
    EXPECT_EQ(Value(QString("SELECT RepeatEndDate FROM Termine WHERE TID=%1").arg(b->TID)).toDouble(),
              D(2009, 12, 31) + 0.9999);

    auto check = [&] {
        int mark = -1;
        EXPECT_EQ(day(D(2009, 11, 1)), QStringList{});
        EXPECT_EQ(day(D(2009, 11, 2)), QStringList{"Schikurs"});
        EXPECT_EQ(day(D(2009, 11, 4)), QStringList{"Schikurs"});
        EXPECT_EQ(day(D(2009, 11, 5)), QStringList{"4b Mathematik"});
        // 9 November is a Monday within the series and also the holiday.
        EXPECT_EQ(day(D(2009, 11, 9), &mark), QStringList{"4b Mathematik"});
        EXPECT_EQ(mark, ftFeiertag);
        // 31 December, a Thursday, is the series' last day and falls in the holiday period.
        EXPECT_EQ(day(D(2009, 12, 31), &mark), QStringList{"4b Mathematik"});
        EXPECT_EQ(mark, ftFerien);
        // 4 January 2010 is a Monday after the series' end.
        EXPECT_EQ(day(D(2010, 1, 4)), QStringList{});
        // Both times at midnight of one day: a task without times, shown on that day only.
        EXPECT_EQ(day(D(2009, 11, 3)), (QStringList{"Schikurs", "Wandertag"}));
        dmQuilmar->ShowArchived = true;
        // Archived boxes show only while ShowArchived is set.
        EXPECT_EQ(day(D(2009, 11, 3)), (QStringList{"Schikurs", "Wandertag", "Archiviert"}));
        dmQuilmar->ShowArchived = false;
        // One that ends at midnight does not reach into the next day.
        EXPECT_EQ(day(D(2009, 11, 6)), QStringList{"Nachtwanderung"});
        EXPECT_EQ(day(D(2009, 11, 7)), QStringList{});
        TTermin t;
        t.TID = allDay->TID;
        t.Beginn = D(2009, 11, 3);
        // Loads one box by TID for the given day.
        dmQuilmar->LoadTermin(t);
        EXPECT_TRUE(t.NoTime);
        EXPECT_EQ(t.Text(), "Wandertag");
    };
    // The same checks run before and after a restart.
    check();
    StopProgram();
    StartProgram();
    check();
}

namespace {

// The plans of the statements a piece of work runs, each as EXPLAIN QUERY
// PLAN tells it for the statement with its values.
class PlanRecorder {
public:
    explicit PlanRecorder(sqlite3* db) : db_(db)
    {
        // SQLITE_TRACE_STMT calls trace as each statement starts, with this recorder as context.
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &PlanRecorder::trace, this);
    }
    // A mask of 0 removes the callback, so the trace stops when the recorder goes.
    ~PlanRecorder() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
    // Copying is deleted because the trace holds this object's address and the destructor
    // unregisters it.
    PlanRecorder(const PlanRecorder&) = delete;
    PlanRecorder& operator=(const PlanRecorder&) = delete;

    // The plan of each statement whose text contains part, a line a step.
    QStringList Plans(const QString& part) const
    {
        // EXPLAIN is traced too while the recorder lives.
        const QStringList statements = statements_;
        QStringList plans;
        for (const QString& sql : statements) {
            if (!sql.contains(part))
                continue;
            sqlite3_stmt* st = nullptr;
            // Prefixing EXPLAIN QUERY PLAN to the expanded text plans the statement with its
            // actual values.
            EXPECT_EQ(sqlite3_prepare_v2(db_, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr),
                      SQLITE_OK);
            QStringList steps;
            while (st && sqlite3_step(st) == SQLITE_ROW)
                steps << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
            sqlite3_finalize(st);
            plans << steps.join("\n");
        }
        return plans;
    }

private:
    static int trace(unsigned, void* self, void* stmt, void*)
    {
        // sqlite3_expanded_sql gives the text with bound values filled in; it returns null when it
        // cannot, and its memory must be freed with sqlite3_free.
        if (char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt))) {
            static_cast<PlanRecorder*>(self)->statements_ << QString::fromUtf8(sql);
            sqlite3_free(sql);
        }
        return 0;
    }
    sqlite3* db_;
    QStringList statements_;
};

}  // namespace

// Statistics of many appointments of one length must not turn the search
// for the few long ones into a walk over every appointment.
TEST_F(TerminStoreTest, ADaysLongAppointmentsAreFoundByTheirLengthAlsoWithStatistics)
{
    sqlite3* db = dmMain->ADOConn.Handle();
    // 3,000 lessons of 45 minutes over 300 days, and one school trip of three days.
    ASSERT_EQ(sqlite3_exec(db,
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i+1 FROM n WHERE i<2999) "
                           "INSERT INTO Termine (Beginn, Ende, Description, Flags, RepeatType, RepeatEndDate, "
                           "Deleted, Archived) SELECT 40000 + i % 300 + 0.3, 40000 + i % 300 + 0.3 + 45.0/1440, "
                           "'Stunde', 0, 0, 0, 0, 0 FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // The trip runs from day 40150 to day 40153, so day 40152 is one of its middle days.
    save(*single(40150 + H(8), 40153 + H(12), "Skikurs"));
    // ANALYZE writes the statistics that would favour a scan over the many lessons of one length.
    ASSERT_EQ(sqlite3_exec(db, "ANALYZE", nullptr, nullptr, nullptr), SQLITE_OK);

    QStringList texts;
    QStringList plans;
    {
        PlanRecorder recorder(db);
        // Only statements run while the recorder lives are recorded; the day query is picked out
        // by "UNION ALL".
        texts = day(40152);
        plans = recorder.Plans("UNION ALL");
    }
    EXPECT_EQ(texts.filter("Skikurs").size(), 1);
    // Ten lessons on day 40152 plus the trip.
    EXPECT_EQ(texts.size(), 11);
    ASSERT_EQ(plans.size(), 1);
    EXPECT_TRUE(plans[0].contains("USING INDEX iTermineTypDauer (RepeatType=? AND <expr>>?)"))
        << plans[0].toStdString();
}

TEST_F(TerminStoreTest, ASeriesWithoutEndKeepsAppearingAfterItIsSavedAgain)
{
    auto t = weekly(D(2009, 11, 2) + H(8), Mon, 0, "Konferenz");
    save(*t);
    TTagDaten tag;
    // 7 June 2010 is a Monday, 31 weeks after the start.
    tag.Day = D(2010, 6, 7);
    dmQuilmar->LoadTermine(tag);
    ASSERT_EQ(tag.Count(), 1);
    TTermin& loaded = *tag.At(0);
    EXPECT_EQ(loaded.TID, t->TID);
    loaded.Lines = QStringList{"Konferenz", "Raum 12"};
    // Saving a box loaded for one day updates the series row rather than adding one.
    EXPECT_EQ(dmQuilmar->SaveTermin(loaded), srOK);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 1);
    // 6 June 2011 is a Monday; the lines are joined with CRLF.
    EXPECT_EQ(day(D(2011, 6, 6)), QStringList{"Konferenz\r\nRaum 12"});
    EXPECT_EQ(Value("SELECT RepeatEndDate FROM Termine").toDouble(), 0.0);
    // The save marks the row as changed.
    EXPECT_TRUE(Value("SELECT Dirty FROM Termine").toBool());
    EXPECT_EQ(Value("SELECT Modified FROM Termine").toDouble(), D(2009, 11, 1) + H(12));
}

TEST_F(TerminStoreTest, ABoxWhoseRowIsGoneWritesNothing)
{
    auto a = single(D(2009, 11, 2) + H(10), D(2009, 11, 2) + H(11), "A");
    save(*a);
    auto ghost = single(D(2009, 11, 3) + H(10), D(2009, 11, 3) + H(11), "Geist");
    ghost->TID = a->TID + 100;
    // A TID with no row gives srWriteFailed and inserts nothing.
    EXPECT_EQ(dmQuilmar->SaveTermin(*ghost), srWriteFailed);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 1);
    EXPECT_EQ(Value("SELECT Description FROM Termine").toString(), "A");
}

TEST_F(TerminStoreTest, TheBlobsLengthWinsOverTheCount)
{
    auto t = weekly(D(2009, 11, 2) + H(8), Mon, 0, "Serie");
    save(*t);
    const int mon = Trunc(D(2009, 11, 2));
    QByteArray b;
    // Each excluded day is a two-byte day number, low byte first: 9, 16 and 23 November.
    for (int d : {mon + 7, mon + 14, mon + 21}) {
        b.append(char(d & 0xFF));
        b.append(char(d >> 8));
    }
    // The count says 1, but all three days in the six bytes are excluded; 30 November, not in the
    // blob, still shows.
    setBlob(t->TID, b, 1);
    EXPECT_EQ(day(D(2009, 11, 23)), QStringList{});
    EXPECT_EQ(day(D(2009, 11, 16)), QStringList{});
    EXPECT_EQ(day(D(2009, 11, 30)), QStringList{"Serie"});
}

TEST_F(TerminStoreTest, DeletingOneOccurrenceOrTheWholeSeries)
{
    auto t = weekly(D(2009, 11, 2) + H(8), Mon, 0, "Chorprobe");
    save(*t);
    const TDateTime second = D(2009, 11, 9);

    dialogs->OnForm("FrmDelTermin", [](TForm& f) {
        auto& d = dynamic_cast<TFrmDelTermin&>(f);
        EXPECT_EQ(f.Caption(), "Termine löschen");
        EXPECT_EQ(d.lbInfo->text(), "Chorprobe");
        EXPECT_EQ(d.btnSelected->text(), "Termin vom 09.11.2009 löschen");
        d.btnCancel->click();
    });
    // Cancel returns drCancelled and leaves the occurrence.
    EXPECT_EQ(dmQuilmar->DeleteTermin(*t, second), drCancelled);
    EXPECT_EQ(day(second), QStringList{"Chorprobe"});

    // Deleting only the selected occurrence adds one exception; the rest of the series stays.
    dialogs->OnForm("FrmDelTermin", [](TForm& f) { dynamic_cast<TFrmDelTermin&>(f).btnSelected->click(); });
    EXPECT_EQ(dmQuilmar->DeleteTermin(*t, second), drOK);
    EXPECT_EQ(Count("SELECT NumOfExceptions FROM Termine"), 1);
    StopProgram();
    StartProgram();
    EXPECT_EQ(day(second), QStringList{});
    EXPECT_EQ(day(D(2009, 11, 16)), QStringList{"Chorprobe"});

    TTagDaten tag;
    tag.Day = D(2009, 11, 16);
    dmQuilmar->LoadTermine(tag);
    dialogs->OnForm("FrmDelTermin", [](TForm& f) { dynamic_cast<TFrmDelTermin&>(f).bntAll->click(); });
    // Deleting the whole series keeps its row, flagged as deleted.
    EXPECT_EQ(dmQuilmar->DeleteTermin(*tag.At(0), tag.Day), drOK);
    EXPECT_EQ(day(D(2009, 11, 16)), QStringList{});
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Deleted=TRUE"), 1);

    // A single appointment is confirmed and kept in the table as deleted.
    auto s = single(D(2009, 11, 3) + H(9), D(2009, 11, 3) + H(10), "Elternabend");
    save(*s);
    // Cancelling the confirmation still returns drOK but keeps the appointment.
    dialogs->Answer("Termin löschen: ", mrCancel);
    EXPECT_EQ(dmQuilmar->DeleteTermin(*s, D(2009, 11, 3)), drOK);
    EXPECT_EQ(day(D(2009, 11, 3)), QStringList{"Elternabend"});
    dialogs->Answer("Termin löschen: ", mrOk);
    EXPECT_EQ(dmQuilmar->DeleteTermin(*s, D(2009, 11, 3)), drOK);
    EXPECT_EQ(day(D(2009, 11, 3)), QStringList{});
    // Deleted rows stay in the table: the series and the single appointment.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 2);
}

TEST_F(TerminStoreTest, AnOccurrenceThatCannotBeExcludedIsRefusedAndNothingIsLost)
{
    auto t = weekly(D(2079, 5, 1) + H(8), 0x7F, 0, "Zukunft");
    save(*t);
    dialogs->OnForm("FrmDelTermin", [](TForm& f) { dynamic_cast<TFrmDelTermin&>(f).btnSelected->click(); });
    dialogs->Answer("Ein Termin nach dem 04.06.2079 kann nicht als Ausnahme", mrOk);
    // Excluding 10 June 2079, past the date the message names, fails with drFailed and leaves the
    // blob empty.
    EXPECT_EQ(dmQuilmar->DeleteTermin(*t, D(2079, 6, 10)), drFailed);
    EXPECT_TRUE(blob(t->TID).isEmpty());
    EXPECT_EQ(day(D(2079, 6, 10)), QStringList{"Zukunft"});

    // A blob of odd length: the message, and the bytes stay as they were.
    const QByteArray damaged("\x40\x9C\x07", 3);
    setBlob(t->TID, damaged, 1);
    TTagDaten tag;
    tag.Day = D(2079, 5, 2);
    dmQuilmar->LoadTermine(tag);
    ASSERT_EQ(tag.Count(), 1);
    dialogs->OnForm("FrmDelTermin", [](TForm& f) { dynamic_cast<TFrmDelTermin&>(f).btnSelected->click(); });
    dialogs->Answer("Die Liste der Ausnahmen dieses Serientermins ist beschädigt", mrOk);
    EXPECT_EQ(dmQuilmar->DeleteTermin(*tag.At(0), tag.Day), drFailed);
    EXPECT_EQ(blob(t->TID), damaged);
    // Saving the box for another change keeps them too.
    tag.At(0)->Lines = QStringList{"Zukunft", "neu"};
    EXPECT_EQ(dmQuilmar->SaveTermin(*tag.At(0)), srOK);
    EXPECT_EQ(blob(t->TID), damaged);
}

TEST_F(TerminStoreTest, LessonPlanningTextsOfEveryDocumentKind)
{
    const QString utf8 = Path("stunde.txt"), cp1252 = Path("alt.txt"), rtf = Path("blatt.rtf");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(utf8,
          "Einstieg: Br\xC3\xBC"
          "che\nArbeitsphase");
    write(cp1252,
          "Gr\xF6\xDF"
          "en \x84messen\x93\r\n");
    write(rtf, "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Tafelbild \\'fcben\\par}");
    // Document kinds by DTID: 1 keeps its text in Inhalt; 2 is a text file; 3 is an RTF file; 4 is
    // a link; 9 is a kind with no text; the last entry points at a file that does not exist.
    const QStringList docs{"(1, 'Inhalt im Text', '')",           "(2, '', '" + utf8 + "')",   "(3, '', '" + rtf + "')",
                           "(4, '', 'https://example.org/x')",    "(2, '', '" + cp1252 + "')", "(9, 'nie', 'nie')",
                           "(2, '', '" + Path("fehlt.txt") + "')"};
    for (int i = 0; i < docs.size(); ++i) {
        dmMain->ADOConn.Execute("INSERT INTO Dokumente (DTID, Inhalt, Quellen) VALUES " + docs[i]);
        // MAX(DocID) is the document just inserted; R counts down from 7, so the last document
        // inserted gets R 1.
        dmMain->ADOConn.Execute(QString("INSERT INTO UPL (DocID, TID, R) VALUES (%1, 7, %2)")
                                    .arg(Count("SELECT MAX(DocID) FROM Dokumente"))
                                    .arg(docs.size() - i));  // stored in reverse order of R
    }
    // The texts come in ascending R, joined by CRLF: the missing file and kind 9 give empty texts,
    // hence the two leading CRLFs. The UTF-8, Windows-1252 and RTF contents are decoded, and the
    // UTF-8 file's LF becomes CRLF.
    EXPECT_EQ(dmQuilmar->GetUPLText(7),
              "\r\n\r\nGrößen „messen“\r\n\r\nhttps://example.org/x\r\nTafelbild üben\r\n"
              "Einstieg: Brüche\r\nArbeitsphase\r\n\r\nInhalt im Text");

    // A lesson with documents shows their text as its notes.
    auto lesson = weekly(D(2009, 11, 2) + H(8), Mon, 0, "4b M");
    lesson->Stpl = true;
    lesson->Notes = "eigene Notiz";
    save(*lesson);
    // Moves all document links to the saved lesson.
    dmMain->ADOConn.Execute(QString("UPDATE UPL SET TID=%1").arg(lesson->TID));
    TTagDaten tag;
    tag.Day = D(2009, 11, 2);
    dmQuilmar->LoadTermine(tag);
    ASSERT_EQ(tag.Count(), 1);
    EXPECT_TRUE(tag.At(0)->HasDocuments);
    // With documents, the notes show their text instead of the lesson's own note.
    EXPECT_TRUE(tag.At(0)->Notes.contains("Tafelbild üben"));
    dmMain->ADOConn.Execute("DELETE FROM UPL");
    dmQuilmar->LoadTermine(tag);
    EXPECT_FALSE(tag.At(0)->HasDocuments);
    // Once the links are gone, the next load brings back the box's own note.
    EXPECT_EQ(tag.At(0)->Notes, "eigene Notiz");
}

TEST_F(TerminStoreTest, PurgingDeletesTheAppointmentsSplitFromADeletedSeries)
{
    dmMain->ADOConn.Execute("INSERT INTO Termine (TID, Deleted, RepeatType) VALUES (5, TRUE, 2)");
    dmMain->ADOConn.Execute("INSERT INTO Termine (TID, Deleted, RepeatType) VALUES (6, FALSE, 2)");
    dmMain->ADOConn.Execute("INSERT INTO Termine (StplID, Deleted) VALUES (5, FALSE)");
    dmMain->ADOConn.Execute("INSERT INTO Termine (StplID, Deleted) VALUES (6, FALSE)");
    // Only rows split from series 5, which is deleted, get flagged; rows from the live series 6
    // stay.
    dmQuilmar->PurgeDetailTermine();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Deleted=TRUE AND StplID=5"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine WHERE Deleted=TRUE AND StplID=6"), 0);
}

TEST_F(TerminStoreTest, TheDaysIndexesAreThereAndComeBackAtTheNextStart)
{
    auto indexes = [] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(dmMain->ADOConn.Handle(),
                           "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND name IN "
                           "('iTermineTypBeginn', 'iTermineTypDauer')",
                           -1, &st, nullptr);
        sqlite3_step(st);
        const int n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    EXPECT_EQ(indexes(), 2);
    StopProgram();
    // The index is dropped in the file while the program is stopped, and the next start creates it
    // again.
    ExecOnFile({"DROP INDEX iTermineTypDauer"});
    StartProgram();
    EXPECT_EQ(indexes(), 2);
    // A long appointment is still found on its middle day.
    auto long_ = single(D(2009, 11, 2) + H(10), D(2009, 11, 6) + H(9), "Projektwoche");
    save(*long_);
    // 4 November lies strictly inside the appointment, which needs the search by length.
    EXPECT_EQ(day(D(2009, 11, 4)), QStringList{"Projektwoche"});
}

TEST_F(TerminStoreTest, TheDocumentsOfAnAssignmentFollowItWithTheirExtension)
{
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (40, 3, 'UPlanung/Blatt 1.RTF')");
    dmMain->ADOConn.Execute("INSERT INTO Dokumente (DocID, DTID, Quellen) VALUES (41, 4, 'https://example.org')");
    dmMain->ADOConn.Execute("INSERT INTO UPL (DocID, TID, R) VALUES (41, 9, 2)");
    dmMain->ADOConn.Execute("INSERT INTO UPL (DocID, TID, R) VALUES (40, 9, 1)");
    // ADODocs follows the current row of ADQUPL.
    dmQuilmar->ADQUPL.Parameters.ParamByName("TID")->Value = 9;
    dmQuilmar->ADQUPL.Open();
    dmQuilmar->ADODocs.Open();
    // The first row is DocID 40, with R 1, though it was inserted second; Ext keeps the
    // extension's case.
    EXPECT_EQ(dmQuilmar->ADODocs.FieldByName("Ext")->AsString(), ".RTF");
    dmQuilmar->ADQUPL.Next();
    EXPECT_EQ(dmQuilmar->ADODocs.FieldByName("DocID")->AsInteger(), 41);
    dmQuilmar->ADODocs.Close();
    dmQuilmar->ADQUPL.Close();
}
