/*
 * Breaks program operations off at the level of single file events and checks that, after the next
 * start, each database file is either as before or as after the operation. RunCrashSweep prepares
 * a template folder and first runs the operation undisturbed in a child process, in which FaultVfs
 * counts the file events. For chosen events it then copies the template afresh and reruns the
 * operation twice: once killed before the event and once with file operations failing from that
 * event on. After each run another child performs the next start, and the files' schema and rows
 * are compared. CrashScenarios lists the operations with their preparation, files and optional
 * follow-up and checks; the helpers above it build the folders they start from.
 */
#include "support/CrashSweep.h"

#include "Quilmar4.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uTermin.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uObjects.h"
#include "planning/uDmUPL.h"
#include "planning/uUPL.h"
#include "platform/Dialogs.h"
#include "support/ChildProcess.h"
#include "support/FaultVfs.h"
#include "support/ProgramFixture.h"
#include "sync/uDmSync.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <csignal>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every box answered as a teacher who agrees; no file dialogs.
class AnswerAll : public TDialogService {
public:
    int MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons buttons) override
    {
        // Yes wherever the box offers it, otherwise Ok, so every confirmation goes ahead.
        return buttons.Contains(mbYes) ? mrYes : mrOk;
    }
    // Modal forms are cancelled, and the file, colour and font dialogs report that nothing was
    // chosen.
    int ShowModal(TForm&) override { return mrCancel; }
    bool OpenFile(TFileDialogRequest&) override { return false; }
    bool SaveFile(TFileDialogRequest&) override { return false; }
    bool ChooseColor(int&) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
};

// Child exit codes.
enum : int { kDone = 0, kNotStruck = 3, kFailed = 4 };

// Stands for a missing file. It differs from any file's content and from the empty string that
// stateOf answers when a file is faulty.
const QString kMissing = QStringLiteral("<fehlt>");

// Every run writes the same stamps.
QDateTime fixedClock() { return QDateTime(QDate(2026, 1, 5), QTime(10, 30)); }

QString connectionTo(const QString& path)
{
    return "Data Source=" + path + ";Jet OLEDB:Database Password=" + kDatabasePassword;
}

void execute(const QString& path, const QStringList& statements)
{
    TADOConnection c;
    c.SetConnectionString(connectionTo(path));
    c.Open();
    // All statements go into one transaction that is committed after the last one.
    TADOTransaction t(c);
    for (const QString& sql : statements)
        c.Execute(sql);
    t.Commit();
}

void copyFolder(const QString& from, const QString& to)
{
    // QFile::copy does not overwrite, and leftovers of an earlier run must not survive, so the
    // target is wiped first.
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    const QDir source(from);
    // Hidden entries are copied too, and folders recursively, so the copy holds everything the
    // template holds.
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir())
            copyFolder(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// Runs body in a child process and answers its wait status.
template <class Fn>
int inChild(Fn&& body)
{
    // A throwing body ends the child with kFailed; no timeout is set.
    return RunInChild(std::forward<Fn>(body), kFailed);
}

// The start of the program as far as the database goes: settings of the
// program folder, the data module with its open, upgrade and selection, and
// the grade book's module on it.
void startDataModule(const QString& prog)
{
    SetDialogService(std::make_unique<AnswerAll>());
    SetCommandLine({"Quilmar4"});
    SetClock(fixedClock);
    // The paths are set before InitDmMainUnit, so the data module finds the database under the
    // given program folder.
    ProgPath = prog;
    DataPath = prog + "DATA/";
    BackupPath = prog + "BACKUP/";
    InitDmMainUnit();
    // The modules are never deleted; each child ends through _exit after the body returns.
    new TdmMain;  // lives until the child ends
    new TdmNoten;
}

// The whole program with its windows, logged in, on the program folder.
void startProgram(const QString& prog)
{
    SetDialogService(std::make_unique<AnswerAll>());
    SetCommandLine({"Quilmar4"});
    SetClock(fixedClock);
    // Unlike startDataModule, this runs the program's whole start and creates its main forms, so
    // actions that need windows can run.
    RunUnitStartRoutines(prog);
    CreateMainBlockForms();  // live until the child ends
    ProcessPendingMessages();
}

// The file as the next start finds it: missing, refused, or its schema and
// rows (without the password row, whose salt differs from file to file).
QString stateOf(const QString& path, QString& fault)
{
    // A missing file is a state of its own, not a fault.
    if (!QFileInfo::exists(path))
        return kMissing;
    TADOConnection c;
    c.SetConnectionString(connectionTo(path));
    // A file that does not open is recorded as a fault and answers an empty state.
    try {
        c.Open();
    } catch (const EDatabaseError& e) {
        fault = "öffnet nicht: " + e.Message;
        return {};
    }
    // Each row becomes its columns, each followed by '|', then a newline. A NULL column is read as
    // a null pointer and becomes an empty string, so NULL and '' look alike.
    auto rows = [&](const QString& sql) {
        QString out;
        sqlite3_stmt* stmt = nullptr;
        // If preparing fails, stmt stays null, the loop never runs and the lambda answers an empty
        // text.
        sqlite3_prepare_v2(c.Handle(), sql.toUtf8().constData(), -1, &stmt, nullptr);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                out += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))) + u'|';
            out += u'\n';
        }
        sqlite3_finalize(stmt);
        return out;
    };
    // A sound file answers one row "ok", which the lambda turns into "ok|\n"; anything else is a
    // fault.
    const QString check = rows("PRAGMA integrity_check");
    if (check != "ok|\n") {
        fault = "integrity_check: " + check.simplified();
        return {};
    }
    // The schema is sorted by type and name, so the order of creation does not matter. The meta
    // table is left out.
    QString state = rows("SELECT type, name, sql FROM sqlite_master WHERE name<>'_QuilmarMeta' ORDER BY type, name");
    QStringList tables;
    c.GetTableNames(tables);
    // Each table's name comes before its rows in rowid order, so a row moved to another table
    // still shows as a change.
    for (const QString& table : tables)
        state += table + u'\n' + rows("SELECT * FROM [" + table + "] ORDER BY rowid");
    return state;
}

QStringList statesOf(const CrashScenario& s, const QString& prog, QStringList& faults, const QString& when)
{
    QStringList states;
    // One state per file, in the order of s.files, which the sweep relies on to pair states with
    // files. Faults are labelled with when and the file's name.
    for (const QString& file : s.files) {
        QString fault;
        states << stateOf(prog + file, fault);
        if (!fault.isEmpty())
            faults << when + ": " + file + " " + fault;
    }
    return states;
}

// The program starts again after the broken-off run, and does what it does
// next besides.
void nextStart(const CrashScenario& s, const QString& prog)
{
    // The child's wait status is not looked at: what counts is the state of the files afterwards.
    // FaultVfs is installed but not armed, so this start runs undisturbed.
    inChild([&] {
        QLoggingCategory::setFilterRules("quilmar.db.debug=false");
        FaultVfs::Install();
        FaultVfs::SkipSyncs(true);
        startDataModule(prog);
        // A scenario's follow-up runs in the same child, right after the start.
        if (s.next)
            s.next(prog);
        return kDone;
    });
}

QStringList leftovers(const QString& prog)
{
    QStringList found;
    for (QDirIterator it(prog, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        if (const QString file = it.next(); file.contains(".quilmar-tmp"))
            found << file.mid(prog.size());
    return found;
}

// Runs the operation in a child on prog; answers the wait status. The event
// count of an undisturbed run comes back through events.
int runOperation(const CrashScenario& s, const QString& prog, FaultVfs::Mode mode, int event, int* events = nullptr)
{
    int pipeFds[2] = {-1, -1};
    // A failed pipe answers -1, which is no normal exit status, so the caller reports the
    // operation as failing.
    if (events && ::pipe(pipeFds) != 0)
        return -1;
    const int status = inChild([&] {
        // The failures are wanted here; SQLite's texts of them are not news.
        QLoggingCategory::setFilterRules("quilmar.db.debug=false");
        SetClock(fixedClock);
        FaultVfs::Install();
        FaultVfs::SkipSyncs(true);
        // The program or the data module is started before arming, so injected faults only hit the
        // operation. With actIsStart, the start itself is the operation and happens after arming.
        if (s.startsProgram)
            startProgram(prog);
        else if (s.startsDataModule && !s.actIsStart)
            startDataModule(prog);
        FaultVfs::Arm(mode, event);
        int code = kDone;
        try {
            if (s.actIsStart)
                startDataModule(prog);
            s.act(prog);
        } catch (const std::exception& e) {
            // In a counting run any exception means the operation itself fails. In the other modes
            // it is the expected reaction to the injected failure. Other exception types reach
            // RunInChild's catch and end the child with kFailed.
            code = mode == FaultVfs::Mode::Count ? kFailed : kDone;
        }
        // A failure run whose fault never struck the operation is reported by its own exit code
        // instead of counting as done.
        if (mode == FaultVfs::Mode::Fail && !FaultVfs::Struck())
            code = kNotStruck;
        if (events) {
            const int n = FaultVfs::Events();
            // The count goes to the parent through the pipe, since the child's memory is lost when
            // it ends.
            [[maybe_unused]] const auto written = ::write(pipeFds[1], &n, sizeof n);
        }
        return code;
    });
    if (events) {
        ::close(pipeFds[1]);
        // A short read, such as when the child died before writing, sets the count to 0.
        if (::read(pipeFds[0], events, sizeof *events) != sizeof *events)
            *events = 0;
        ::close(pipeFds[0]);
    }
    return status;
}

// The first line where found differs from the new content.
QString difference(const QString& found, const QString& expected)
{
    // Lines missing on one side compare as empty strings through value(i). Both shown lines are
    // cut to 200 characters.
    const QStringList a = found.split(u'\n'), b = expected.split(u'\n');
    for (int i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.value(i) != b.value(i))
            return "  gefunden: " + a.value(i).left(200) + "\n  erwartet: " + b.value(i).left(200);
    return {};
}

QString point(FaultVfs::Mode mode, int event)
{
    // A killed run stops before the given event; a failure run fails from that event on.
    return QString(mode == FaultVfs::Mode::Kill ? "Abbruch vor Ereignis %1" : "Fehler ab Ereignis %1").arg(event);
}

}  // namespace

CrashSweepResult RunCrashSweep(const CrashScenario& s, const QString& work, int samples)
{
    CrashSweepResult result;
    // The template is built fresh in "vorher", and every run works on a copy of it in "lauf".
    const QString templ = work + "/vorher/";
    const QString prog = work + "/lauf/";
    QDir(templ).removeRecursively();
    QDir().mkpath(templ);
    s.prepare(templ);
    const QStringList olds = statesOf(s, templ, result.faults, "vorher");

    copyFolder(templ, prog);
    // The counting run checks that the operation works at all and gives the number of file events
    // to break off at.
    const int reference = runOperation(s, prog, FaultVfs::Mode::Count, 0, &result.events);
    if (!WIFEXITED(reference) || WEXITSTATUS(reference) != kDone) {
        result.faults << "die Operation selbst scheitert (Status " + QString::number(reference) + ")";
        return result;
    }
    const QStringList news = statesOf(s, prog, result.faults, "nachher");
    // An operation that leaves every file unchanged could not tell old from new, so the sweep
    // stops there.
    if (news == olds)
        result.faults << "die Operation ändert nichts";
    if (!result.faults.isEmpty())
        return result;

    std::vector<int> events;
    const int n = result.events;
    // With n events and samples below n, the events are spread evenly from 1 to n. For n=100 and
    // samples=5: 1+0*99/4=1, 1+99/4=25, 1+198/4=50, 1+297/4=75 and 1+396/4=100. With samples of 0
    // or at least n, every event 1 to n is used.
    for (int i = 0; i < (samples > 0 ? std::min(samples, n) : n); ++i)
        events.push_back(samples > 0 && samples < n ? 1 + static_cast<int>(qint64(i) * (n - 1) / (samples - 1))
                                                    : i + 1);
    // The list ascends, so unique drops every repeat.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    result.points = static_cast<int>(events.size());

    for (const int event : events) {
        for (const FaultVfs::Mode mode : {FaultVfs::Mode::Kill, FaultVfs::Mode::Fail}) {
            const QString where = point(mode, event);
            // Every run starts from the template, so one run's damage does not carry over into the
            // next.
            copyFolder(templ, prog);
            const int status = runOperation(s, prog, mode, event);
            ++result.runs;
            // A killed run must have ended by SIGKILL, that is, FaultVfs reached the event. A
            // failure run must have exited as done, which kNotStruck and kFailed do not.
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (mode == FaultVfs::Mode::Kill && !killed)
                result.faults << where + ": nicht abgebrochen";
            if (mode == FaultVfs::Mode::Fail && (!WIFEXITED(status) || WEXITSTATUS(status) != kDone))
                result.faults << where + ": Status " + QString::number(status);
            nextStart(s, prog);
            if (const QStringList left = leftovers(prog); !left.isEmpty())
                result.faults << where + ": übrig " + left.join(", ");
            const QStringList found = statesOf(s, prog, result.faults, where + " nach dem nächsten Start");
            for (int f = 0; f < s.files.size() && f < found.size(); ++f) {
                // A file is accepted when it equals its old state, unless the next start must
                // complete the operation. It is also accepted when it equals its new state, or
                // when it is empty because statesOf has already recorded its fault.
                const bool oldOne = found[f] == olds[f] && !s.completedByNextStart;
                if (!oldOne && found[f] != news[f] && !found[f].isEmpty())
                    result.faults << where + ": " + s.files[f] + " ist weder alt noch neu:\n" +
                                         difference(found[f], news[f]);
            }
            // A scenario's own check runs after the comparison and adds its faults with the same
            // label.
            if (s.check)
                for (const QString& fault : s.check(prog))
                    result.faults << where + ": " + fault;
        }
    }
    return result;
}

// ---------------------------------------------------------------- the operations

namespace {

// A new database with a school year, a class of students and enough rows
// that a change touches several pages.
void school(const QString& prog)
{
    ForceDirectories(prog + "DATA");
    ForceDirectories(prog + "BACKUP");
    // The new database is created before the rows go in, all in one transaction through execute.
    CreateNewDatabase(prog + "DATA");
    QStringList sql{
        "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (50, 15, 1, '2025/26', 0)",
        "INSERT INTO JSub (JID, JSub, DVon, DBis) VALUES (50, 1, #09/01/2025#, #01/31/2026#)",
        "INSERT INTO Klassen (KID, JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (1, 50, '5a', '', FALSE, 0, 1)",
    };
    for (int sid = 1; sid <= 25; ++sid) {
        // Each student has a 300-character note of a single letter chosen by SID modulo 26, so the
        // rows fill several pages.
        sql << QString(
                   "INSERT INTO Schueler (SID, KatNr, Famname, Vorname, Anmerkung) VALUES (%1, %1, 'Name%1', "
                   "'Vorname%1', '%2')")
                   .arg(sid)
                   .arg(QString(300, QChar(u'a' + sid % 26)));
        sql << QString("INSERT INTO Gruppen (SID, KID) VALUES (%1, 1)").arg(sid);
    }
    execute(prog + "DATA/Quilmar4.mdb", sql);
}

// Rows the backup does not have.
void laterWork(const QString& prog)
{
    // Students 21 to 25 are deleted, students 1 to 4 renamed, and 15 notes of 500 characters
    // added, so the backup and the data file differ.
    QStringList sql{"DELETE FROM Schueler WHERE SID > 20", "UPDATE Schueler SET Famname='Später' WHERE SID < 5"};
    for (int i = 0; i < 15; ++i)
        sql << QString("INSERT INTO Params (PTyp, Sort, Bezeichnung, Anmerkung) VALUES (16, %1, 'Notiz', '%2')")
                   .arg(i)
                   .arg(QString(500, u'n'));
    execute(prog + "DATA/Quilmar4.mdb", sql);
}

// A backup of the school, and work done since.
void schoolWithOlderBackup(const QString& prog)
{
    school(prog);
    // The backup is copied before laterWork, so it holds the older state.
    QFile::copy(prog + "DATA/Quilmar4.mdb", prog + "BACKUP/Quilmar4.mdb");
    laterWork(prog);
}

// A file of the predecessor version with grades, a class's grade types and an
// appointment, and no exchange database yet.
void oldSchool(const QString& prog)
{
    ForceDirectories(prog + "DATA");
    ForceDirectories(prog + "BACKUP");
    MakeOldDatabase(prog + "DATA/Quilmar4.mdb", false);
    QStringList sql;
    // The grades spread over SIDs 1 to 5 through i%5+1: i=1 gives 2, and i=5 gives 1.
    for (int i = 1; i <= 30; ++i)
        sql << QString("INSERT INTO Noten (NID, SID, NGID, Wert, Anm1) VALUES (%1, %2, 1, 2.5, '%3')")
                   .arg(i)
                   .arg(i % 5 + 1)
                   .arg(QString(200, u'g'));
    sql << "INSERT INTO KlassInfo (KID, FID, TypID) VALUES (1, 1, 1)"
        << "INSERT INTO Termine (Beginn, Ende) VALUES (#09/01/2009#, #09/01/2009#)";
    execute(prog + "DATA/Quilmar4.mdb", sql);
}

void backupTo(const QString& target)
{
    QString error;
    // A failed backup throws, so runOperation counts it as a failure of the operation.
    if (!dmMain->BackupDatabase(target, error))
        throw Exception(error);
}

// Runs sql with its blobs bound, in one transaction.
void executeWithBlobs(const QString& path, const QString& sql, const std::vector<QVariantMap>& rows)
{
    TADOConnection c;
    c.SetConnectionString(connectionTo(path));
    c.Open();
    TADOTransaction t(c);
    TADOQuery q(&c);
    q.SQL.SetText(sql);
    for (const QVariantMap& row : rows) {
        // Each row binds its values by parameter name and runs the statement once. All rows share
        // one transaction.
        for (auto it = row.begin(); it != row.end(); ++it)
            q.Parameters.ParamByName(it.key())->Value = it.value();
        q.ExecSQL();
    }
    t.Commit();
}

// A points key: four tasks of 5 points; and a percent key of 40 points.
QByteArray keyInfo(const QString& name, TKeyArt art, int max, const std::vector<TKeyEntry>& entries)
{
    TKeyParam key;
    key.SetName(name);
    key.SetArt(art);
    key.MaxPunkte = max;
    key.Entries = entries;
    // The entries are passed through to TKeyParam unchanged; their meaning is defined there.
    return key.ToKeyInfo();
}

QByteArray teilnoten(int sid)
{
    QByteArray blob;
    for (int task = 0; task < 4; ++task) {
        TTeilnote teil;
        // Each task's value is (sid+task)%6; for SID 3 that gives 3, 4, 5 and 0.
        teil.Wert = static_cast<float>((sid + task) % 6);
        // The blob holds the raw bytes of the four structs, one after the other.
        blob.append(reinterpret_cast<const char*>(&teil), sizeof teil);
    }
    return blob;
}

// The school with the subject Mathematik (60), the grade type Schularbeit
// (70), two library keys and the test "SA 1" (NGID 1) of the class with its
// points key and a graded row for every student.
void gradeBook(const QString& prog)
{
    school(prog);
    const QString db = prog + "DATA/Quilmar4.mdb";
    execute(db, {"INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (60, 1, 1, 'Mathematik', 0)",
                 "INSERT INTO Params (PID, PTyp, Sort, Bezeichnung, Disabled) VALUES (70, 6, 1, 'Schularbeit', 0)"});
    const QByteArray punkte =
        keyInfo("Punkte20", kaPunkte, 20, {{10, 5, 0}, {13, 4, 0}, {16, 3, 0}, {18, 2, 0}, {20, 1, 0}});
    const QByteArray prozent =
        keyInfo("Prozent", kaProzent, 40, {{50, 5, 0}, {60, 4, 0}, {75, 3, 0}, {90, 2, 0}, {100, 1, 0}});
    executeWithBlobs(db, "INSERT INTO Schluessel (KeyID, KeyInfo) VALUES (:ID, :K)",
                     {{{"ID", 1}, {"K", punkte}}, {{"ID", 2}, {"K", prozent}}});
    QByteArray verteilung;
    // One fixed four-byte entry per task, four tasks in all.
    for (int task = 0; task < 4; ++task)
        verteilung.append("\x05\x00\x00\x00", 4);
    executeWithBlobs(db,
                     "INSERT INTO Notengruppen (NGID, JID, JSubID, FID, TypID, STypID, Gewicht, MaxPunkte, "
                     "Bezeichnung, NGFlags, KeyInfo, Datum, KGID, KeyID, PunkteVerteilung) VALUES (1, 50, 1, 60, 70, "
                     "0, 1, 20, 'SA 1', :F, :K, #12/10/2025#, 1, 1, :P)",
                     {{{"F", ngfArbeit}, {"K", punkte}, {"P", verteilung}}});
    std::vector<QVariantMap> grades;
    for (int sid = 1; sid <= 25; ++sid)
        grades.push_back({{"S", sid}, {"T", teilnoten(sid)}, {"W", 1 + sid % 5}});
    executeWithBlobs(db,
                     "INSERT INTO Noten (SID, NGID, Flags, Wert, Punkte, Teilnoten, Anm1, Deleted) "
                     "VALUES (:S, 1, 0, :W, 0, :T, 'gerechnet', 0)",
                     grades);
}

// Weekly lessons of the class in Mathematik on Mondays and Thursdays, split
// into single lessons already, each but the last with a unit assigned; and a
// weekly series of the same class on Tuesdays not yet split.
void timetable(const QString& prog)
{
    gradeBook(prog);
    QStringList sql{
        "INSERT INTO Themen (ThID, Titel, FID, Stufe, Flags) VALUES (1, 'Bruchrechnen', 60, 1, 0)",
        QString("INSERT INTO Termine (TID, Beginn, Ende, KID, FID, Flags, RepeatType, RepeatFreq, RepeatOn, "
                "RepeatEndDate, Stpl, StdNr, Deleted, Archived, Description) VALUES (1, #09/02/2025 08:00:00#, "
                "#09/02/2025 08:50:00#, 1, 60, 0, %1, 1, 4, #01/31/2026#, -1, 1, 0, 0, 'Mathematik')")
            .arg(rtWeekly),
    };
    QDate day(2025, 9, 1);
    // From a Monday, 3 days lead to Thursday and 4 days back to the next Monday. The 40 lessons
    // therefore alternate between the two weekdays.
    for (int tid = 2; tid <= 41; ++tid, day = day.addDays(day.dayOfWeek() == 1 ? 3 : 4)) {
        const QString when = day.toString("MM/dd/yyyy");
        sql << QString(
                   "INSERT INTO Termine (TID, Beginn, Ende, KID, FID, Flags, RepeatType, Stpl, StplID, StdNr, "
                   "Deleted, Archived) VALUES (%1, #%2 09:00:00#, #%2 09:50:00#, 1, 60, 0, 0, -1, 0, 2, 0, 0)")
                   .arg(tid)
                   .arg(when);
        // Every lesson but the last, TID 41, gets a document and a UPL link whose DocID equals its
        // TID.
        if (tid < 41)
            sql << QString("INSERT INTO Dokumente (DocID, ThID, R, Inhalt, DTID, Flags) VALUES (%1, 1, %1, '%2', 1, 0)")
                       .arg(tid)
                       .arg(QString(200, QChar(u'a' + tid % 26)))
                << QString("INSERT INTO UPL (DocID, TID, Flags, R) VALUES (%1, %1, 0, 1)").arg(tid);
    }
    execute(prog + "DATA/Quilmar4.mdb", sql);
}

// ---------------------------------------------------------------- the calendar exchange

QByteArray fremdEvent(int n, const QByteArray& stamp, const QByteArray& summary)
{
    // The start and end day are 10+n of a fixed month. For the n from 1 to 15 used here that is
    // always a two-digit day, 11 to 25.
    return "BEGIN:VEVENT\r\nUID:fremd-" + QByteArray::number(n) + "\r\nDTSTAMP:" + stamp +
           "\r\nLAST-MODIFIED:" + stamp + "\r\nSUMMARY:" + summary + "\r\nDTSTART:202601" + QByteArray::number(10 + n) +
           "T140000Z\r\nDTEND:202601" + QByteArray::number(10 + n) + "T150000Z\r\nEND:VEVENT\r\n";
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that does not open reads as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A file that does not open is left unwritten, without an error.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

// A run of the exchange, as the calendar window starts it.
int syncRun(const QString& prog)
{
    // Each run of the exchange gets a fresh program start in its own child, so neither side's
    // program state leaks into the other.
    return inChild([&] {
        startProgram(prog);
        dmSync->SyncOutlook();
        return kDone;
    });
}

// The appointments and the calendar file after a first run, and changes on
// both sides since: the next run imports, exports, updates and deletes on
// either side.
void exchange(const QString& prog)
{
    school(prog);
    const QString db = prog + "DATA/Quilmar4.mdb";
    const QString ics = prog + "DATA/Kalender.ics";
    const QString insert = QStringLiteral(
        "INSERT INTO Termine (Beginn, Ende, Description, Flags, RepeatType, Deleted, Archived, Modified) VALUES "
        "(#01/%1/2026 10:00:00#, #01/%1/2026 11:00:00#, 'Eigen %2', 4, 0, 0, 0, %3)");
    QStringList sql;
    for (int i = 1; i <= 15; ++i)
        sql << insert.arg(i + 5, 2, 10, QChar(u'0')).arg(i).arg("#01/01/2026#");
    execute(db, sql);
    QByteArray events;
    for (int n = 1; n <= 10; ++n)
        events += fremdEvent(n, "20251201T000000Z", "Fremd " + QByteArray::number(n));
    writeAll(ics,
             "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Anderer//Kalender//DE\r\n" + events + "END:VCALENDAR\r\n");
    // If the first exchange fails, the changes since are not made.
    if (const int status = syncRun(prog); !WIFEXITED(status) || WEXITSTATUS(status) != kDone)
        return;

    // Since the first run (the clock stands still; the changes lie after it).
    sql = QStringList{"UPDATE Termine SET Description='Eigen 1 neu', Modified=#01/06/2026# WHERE Description='Eigen 1'",
                      "UPDATE Termine SET Deleted=TRUE, Modified=#01/06/2026# WHERE Description='Eigen 2'"};
    for (int i = 16; i <= 20; ++i)
        sql << insert.arg(i + 5, 2, 10, QChar(u'0')).arg(i).arg("#01/06/2026#");
    execute(db, sql);
    QByteArray text = readAll(ics);
    // The event texts are replaced by exact match, in the form fremdEvent writes them.
    text.replace(fremdEvent(1, "20251201T000000Z", "Fremd 1"), "");
    text.replace(fremdEvent(2, "20251201T000000Z", "Fremd 2"), fremdEvent(2, "20260106T000000Z", "Fremd 2 neu"));
    QByteArray added;
    for (int n = 11; n <= 15; ++n)
        added += fremdEvent(n, "20260106T000000Z", "Fremd " + QByteArray::number(n));
    text.replace("END:VCALENDAR\r\n", added + "END:VCALENDAR\r\n");
    writeAll(ics, text);
}

// A pair only with its row, and the run after it completes the broken-off
// one: every item once on either side.
QStringList exchangeHoldsTogether(const QString& prog)
{
    QStringList faults;
    auto rows = [&](const QString& file, const QString& sql) {
        TADOConnection c;
        c.SetConnectionString(connectionTo(prog + file));
        c.Open();
        TADOQuery q(&c);
        q.SQL.SetText(sql);
        std::vector<std::pair<int, QString>> out;
        for (q.Open(); !q.Eof(); q.Next())
            out.emplace_back(q.Fields()[0]->AsInteger(), q.Fields()[1]->AsString());
        return out;
    };
    QHash<int, QString> termine;
    for (const auto& [tid, text] : rows("DATA/Quilmar4.mdb", "SELECT TID, Description FROM Termine"))
        termine.insert(tid, text);
    QSet<int> paired;
    // Each pair row in the exchange database must point to an existing appointment.
    for (const auto& [tid, id] : rows("DATA/RA4Outlk.mdb", "SELECT TID, EntryID FROM OT")) {
        paired.insert(tid);
        if (!termine.contains(tid))
            faults << "Paar ohne Termin: " + id;
    }
    // Each appointment taken over from the calendar file must be paired.
    for (auto it = termine.constBegin(); it != termine.constEnd(); ++it)
        if (it.value().startsWith("Fremd") && !paired.contains(it.key()))
            faults << "Termin ohne Paar: " + it.value();

    // Another exchange must bring the broken-off one to its end.
    if (const int status = syncRun(prog); !WIFEXITED(status) || WEXITSTATUS(status) != kDone)
        return faults << "der nächste Abgleich scheitert";
    QHash<QString, int> alive;
    for (const auto& [tid, text] : rows("DATA/Quilmar4.mdb", "SELECT TID, Description FROM Termine WHERE Deleted=0"))
        ++alive[text];
    // Folded lines (CRLF followed by a blank) are joined, so each SUMMARY line can be counted
    // whole.
    const QByteArray file = readAll(prog + "DATA/Kalender.ics").replace("\r\n ", "");
    auto once = [&](const QString& text, int expected) {
        // Each text must occur the expected number of times both among the live appointments and
        // in the calendar file.
        const qsizetype there = file.count("SUMMARY:" + text.toUtf8() + "\r\n");
        if (alive.value(text) != expected || there != expected)
            faults << QStringLiteral("nach dem nächsten Abgleich \"%1\" %2-mal hier und %3-mal im Kalender")
                          .arg(text)
                          .arg(alive.value(text))
                          .arg(there);
    };
    // Removed, deleted and renamed items must be gone on both sides, and every other item present
    // exactly once.
    for (const char* gone : {"Fremd 1", "Fremd 2", "Eigen 1", "Eigen 2"})
        once(gone, 0);
    once("Fremd 2 neu", 1);
    once("Eigen 1 neu", 1);
    for (int n = 3; n <= 15; ++n)
        once("Fremd " + QString::number(n), 1);
    for (int i = 3; i <= 20; ++i)
        once("Eigen " + QString::number(i), 1);
    return faults;
}

// The grade book of the class in the subject, as the teacher chose it.
void chooseClassAndSubject()
{
    // The year, class and subject that gradeBook inserts, chosen as the teacher would.
    dmMain->SetAktJahr(50);
    dmMain->SetAktKlGr(1);
    dmMain->SetAktFach(60);
    ProcessPendingMessages();
}

void saveNote(TNote& note, const QString& text)
{
    // A text that does not parse and a save that fails both throw, with the note's own error text.
    if (!note.SetText(text) || !dmNoten->SaveNote(note))
        throw Exception("Note nicht gespeichert: " + note.Fehler());
}

}  // namespace

std::vector<CrashScenario> CrashScenarios()
{
    // Each entry names an operation, its preparation and the files to compare. Upgrading an old
    // database has an empty act: with actIsStart the start itself is the operation, and the next
    // start must complete it, so its old state does not count. Creating a new database starts no
    // data module, since no database exists yet. The calendar exchange runs exchangeHoldsTogether
    // as its own check.
    return {
        {.name = "Schüler speichern",
         .key = "SaveStudent",
         .prepare = school,
         .act =
             [](const QString&) {
                 dmMain->SetAktSchueler(3);
                 TADOTable& t = dmMain->ADOSchueler;
                 // The selection is checked before editing, so a wrong record is never the one
                 // changed.
                 if (t.FieldByName("SID")->AsInteger() != 3)
                     throw Exception("Schüler 3 nicht gewählt");
                 t.Edit();
                 t.FieldByName("Famname")->SetAsString("Neumann");
                 // The 5000-character note makes the row span several pages.
                 t.FieldByName("Anmerkung")->SetAsString(QString(5000, u'm'));
                 t.Post();
             },
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Sicherung über eine ältere",
         .key = "BackupOverAnOlderOne",
         .prepare = schoolWithOlderBackup,
         .act = [](const QString& prog) { backupTo(prog + "BACKUP/Quilmar4.mdb"); },
         .files = {"DATA/Quilmar4.mdb", "BACKUP/Quilmar4.mdb"}},
        {.name = "Sicherung in eine neue Datei",
         .key = "BackupToANewFile",
         .prepare = school,
         .act = [](const QString& prog) { backupTo(prog + "BACKUP/Neu.mdb"); },
         .files = {"DATA/Quilmar4.mdb", "BACKUP/Neu.mdb"}},
        {.name = "Zurückspielen",
         .key = "Restore",
         .prepare = schoolWithOlderBackup,
         .act =
             [](const QString& prog) {
                 // The tables are closed before restoring and the database is reopened even when
                 // the restore failed. The error is raised only after that.
                 dmMain->CloseTables();
                 QString error;
                 const bool restored = dmMain->RestoreDatabase(prog + "BACKUP/Quilmar4.mdb", error);
                 dmMain->OpenDatabase();
                 if (!restored)
                     throw Exception(error);
             },
         .files = {"DATA/Quilmar4.mdb", "BACKUP/Quilmar4.mdb"}},
        {.name = "Aktualisierung einer alten Datenbank",
         .key = "UpgradeAnOldDatabase",
         .prepare = oldSchool,
         .act = [](const QString&) {},
         .actIsStart = true,
         .files = {"DATA/Quilmar4.mdb", "DATA/RA4Outlk.mdb"},
         .completedByNextStart = true},
        {.name = "Neue Datenbank",
         .key = "NewDatabase",
         .prepare = [](const QString& prog) { ForceDirectories(prog + "DATA"); },
         .act = [](const QString& prog) { CreateNewDatabase(prog + "DATA"); },
         .startsDataModule = false,
         .files = {"DATA/Quilmar4.mdb", "DATA/RA4Outlk.mdb"}},
        {.name = "Sicherung in einen anderen Ordner",
         .key = "BackupToAnotherFolder",
         .prepare =
             [](const QString& prog) {
                 school(prog);
                 // The backups go into another folder. The follow-up writes a second backup there
                 // after the broken-off run.
                 ForceDirectories(prog + "Stick");
             },
         .act = [](const QString& prog) { backupTo(prog + "Stick/Montag.mdb"); },
         .files = {"DATA/Quilmar4.mdb", "Stick/Montag.mdb"},
         .next = [](const QString& prog) { backupTo(prog + "Stick/Dienstag.mdb"); }},
        {.name = "Note speichern",
         .key = "SaveGrade",
         .prepare = gradeBook,
         .act =
             [](const QString&) {
                 // The grade with NID 5 comes from gradeBook's graded rows.
                 const std::unique_ptr<TNote> note = dmNoten->LoadNoteByNID(5);
                 if (!note)
                     throw Exception("Note 5 fehlt");
                 saveNote(*note, "1-");
             },
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Neue Notenspalte mit ihrer Note",
         .key = "NewTestWithItsColumn",
         .prepare = gradeBook,
         .act =
             [](const QString&) {
                 const std::unique_ptr<TNote> note = TNote::CreateNew(7, EncodeDate(2026, 1, 5), 50, 60);
                 TNotengruppe& spalte = note->GetNotengruppe();
                 // The new column is set to the class, the grade type and the school year part
                 // that gradeBook created.
                 spalte.KGID = 1;
                 spalte.TypID = 70;
                 spalte.JSubID = 1;
                 spalte.Bezeichnung = "Mündlich";
                 saveNote(*note, "2+");
             },
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Schlüssel einer Arbeit mit Noten ändern",
         .key = "ChangeTheKeyOfATest",
         .prepare = gradeBook,
         .act =
             [](const QString&) {
                 chooseClassAndSubject();
                 FraKorrektur->GotoKorrektur(1);
                 QComboBox* keys = FraKorrektur->cbSchluessel;
                 // Choosing key 2 in the correction frame recomputes the grades of test 1.
                 keys->setCurrentIndex(ComboIndexOfObject(keys, 2));
                 emit keys->activated(keys->currentIndex());
                 // Every grade of the test is computed anew and written.
                 if (dmMain
                         ->FirstValue("SELECT COUNT(*) FROM Noten n INNER JOIN Notengruppen g ON n.NGID=g.NGID "
                                      "WHERE g.KeyID=2 AND n.Modified=" +
                                          FormatDateTime("#mm\"/\"dd\"/\"yyyy hh:nn:ss#", Now()),
                                      0)
                         .toInt() != 25)
                     throw Exception("die Noten wurden nicht neu berechnet");
             },
         .startsProgram = true,
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Arbeit mit ihren Noten löschen",
         .key = "DeleteATestWithItsGrades",
         .prepare = gradeBook,
         .act =
             [](const QString&) {
                 // The test is deleted together with its grades.
                 dmNoten->DeleteArbeit(*dmNoten->LoadNotengruppe(1),
                                       TdmNoten::NotenBilder(dmNoten->OpenArbeitNoten(1)));
             },
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Stundenplan-Serie splitten",
         .key = "SplitATimetableSeries",
         .prepare = timetable,
         .act =
             [](const QString&) {
                 // The weekly series TID 1 is split; an answer below 1 means it was not.
                 if (dmQuilmar->SplitSerie(1) < 1)
                     throw Exception("nicht gesplittet");
             },
         .startsProgram = true,
         .files = {"DATA/Quilmar4.mdb"}},
        {.name = "Abgleich mit dem externen Kalender",
         .key = "SyncWithTheCalendarFile",
         .prepare = exchange,
         .act = [](const QString&) { dmSync->SyncOutlook(); },
         .startsProgram = true,
         .files = {"DATA/Quilmar4.mdb", "DATA/RA4Outlk.mdb"},
         .check = exchangeHoldsTogether},
        {.name = "Unterrichtseinheiten verschieben",
         .key = "ShiftLessonUnits",
         .prepare = timetable,
         .act =
             [](const QString&) {
                 chooseClassAndSubject();
                 frmUPL->Show();
                 ProcessPendingMessages();
                 // The lesson TID 2 is selected before its units are shifted.
                 if (!dmUPL->ADQTermine.Locate("TID", 2))
                     throw Exception("Stunde 2 nicht gefunden");
                 dmUPL->acDocsPlus->Execute();
             },
         .startsProgram = true,
         .files = {"DATA/Quilmar4.mdb"}},
    };
}
