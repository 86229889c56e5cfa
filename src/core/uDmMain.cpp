#include "core/uDmMain.h"

#include "core/uMain.h"
#include "core/uNewDatabase.h"
#include "core/uSettings.h"
#include "core/uUtils.h"

#include <QComboBox>
#include <QFile>
#include <QTextStream>
#include <sqlite3.h>

TdmMain* dmMain = nullptr;
TdmRestruc* dmRestruc = nullptr;
TDateTime NeverDate = 0;
UINT WM_QUILMAR = 0;

const QString kDatabasePassword = QStringLiteral("pfmxtrlqowne");

void InitDmMainUnit()
{
    NeverDate = EncodeDate(4000, 1, 1);
    WM_QUILMAR = RegisterWindowMessage("wmQuilmar");
}

QString MainConnectionString()
{
    return QStringLiteral(
               "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=DATA\\Quilmar4.mdb;Mode=Share Deny None;"
               "Extended Properties=\"\";Jet OLEDB:System database=\"\";Jet OLEDB:Registry Path=\"\";"
               "Jet OLEDB:Database Password=%1;Jet OLEDB:Engine Type=5;Jet OLEDB:Database Locking Mode=1;"
               "Jet OLEDB:Global Partial Bulk Ops=2;Jet OLEDB:Global Bulk Transactions=1;"
               "Jet OLEDB:New Database Password=\"\";Jet OLEDB:Create System Database=False;"
               "Jet OLEDB:Encrypt Database=False;Jet OLEDB:Don't Copy Locale on Compact=False;"
               "Jet OLEDB:Compact Without Replica Repair=False;Jet OLEDB:SFP=False")
        .arg(kDatabasePassword);
}

QString OutlookConnectionString()
{
    QString s = MainConnectionString();
    s.replace(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;"),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Password=\"\";"));
    s.replace(QStringLiteral("DATA\\Quilmar4.mdb"), QStringLiteral("DATA\\RA4Outlk.mdb"));
    return s;
}

TdmMain::TdmMain()
    : ADOCommand(&ADOConn), ADO2Query(&ADOOutlkConn), ADOQuery(&ADOConn), ADOStruktur(&ADOConn), ADOINIParams(&ADOConn),
      ADOJahre(&ADOConn), ADOKlassen(&ADOConn), ADOGruppen(&ADOConn), ADOKlGr(&ADOConn), ADOFaecher(&ADOConn),
      ADOPersonen(&ADOConn), ADOJahreB(&ADOConn), ADOKlassenB(&ADOConn), ADOParams(&ADOConn), ADOLookRel(&ADOConn),
      ADOLookMSpr(&ADOConn), ADOLookLand(&ADOConn), ADOLookLTyp(&ADOConn), ADORechte(&ADOConn), ADOquKFRechte(&ADOConn),
      ADOJSub(&ADOConn), ADOSchueler(&ADOConn), ADOquSchueler(&ADOConn), ADOquLookS(&ADOConn)
{
    setObjectName("dmMain");
    dmMain = this;
    ADOConn.SetName("ADOConn");
    ADOConn.SetConnectionString(MainConnectionString());
    ADOConn.BeforeConnect = [this](TADOConnection*) { ADOConnBeforeConnect(); };
    ADOOutlkConn.SetName("ADOOutlkConn");
    ADOOutlkConn.SetConnectionString(OutlookConnectionString());
    ADOOutlkConn.BeforeConnect = [this](TADOConnection*) { ADOOutlkConnBeforeConnect(); };
    createDataSets();
    DataModuleCreate();
}

TdmMain::~TdmMain()
{
    DataModuleDestroy();
    if (dmMain == this)
        dmMain = nullptr;
}

void TdmMain::DataModuleCreate()
{
    ADOConn.Close();
    ClearComboLists();
    try {
        OpenDatabase();
        RestoreSelection();
    } catch (const std::exception& e) {
        if (FrmMain)
            FrmMain->FreeSplash();
        Application->HandleException(e);
    }
}

void TdmMain::DataModuleDestroy()
{
    try {
        if (ADOConn.Connected())
            SaveINIParams();
    } catch (const std::exception&) {
        // A database that fails at the very end must not keep the settings
        // below from being saved.
    }
    // Without an open database there is no selection, and the stored one
    // must survive for the next start.
    if (ADOConn.Connected()) {
        AktSort = SchuelerSort;
        if (GetAktJahrID() > 0)
            AktJID = GetAktJahrID();
        if (GetAktKlGrID() > 0)
            AktKID = GetAktKlGrID();
        if (GetAktFachID() > 0)
            AktFID = GetAktFachID();
    }
    CloseTables();
    ClearComboLists();
}

HWND TdmMain::mainWindow() const { return Application->MainForm ? Application->MainForm->Handle() : 0; }

HWND TdmMain::windowNamed(const QString& name) const
{
    for (TForm* form : Screen->Forms())
        if (form->objectName() == name)
            return form->Handle();
    return 0;
}

void TdmMain::stampModified(TDataSet* dataSet)
{
    if (TField* f = dataSet->FindField("Modified"))
        f->SetAsDateTime(Now());
}

// ---------------------------------------------------------------- location

namespace {

// Where the user declined to search, the program ends; the connection then
// must not report the missing file once more.
bool g_quitRequested = false;

void replaceDataSource(TADOConnection& connection, const QString& path)
{
    QString cs = connection.ConnectionString();
    const QString key = QStringLiteral("Data Source=");
    const int start = cs.indexOf(key);
    if (start < 0)
        return;
    int end = cs.indexOf(u';', start);
    if (end < 0)
        end = cs.size();
    cs.replace(start, end - start, key + path);
    connection.SetConnectionString(cs);
}

void postQuit()
{
    g_quitRequested = true;
    PostMessage(Application->MainForm ? Application->MainForm->Handle() : 0, WM_QUIT, 0, 0);
}

}  // namespace

int LocateDatabase(TADOConnection& connection, const QString& name)
{
    for (;;) {
        AddBackslash(DataPath);
        const QString path = DataPath + name;
        QString found = FindFileIgnoringCase(DataPath, name);
        // Deliberately: a folder in the file's place is no missing file; the
        // connection reports it as the folder it is.
        if (found.isEmpty() && DirectoryExists(path))
            found = path;
        if (!found.isEmpty()) {
            if (connection.Connected())
                connection.Close();
            replaceDataSource(connection, found);
            return 0;
        }
        if (MessageDlg("Quilmar Datenbank (" + path + ") nicht gefunden.\r\nWollen Sie nach " + path + " suchen?",
                       mtConfirmation, {mbYes, mbNo}) != mrYes) {
            postQuit();
            return -1;
        }
        TOpenDialog dialog;
        dialog.Filter = "Datenbanken (*.mdb)|*.mdb";
        dialog.Title = "Quilmar Datenbank öffnen";
        if (!dialog.Execute())
            return -1;
        if (ExtractFileName(dialog.FileName) != name) {
            MessageDlg("Ungültiger Dateiname", mtError, {mbOK});
            postQuit();
            return -1;
        }
        DataPath = ExtractFilePath(dialog.FileName);
    }
}

void TdmMain::CheckAlteDatenbank()
{
    const QString oldFile = FindFileIgnoringCase(DataPath, "Quilmar.mdb");
    if (!FindFileIgnoringCase(DataPath, DBFileName).isEmpty() || oldFile.isEmpty())
        return;
    DBFileName = "Quilmar.mdb";
    LocateDatabase(ADOConn, DBFileName);
    QStringList tables;
    try {
        ADOConn.Open();
        ADOConn.GetTableNames(tables);
    } catch (const EDatabaseError&) {
        // An old file that does not even open is reported as missing below.
    }
    if (!tables.contains("JSub")) {
        MessageDlg(
            "Das Verzeichnis DATA enthält eine alte Version der Quilmar Datenbank (Quilmar.mdb).\r\n"
            "Diese Version muss durch eine neue Version ersetzt werden.",
            mtWarning, {mbOK});
    } else if (MessageDlg("Quilmar.mdb in Quilmar4.mdb umbenennen?", mtConfirmation, {mbYes, mbNo}) == mrYes) {
        ADOConn.Close();
        RenameDatabaseFile(oldFile, DataPath + "Quilmar4.mdb");
    }
    ADOConn.Close();
    DBFileName = "Quilmar4.mdb";
}

void TdmMain::ADOConnBeforeConnect()
{
    if (DBFileName == "Quilmar4.mdb")
        CheckAlteDatenbank();
    g_quitRequested = false;
    LocateDatabase(ADOConn, DBFileName);
    if (g_quitRequested)
        Abort();
}

void TdmMain::ADOOutlkConnBeforeConnect()
{
    CheckAlteDatenbank();
    // The exchange file only holds the state of the calendar exchange: where
    // it is missing beside the database, a new empty one serves.
    AddBackslash(DataPath);
    if (!FindFileIgnoringCase(DataPath, DBFileName).isEmpty() &&
        FindFileIgnoringCase(DataPath, OutlkFileName).isEmpty())
        CreateDatabaseFile(DataPath + OutlkFileName, kDatabasePassword);
    LocateDatabase(ADOOutlkConn, OutlkFileName);
}

// Another database opens as a pair: its exchange file is made beside it when
// missing, as at start-up, and a failure leaves both connections and the
// data folder on the old pair, never a new database with an old exchange file.
bool TdmMain::UseDataFolder(const QString& folder, QString& error)
{
    const QString oldPath = DataPath;
    const QString oldMain = ADOConn.ConnectionString();
    const QString oldOutlk = ADOOutlkConn.ConnectionString();
    DataPath = folder;
    AddBackslash(DataPath);
    try {
        if (LocateDatabase(ADOConn, DBFileName) == 0) {
            if (FindFileIgnoringCase(DataPath, OutlkFileName).isEmpty())
                CreateDatabaseFile(DataPath + OutlkFileName, kDatabasePassword);
            if (LocateDatabase(ADOOutlkConn, OutlkFileName) == 0)
                return true;
        }
    } catch (const std::exception& e) {
        error = ExceptionMessage(e);
    }
    DataPath = oldPath;
    ADOConn.Close();
    ADOOutlkConn.Close();
    ADOConn.SetConnectionString(oldMain);
    ADOOutlkConn.SetConnectionString(oldOutlk);
    return false;
}

// ---------------------------------------------------------------- opening and upgrade

void TdmMain::OpenDatabase()
{
    // What a backup, a restore or a new database left when the program was
    // stopped while writing it; a new database leaves it where no database
    // is yet, so before the search for one.
    RemoveTemporaryDatabaseFiles(DataPath);
    RemoveTemporaryDatabaseFiles(BackupPath);
    ADOConn.Open();
    RemoveTemporaryDatabaseFiles(ExtractFilePath(ADOConn.DataSource()));
    try {
        Restrukturieren();
    } catch (const std::exception&) {
        // Nothing works on a half-upgraded file; the next start goes on
        // with the upgrade.
        ADOConn.Close();
        ADOOutlkConn.Close();
        throw;
    }
    if (ParamCount() == 0)
        openBaseTables();
    else if (ParamStr(1) == "/N")
        RunStrukturScript(4, 0, nullptr, false);
}

void TdmMain::openBaseTables()
{
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&ADOJahre, &ADOJSub, &ADOPersonen, &ADORechte, &ADOquKFRechte, &ADOKlassen,
                                          &ADOKlGr, &ADOFaecher, &ADOSchueler, &ADOGruppen, &ADOquSchueler})
        ds->Open();
    baseTablesOpen_ = true;
    for (TSubModule* module : subModules_)
        module->OpenTables();
}

void TdmMain::AddSubModule(TSubModule* module)
{
    subModules_.push_back(module);
    if (baseTablesOpen_)
        module->OpenTables();
    if (selectionRestored_)
        module->RestoreSelection();
}

void TdmMain::RemoveSubModule(TSubModule* module) { std::erase(subModules_, module); }

namespace {

// A full or failing disk, where a statement that does not fit the file is
// something else.
bool diskFailure(const std::exception& e)
{
    const auto* db = dynamic_cast<const EDatabaseError*>(&e);
    const int code = db ? db->ErrorCode & 0xff : 0;
    return code == SQLITE_FULL || code == SQLITE_IOERR;
}

// Runs the upgrade steps, each in a transaction: it changes the file whole or
// not at all. A failing step is logged and the upgrade goes on with the next
// one; once the disk failed, the steps after it are not tried.
class TUpgrade {
public:
    explicit TUpgrade(TADOConnection& conn) : conn_(conn) {}
    template <class Fn>
    void Step(Fn&& step)
    {
        if (!DiskError.isEmpty())
            return;
        try {
            TADOTransaction trans(conn_);
            const bool changed = step();
            trans.Commit();
            Changed |= changed;
        } catch (const std::exception& e) {
            Fail(e);
        }
    }
    void Fail(const std::exception& e)
    {
        Failures << "Restrukturieren: " + ExceptionMessage(e);
        if (diskFailure(e))
            DiskError = ExceptionMessage(e);
    }
    bool Changed = false;
    QStringList Failures;
    QString DiskError;

private:
    TADOConnection& conn_;
};

// Asked of the catalogue: this runs for fifteen tables at every start, and
// opening a dataset on each described its columns, indexes and triggers.
bool hasField(TADOConnection& conn, const QString& table, const QString& field)
{
    sqlite3_stmt* probe = nullptr;
    sqlite3_prepare_v2(conn.Handle(), "SELECT 1 FROM pragma_table_info(?1) WHERE name=?2 COLLATE NOCASE", -1, &probe,
                       nullptr);
    const QByteArray t = table.toUtf8(), f = field.toUtf8();
    sqlite3_bind_text(probe, 1, t.constData(), static_cast<int>(t.size()), SQLITE_STATIC);
    sqlite3_bind_text(probe, 2, f.constData(), static_cast<int>(f.size()), SQLITE_STATIC);
    const bool has = probe && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    return has;
}

// The log of the last run, in the data folder; a run that fails each time
// must not let it grow.
void saveStrukturLog(const QStringList& lines)
{
    QFile log(DataPath + "DBStruktur.log");
    if (log.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream out(&log);
        for (const QString& line : lines)
            out << line << '\n';
    }
}

}  // namespace

bool TdmMain::AddSyncColumns(const QString& tableName)
{
    if (hasField(ADOConn, tableName, "Modified"))
        return false;
    ADOConn.Execute(" ALTER TABLE " + tableName + " ADD COLUMN Modified DateTime ");
    ADOConn.Execute(" ALTER TABLE " + tableName + " ADD COLUMN PalmID integer ");
    return true;
}

void TdmMain::Restrukturieren()
{
    TUpgrade upgrade(ADOConn);
    QStringList tables;
    ADOConn.GetTableNames(tables);

    if (!tables.contains("PalmSync"))
        upgrade.Step([&] {
            ADOConn.Execute(
                "CREATE TABLE PalmSync (PSID AUTOINCREMENT PRIMARY KEY, Tablename VARCHAR(50), "
                "LastSync DateTime, SyncOK BIT, Info MEMO)");
            return true;
        });
    upgrade.Step([&] {
        if (hasField(ADOConn, "Listentext", "Listinfo2"))
            return false;
        ADOConn.Execute("ALTER TABLE Listentext ADD COLUMN Listinfo2 Memo DEFAULT NULL");
        return true;
    });
    upgrade.Step([&] {
        if (hasField(ADOConn, "Klassinfo", "Showing"))
            return false;
        ADOConn.Execute("ALTER TABLE KlassInfo ADD COLUMN Showing BIT");
        ADOConn.Execute("UPDATE KlassInfo SET Showing = -1");
        return true;
    });
    upgrade.Step([&] {
        if (hasField(ADOConn, "Termine", "Modified"))
            return false;
        ADOConn.Execute("ALTER TABLE Termine ADD COLUMN Modified DateTime");
        ADOConn.Execute("UPDATE Termine SET Modified=" + DateToSQL(0));
        return true;
    });
    for (const char* table :
         {"Schueler", "Klassen", "Params", "Gruppen", "Noten", "Notengruppen", "Listentext", "Listen", "Klassinfo"})
        upgrade.Step([&] { return AddSyncColumns(table); });
    upgrade.Step([&] {
        ADOConn.Execute("Delete FROM Schueler2 WHERE NOT SID IN (SELECT SID FROM Schueler)");
        return false;
    });
    upgrade.Step([&] {
        EnsureStudentCascade(ADOConn);
        return false;
    });
    upgrade.Step([&] {
        EnsureTermineIndexes(ADOConn);
        return false;
    });
    upgrade.Step([&] {
        ADOQuery.Close();
        ADOQuery.SQL.SetText("SELECT * FROM Params WHERE PTyp=100 AND Sort=100");
        ADOQuery.Open();
        const bool marked = !ADOQuery.IsEmpty();
        ADOQuery.Close();
        if (marked)
            return false;
        const QString create =
            "CREATE TABLE %1  (NID AUTOINCREMENT PRIMARY KEY, SID integer, NGID integer, Flags integer, Wert  REAL,  "
            "Punkte SMALLINT, Teilnoten IMAGE, Anm1 MEMO, Anm2 MEMO, Deleted BIT, Dirty BIT, Handled BIT,   "
            "Archived BIT, ExtID integer, Modified Datetime, PalmID integer ) ";
        ADOConn.Execute(create.arg("Noten2"));
        ADOConn.Execute("INSERT INTO Noten2 SELECT * FROM Noten");
        ADOConn.Execute("DROP Table Noten");
        ADOConn.Execute(create.arg("Noten"));
        ADOConn.Execute("INSERT INTO Noten SELECT * FROM Noten2");
        ADOConn.Execute("DROP Table Noten2");
        // The rebuilt table keeps the indexes the grade queries rely on.
        ADOConn.Execute("CREATE INDEX iNotenNGID ON Noten (NGID)");
        ADOConn.Execute("CREATE INDEX iNotenSID ON Noten (SID)");
        // A date literal, so the marker's dates are stored as dates.
        const QString now = FormatDateTime("#mm\"/\"dd\"/\"yyyy hh:nn:ss#", Now());
        ADOConn.Execute(
            "INSERT INTO Params (PTyp, Sort, Bezeichnung, Flags, DT1, DT2, Anmerkung, Disabled )  "
            "VALUES (100,100,'Info',0," +
            now + "," + now + ",'Noten: Beziehung gelöscht',TRUE )");
        return true;
    });
    // After the rebuild of the grade table, which makes its indexes anew.
    upgrade.Step([&] { return EnsureNotenIndexes(ADOConn); });
    if (upgrade.DiskError.isEmpty()) {
        try {
            ADOOutlkConn.Open();
            QStringList outlookTables;
            ADOOutlkConn.GetTableNames(outlookTables);
            if (!outlookTables.contains("OT")) {
                ADO2Query.Close();
                ADO2Query.SQL.SetText(
                    "CREATE TABLE OT (OID AUTOINCREMENT PRIMARY KEY, TID integer, "
                    "EntryID VARCHAR(50), O2T BIT, T2O BIT, Konflikt BIT, Handled BIT)");
                ADO2Query.ExecSQL();
            }
        } catch (const std::exception& e) {
            upgrade.Fail(e);
        }
    }
    if (!upgrade.Failures.isEmpty())
        saveStrukturLog(upgrade.Failures);
    // Deliberately: an upgrade the disk broke off is not reported as done and
    // the file is not used half-upgraded; the user is told why instead.
    if (!upgrade.DiskError.isEmpty())
        throw Exception("Die Struktur der Quilmar Datenbank konnte nicht aktualisiert werden.\r\n" + upgrade.DiskError +
                        "\r\nDie Datenbank wird nicht geöffnet; beim nächsten Start wird die Aktualisierung "
                        "fortgesetzt.");
    if (upgrade.Changed)
        MessageDlg(
            "Die Struktur der Quilmar Datebank wurde aktualisiert.\r\n"
            "Für PDA-Nutzer (Windows Mobile): Falls beim ActiveSync Fehler\r\n"
            "gemeldet werden, muss die Datenbank neu auf den PDA kopiert werden.",
            mtInformation, {mbOK});
}

int TdmMain::RunStrukturScript(int version, int sub, QStringList* target, bool force)
{
    StrukturLog.clear();
    int result = 0;
    try {
        ADOStruktur.Close();
        ADOStruktur.SetFilter(" Version=" + IntToStr(version) + " AND Sub=" + IntToStr(sub) + " ");
        ADOStruktur.SetFiltered(true);
        ADOStruktur.Open();
        StrukturLog << "Strukuturinfo Version: " + IntToStr(version) + "." + IntToStr(sub) + " geöffnet.";
        ADOStruktur.First();
        while (!ADOStruktur.Eof()) {
            const QString cid = ADOStruktur.FieldByName("CID")->AsString();
            if (!force && ADOStruktur.FieldByName("Erledigt")->AsBoolean()) {
                StrukturLog << cid + ": bereits erledigt.";
            } else {
                // The statement and its done mark go together: a failure
                // leaves neither, and the statement is retried next time.
                try {
                    TADOTransaction trans(ADOConn);
                    ADOCommand.SetCommandText(ADOStruktur.FieldByName("Command")->AsString());
                    ADOCommand.Execute();
                    ADOStruktur.Edit();
                    ADOStruktur.FieldByName("Erledigt")->SetAsBoolean(true);
                    ADOStruktur.Post();
                    trans.Commit();
                    StrukturLog << cid + ": ausgeführt.";
                } catch (const std::exception& e) {
                    if (ADOStruktur.IsEditing())
                        ADOStruktur.Cancel();
                    result = -cid.toInt();
                    StrukturLog << cid + ": Exception: " + ExceptionMessage(e);
                }
            }
            ADOStruktur.Next();
        }
    } catch (const std::exception&) {
        StrukturLog << "Strukturinfo konnte nicht geladen werden.";
    }
    ADOStruktur.Close();
    saveStrukturLog(StrukturLog);
    if (target)
        *target = StrukturLog;
    return result;
}

void TdmMain::CloseTables()
{
    baseTablesOpen_ = false;
    // In the reverse order of opening: a module may lean on one added before it.
    for (auto module = subModules_.rbegin(); module != subModules_.rend(); ++module)
        (*module)->CloseTables();
    for (TDataSet* ds :
         std::initializer_list<TDataSet*>{&ADOquKFRechte, &ADORechte, &ADOPersonen, &ADOquSchueler, &ADOGruppen,
                                          &ADOKlGr, &ADOJSub, &ADOJahre, &ADOFaecher, &ADOKlassen, &ADOSchueler})
        ds->Close();
    ADOConn.Close();
}

void TdmMain::RunInTransaction(const std::function<void()>& work)
{
    TADOTransaction trans(ADOConn);
    work();
    trans.Commit();
}

QVariant TdmMain::FirstValue(const QString& sql, const QVariant& def)
{
    TADOQuery q(&ADOConn);
    q.SQL.SetText(sql);
    q.Open();
    return q.IsEmpty() || q.Fields()[0]->IsNull() ? def : q.Fields()[0]->AsVariant();
}

// ---------------------------------------------------------------- settings rows

void TdmMain::WriteINIParam(int key, int value, const QString& name)
{
    if (!ADOINIParams.Active())
        ADOINIParams.Open();
    if (ADOINIParams.Locate("PTyp;Sort", QVariantList{ptINI, key})) {
        ADOINIParams.Edit();
        ADOINIParams.FieldByName("Flags")->SetAsInteger(value);
        ADOINIParams.FieldByName("Modified")->SetAsDateTime(Now());
        ADOINIParams.Post();
    } else {
        ADOINIParams.Append();
        ADOINIParams.FieldByName("PTyp")->SetAsInteger(ptINI);
        ADOINIParams.FieldByName("Sort")->SetAsInteger(key);
        ADOINIParams.FieldByName("Bezeichnung")->SetAsString(name);
        ADOINIParams.FieldByName("Anmerkung")->SetAsString("INI - Nur für internen Gebrauch!");
        ADOINIParams.FieldByName("Flags")->SetAsInteger(value);
        ADOINIParams.Post();
    }
}

void TdmMain::SaveINIParams()
{
    WriteINIParam(1, AktSchnittart, "AktSchnittart");
    WriteINIParam(2, SchuelerSort, "AktSort");
    WriteINIParam(3, static_cast<int>(Round(cTendenz * 100)), "cTendenz");
    WriteINIParam(4, ToCut, "ToCut");
}
