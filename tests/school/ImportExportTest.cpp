// Students read from delimited text files through the import window, and a
// class written to a file and read back unchanged.

#include "StudentFixture.h"
#include "core/Uflagbox.h"
#include "platform/DBCtrls.h"
#include "platform/DelimitedText.h"
#include "school/uDmSchule.h"
#include "school/uImpForm.h"
#include "support/TextSamples.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>

namespace {

// The fixture puts two students into 5a with catalogue numbers 1 and 2 and one student into 5b
// with number 7, so numbers given on import can be traced; 5a is the current class.
class ImportTest : public StudentProgramTest {
protected:
    void SetUp() override
    {
        StudentProgramTest::SetUp();
        // The separator and the quote character are global, and one test below changes them, so
        // each test starts from ';' and '"'.
        TrennChar = u';';
        FieldChar = u'"';
        year = AddYear("2009/10", 1);
        k5a = AddKlasse(year, "5a");
        k5b = AddKlasse(year, "5b");
        AddStudent({1, 1, "Alt", "Anna"}, k5a);
        AddStudent({2, 2, "Berg", "Bernd"}, k5a);
        AddStudent({3, 7, "Carl", "Clara"}, k5b);
        Reload();
        ShowTab(TFraSchueler::tabStamm);
        ASSERT_EQ(dmMain->GetAktKlasseID(), k5a);
    }

    void TearDown() override
    {
        // The import form is destroyed before the base teardown runs.
        form.reset();
        StudentProgramTest::TearDown();
    }

    QString write(const QByteArray& bytes)
    {
        // Every call writes to the same path, overwriting what an earlier case left there.
        const QString name = Path("schueler.txt");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }

    TImpForm& open(const QString& file, bool header)
    {
        form = std::make_unique<TImpForm>();
        form->Show();
        // The header checkbox is set before the file is chosen, so the first line is read as field
        // names.
        form->cbFirstLine->setChecked(header);
        form->SetFileName(file);
        return *form;
    }

    int destRow(const QString& feld) const
    {
        // Row 0 is the grid's title row; a field name that is not found fails the test and yields
        // -1.
        for (int r = 1; r < form->DestGrid->RowCount(); ++r)
            if (form->DestGrid->Cells(0, r) == feld)
                return r;
        ADD_FAILURE() << feld.toStdString();
        return -1;
    }

    // Drags source field (from 0) onto the student column as the mouse does.
    void map(int field, const QString& feld)
    {
        TStringGrid& src = *form->srcGrid;
        // Source row field+1 holds field field, because row 0 is the title row; the min keeps the
        // top row inside the grid.
        src.SetTopRow(std::min(field + 1, src.RowCount() - 1));
        const TRect from = src.CellRect(0, field + 1);
        // The points lie 3 pixels inside each cell, and the drop happens only after
        // DestGridDragOver has accepted it.
        auto dragged = form->srcGridStartDrag(from.Left + 3, from.Top + 3);
        ASSERT_TRUE(dragged) << field;
        TMatrix& dest = *form->DestGrid;
        const int row = destRow(feld);
        dest.SetTopRow(row);
        const TRect to = dest.CellRect(1, row);
        ASSERT_TRUE(form->DestGridDragOver(*dragged, to.Left + 3, to.Top + 3));
        form->DestGridDragDrop(*dragged, to.Left + 3, to.Top + 3);
    }

    void type(const QString& feld, const QString& text)
    {
        TMatrix& dest = *form->DestGrid;
        // Column 1 of the field's row is edited in place; CommitEdit stores the typed text in the
        // grid.
        dest.SetTopRow(destRow(feld));
        dest.SetCol(1);
        dest.SetRow(destRow(feld));
        dest.SetEditorMode(true);
        dest.InplaceEditor()->selectAll();
        QTest::keyClicks(dest.InplaceEditor(), text);
        dest.CommitEdit();
    }

    // 0 means the current class and -1 means none, as the tests below show.
    void chooseKlasse(int kid) { form->SetZielKlasse(kid); }

    QStringList protocol() const { return form->edProt->toPlainText().split('\n'); }

    QVariant field(int SID, const QString& feld)
    {
        return Value("SELECT " + feld + " FROM Schueler WHERE SID=" + QString::number(SID));
    }

    // "Famname Vorname" of each student the imports added, in their order.
    QStringList imported()
    {
        QStringList names;
        // Students added by imports get SIDs from 4 upward, after the fixture's three.
        for (int sid = 4; sid <= Count("SELECT MAX(SID) FROM Schueler"); ++sid)
            names << field(sid, "Famname").toString() + " " + field(sid, "Vorname").toString();
        return names;
    }

    void forgetImported()
    {
        // Memberships are deleted together with the students, so the next import's Gruppen counts
        // start from the fixture's three.
        Sql("DELETE FROM Gruppen WHERE SID > 3");
        Sql("DELETE FROM Schueler WHERE SID > 3");
    }

    std::unique_ptr<TImpForm> form;
    int year = 0, k5a = 0, k5b = 0;
};

// A spreadsheet's file: Windows-1252, CR LF, a header, an empty row below.
const QByteArray kTabelle =
    "Nachname;Vorname;Geburtstag;Bemerkung\r\n"
    "M\xFCller;J\xFCrgen;05.03.2000;\"kommt sp\xE4ter; Bus\"\r\n"
    "Wei\xDF;Gr\xE9ta;;\r\n"
    ";;;\r\n";

// A table a spreadsheet saves as "Unicode text": tab-separated, an empty
// row below it.
const QString kUnicodeTabelle = QString::fromUtf8(
    "Nachname\tVorname\tOrt\r\n"
    "Müller\tJürgen\tGroß Köris\r\n"
    "Şahin\tŁukasz\t\"Köln; Deutz\"\r\n"
    "\t\t\r\n");

QByteArray programBytes()
{
    // The first 200 KiB of the running test binary serve as content that is not text.
    QFile self(QCoreApplication::applicationFilePath());
    EXPECT_TRUE(self.open(QIODevice::ReadOnly));
    return self.read(200 * 1024);
}

QByteArray randomBytes()
{
    // The fixed seed 39 gives the same 256 KiB on every run.
    QRandomGenerator random(39);
    QByteArray bytes(256 * 1024, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random.bounded(256));
    return bytes;
}

}  // namespace

// Each file is read as a user saved it, or refused before anything is
// stored when it is no text.
TEST_F(ImportTest, EachFileIsReadByItsEncodingAndOneThatIsNoTextIsRefused)
{
    enum Outcome { Stored, RefusedWhenChosen, RefusedOnImport };
    struct FileCase {
        const char* what;
        QByteArray bytes;
        QString trennzeichen;
        Outcome outcome;
        QStringList namen;  // the students stored
        QString hinweis;    // a line of the protocol
        QStringList orte;   // the third field of each, when there is one
    };
    const QStringList unicodeNamen = {QString::fromUtf8("Müller Jürgen"), QString::fromUtf8("Şahin Łukasz")};
    const QStringList unicodeOrte = {QString::fromUtf8("Groß Köris"), QString::fromUtf8("Köln; Deutz")};
    const FileCase cases[] = {
        {"UTF-16 LE", Utf16WithMark(kUnicodeTabelle, false), "#9", Stored, unicodeNamen, "2 Datensätze OK. ",
         unicodeOrte},
        {"UTF-16 BE", Utf16WithMark(kUnicodeTabelle, true), "#9", Stored, unicodeNamen, "2 Datensätze OK. ",
         unicodeOrte},
        {"UTF-8 with one line in Windows-1252",
         "Nachname;Vorname\r\nM\xC3\xBCller;J\xC3\xBCrgen\r\nWei\xDF;Gr\xE9ta\r\n\xC3\x96zt\xC3\xBCrk;\xC3\x87"
         "a\xC4\x9F"
         "la\r\n",
         ";",
         Stored,
         {QString::fromUtf8("Müller Jürgen"), QString::fromUtf8("Weiß Gréta"), QString::fromUtf8("Öztürk Çağla")},
         "Zeile 3: Zeichen, die kein UTF-8 sind, als Windows-1252 gelesen.",
         {}},
        {"a program", programBytes(), ";", RefusedWhenChosen, {}, {}, {}},
        {"random bytes", randomBytes(), ";", RefusedWhenChosen, {}, {}, {}},
        {"text with a program behind it",
         "Nachname;Vorname\r\nErst;Eva\r\nZweit;Zoe\r\n" + programBytes(),
         ";",
         RefusedOnImport,
         {},
         "Der Import wurde abgebrochen, es wurde nichts gespeichert: Die Datei",
         {}},
    };
    // SCOPED_TRACE adds the case name to every failure reported inside the loop.
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        forgetImported();
        const QString name = write(c.bytes);
        // A file that is no text is refused as soon as it is chosen, so the answer must be
        // registered before SetFileName.
        if (c.outcome == RefusedWhenChosen)
            dialogs->Answer("ist keine Textdatei", mrOk);
        form = std::make_unique<TImpForm>();
        form->Show();
        form->cbFirstLine->setChecked(true);
        form->edTrennChar->setText(c.trennzeichen);
        form->SetFileName(name);
        if (c.outcome == RefusedWhenChosen) {
            // A refused file leaves the file field at its placeholder and the source grid empty,
            // and pressing import then asks for a file.
            EXPECT_EQ(form->edFileName->text(), QString::fromUtf8("  << Datei wählen >>"));
            EXPECT_EQ(form->srcGrid->Cells(0, 1), "");
            dialogs->Answer("Bitte wählen Sie zuerst die Datei", mrOk);
            form->btnImport->Click();
            EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 3);
            continue;
        }
        map(0, "Famname");
        map(1, "Vorname");
        if (!c.orte.isEmpty())
            map(2, "Ort");
        chooseKlasse(k5a);
        if (c.outcome == RefusedOnImport)
            dialogs->Answer("ist keine Textdatei: Zeile 4 enthält Nullbytes", mrOk);
        form->btnImport->Click();
        EXPECT_EQ(imported(), c.namen);
        // Every stored student also joins 5a, on top of the fixture's three memberships.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen"), 3 + c.namen.size());
        const QStringList p = protocol();
        EXPECT_TRUE(std::any_of(p.begin(), p.end(), [&](const QString& line) { return line.startsWith(c.hinweis); }))
            << p.join('\n').toStdString();
        for (int i = 0; i < c.orte.size(); ++i)
            EXPECT_EQ(field(4 + i, "Ort").toString(), c.orte[i]);
        // Done confirms that every answer registered for this case was used.
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    }
}

// A long import shows its progress; "Abbrechen" leaves the database as it
// was, and the next import starts from there.
TEST_F(ImportTest, ACancelledImportStoresNothing)
{
    // 5000 data lines make the import long enough to show its progress.
    QByteArray bytes = "Nachname;Vorname\r\n";
    for (int i = 0; i < 5000; ++i)
        bytes += "Name" + QByteArray::number(i) + ";Vorname\r\n";
    const QString name = write(bytes);
    open(name, true);
    map(0, "Famname");
    map(1, "Vorname");
    chooseKlasse(0);
    // Progress positions count bytes of the file, as the check against bytes.size() below shows;
    // the cancel is set for half of that.
    dialogs->CancelProgress("importiert", bytes.size() / 2);
    form->btnImport->Click();

    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(protocol(), (QStringList{"Protokoll:", "Der Import wurde abgebrochen, es wurde nichts gespeichert."}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen"), 3);
    // After the cancel the student record holds only the current student, not a row from the
    // discarded import.
    EXPECT_EQ(dmMain->ADOSchueler.RecordCount(), 1) << "the record holds no student that was not stored";
    EXPECT_EQ(dmMain->ADOSchueler.FieldByName("SID")->AsInteger(), dmMain->GetAktSchuelerID());
    EXPECT_EQ(dmSchule->NeuKlasse, 0);

    form->btnImport->Click();
    const QStringList p = protocol();
    // The 1004 lines are the title, 1000 named students, the note about the rest, the total, and
    // one closing line.
    EXPECT_EQ(p.size(), 1004) << "the first thousand students named, the rest counted";
    EXPECT_EQ(p.value(1000), "Datensatz importiert: Name999 Vorname");
    EXPECT_EQ(p.value(1001), "Weitere importierte Datensätze werden nicht einzeln genannt.");
    EXPECT_EQ(p.value(1002), "5000 Datensätze OK. ");
    ASSERT_EQ(dialogs->ProgressPositions.size(), 2u);
    EXPECT_EQ(dialogs->ProgressPositions[1], bytes.size()) << "shown to the end";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID=" + QString::number(k5a)), 5002);
    // Imported students continue 5a's numbering after 2, so they get 3 to 5002.
    EXPECT_EQ(field(4, "KatNr").toInt(), 3);
    EXPECT_EQ(field(5003, "KatNr").toInt(), 5002);
    EXPECT_EQ(Sids(dmMain->ADOquSchueler).size(), 5002);
}

TEST_F(ImportTest, FieldsDraggedOntoColumnsMakeStudentsOfTheTargetClassNumberedInIt)
{
    // The file has no byte-order mark and is not valid UTF-8, so it is read as Windows-1252, which
    // the protocol's first line reports.
    open(write(kTabelle), true);
    EXPECT_EQ(form->edLine1->text(), "Nachname;Vorname;Geburtstag;Bemerkung");
    EXPECT_EQ(form->srcGrid->Cells(0, 1), "Nachname");
    EXPECT_EQ(form->srcGrid->Cells(1, 1), QString::fromUtf8("Müller"));
    // The quoted field keeps its semicolon and loses its quotes.
    EXPECT_EQ(form->srcGrid->Cells(1, 4), QString::fromUtf8("kommt später; Bus"));
    map(0, "Famname");
    map(1, "Vorname");
    map(2, "GebDat");
    map(3, "Anmerkung");
    // Column 1 shows the source field's name and column 2 the first data value.
    EXPECT_EQ(form->DestGrid->Cells(1, destRow("Famname")), "Nachname");
    EXPECT_EQ(form->DestGrid->Cells(2, destRow("Famname")), QString::fromUtf8("Müller"));
    // The current class is 5a; the students go to 5b, whose last number is 7.
    chooseKlasse(k5b);
    form->btnImport->Click();

    EXPECT_EQ(protocol(), (QStringList{"Protokoll:", "Die Datei ist kein UTF-8; sie wurde als Windows-1252 gelesen.",
                                       QString::fromUtf8("Datensatz importiert: Müller Jürgen"),
                                       QString::fromUtf8("Datensatz importiert: Weiß Gréta"), "2 Datensätze OK. ",
                                       "Doppelclick entfernt Protokoll..."}));
    EXPECT_EQ(form->DstLabel->text(), "Protokoll");
    EXPECT_EQ(field(4, "Famname").toString(), QString::fromUtf8("Müller"));
    EXPECT_EQ(field(4, "Anmerkung").toString(), QString::fromUtf8("kommt später; Bus"));
    EXPECT_EQ(DateToStr(field(4, "GebDat").toDouble()), "05.03.2000");
    EXPECT_TRUE(field(5, "GebDat").isNull());
    // The highest number in 5b is 7, so the new students get 8 and 9.
    EXPECT_EQ(field(4, "KatNr").toInt(), 8);
    EXPECT_EQ(field(5, "KatNr").toInt(), 9);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID=" + QString::number(k5b)), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 5) << "the empty row is no student";
    EXPECT_EQ(dmSchule->NeuKlasse, 0);
    // The student page still lists 5a, the current class, so the list holds only SIDs 1 and 2.
    EXPECT_EQ(Sids(dmMain->ADOquSchueler), (QList<int>{1, 2}));
    // The record follows the page's list again, and its controls show it.
    EXPECT_EQ(dmMain->ADOSchueler.MasterSource(), &dmMain->dsquSchueler);
    EXPECT_EQ(FraSchueler->dbedFamname->text(), dmMain->ADOSchueler.FieldByName("Famname")->AsString());
    EXPECT_EQ(dmMain->GetAktSchuelerID(), dmMain->ADOquSchueler.FieldByName("SID")->AsInteger());

    // Into the current class the numbers continue there.
    form->SetZielKlasse(0);
    // Target 0 resolves to the current class 5a, where numbering continues with 3 and 4 after the
    // fixture's 1 and 2.
    form->btnImport->Click();
    EXPECT_EQ(form->ZielKlasse(), k5a);
    EXPECT_EQ(field(6, "KatNr").toInt(), 3);
    EXPECT_EQ(field(7, "KatNr").toInt(), 4);
    EXPECT_EQ(Sids(dmMain->ADOquSchueler), (QList<int>{1, 2, 6, 7}));
}

TEST_F(ImportTest, ASecondDropReplacesTheColumnItTakes)
{
    open(write(kTabelle), true);
    map(0, "Famname");
    // Dropping the second field onto Famname replaces the first mapping, so Famname takes the
    // Vorname column.
    map(1, "Famname");
    EXPECT_EQ(form->DestGrid->Cells(1, destRow("Famname")), "Vorname");
    chooseKlasse(k5a);
    form->btnImport->Click();
    EXPECT_EQ(field(4, "Famname").toString(), QString::fromUtf8("Jürgen"));
}

TEST_F(ImportTest, ATypedTextReplacesTheMappingAndGoesToEveryStudent)
{
    open(write(kTabelle), true);
    map(0, "Famname");
    map(1, "Ort");
    // Typed text removes the dragged mapping, and the same value is stored for every student.
    type("Ort", "Neustadt");
    EXPECT_FALSE(form->DestGrid->GetCellObject(1, destRow("Ort")));
    EXPECT_EQ(form->DestGrid->Cells(2, destRow("Ort")), "Neustadt");
    chooseKlasse(k5a);
    form->btnImport->Click();
    EXPECT_EQ(field(4, "Ort").toString(), "Neustadt");
    EXPECT_EQ(field(5, "Ort").toString(), "Neustadt");
}

TEST_F(ImportTest, CharacterCodesNameTheSeparatorAndANonNumberKeepsTheOldOne)
{
    // The header is off, so every line counts as data and the fields get generic names.
    open(write("Huber\tAnna;Maria\t'x\ty'\r\n"), false);
    // "#9" is read as a decimal character code, here tab; "#39" sets the apostrophe as quote
    // character, so 'x\ty' is read as one field.
    form->edTrennChar->setText("#9");
    EXPECT_EQ(TrennChar, u'\t');
    EXPECT_EQ(form->srcGrid->Cells(1, 2), "Anna;Maria");
    form->edFieldChar->setText("#39");
    EXPECT_EQ(form->srcGrid->Cells(1, 3), "x\ty");
    EXPECT_FALSE(form->lbZeichen->isVisible());

    // A code that is no number keeps the previous separator and shows the hint label until a valid
    // code is entered.
    form->edTrennChar->setText("#ab");
    EXPECT_EQ(TrennChar, u'\t');
    EXPECT_TRUE(form->lbZeichen->isVisible());
    EXPECT_EQ(form->lbZeichen->text(), QString::fromUtf8("„#ab“ ist kein Zeichencode; es gilt weiter „#9“."));
    form->edTrennChar->setText("#59");
    EXPECT_EQ(TrennChar, u';');
    EXPECT_FALSE(form->lbZeichen->isVisible());
    // Split at ';' the line gives two fields, and the rows that a longer split left behind lose
    // their names but stay in the grid.
    EXPECT_EQ(form->srcGrid->Cells(0, 1), "Feld 0");
    EXPECT_EQ(form->srcGrid->Cells(1, 1), "Huber\tAnna");
    EXPECT_EQ(form->srcGrid->Cells(1, 2), "Maria\t'x\ty'");
    EXPECT_EQ(form->srcGrid->Cells(0, 3), "") << "the grid keeps its rows but not their names";
}

TEST_F(ImportTest, AFailedLineIsNamedWithItsFieldAndTheOthersAreStoredWhole)
{
    // 41 characters is more than the family name may hold, so that line fails with "zu lang".
    const QByteArray longName(41, 'x');
    open(write("Name;Vorname;Geboren;Kat\n"
               "Erst;Eva;01.02.2003;\n"
               "Zweit;Zoe;31.02.2003;\n"
               "\n"
               "" +
               longName +
               ";Max;;\n"
               "Viert;Vera;;12a\n"
               "Kurz\n"
               "Letzt;Lea;;\"7\"\n"),
         true);
    map(0, "Famname");
    map(1, "Vorname");
    map(2, "GebDat");
    map(3, "KatNr");
    chooseKlasse(k5a);
    form->btnImport->Click();

    const QStringList p = protocol();
    ASSERT_EQ(p.size(), 9) << p.join('\n').toStdString();
    EXPECT_EQ(p[1], "Datensatz importiert: Erst Eva");
    EXPECT_TRUE(p[2].startsWith("Fehler bei: Zweit Zoe (Zeile 3, Feld GebDat): ")) << p[2].toStdString();
    EXPECT_TRUE(p[3].startsWith("Fehler bei: " + longName + " Max (Zeile 5, Feld Famname): ")) << p[3].toStdString();
    EXPECT_TRUE(p[3].contains("zu lang"));
    EXPECT_TRUE(p[4].startsWith("Fehler bei: Viert Vera (Zeile 6, Feld KatNr): ")) << p[4].toStdString();
    EXPECT_EQ(p[5], "Datensatz importiert: Kurz ") << "a line shorter than the mapping leaves the rest empty";
    EXPECT_EQ(p[6], "Datensatz importiert: Letzt Lea");
    EXPECT_EQ(p[7], "3 Datensätze OK. ");

    // Failed lines store neither a student nor a membership, so only three students are added.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 6);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE SID NOT IN (SELECT SID FROM Schueler)"), 0);
    EXPECT_EQ(field(4, "Famname").toString(), "Erst");
    EXPECT_EQ(field(5, "Famname").toString(), "Kurz");
    EXPECT_TRUE(field(5, "Vorname").isNull());
    EXPECT_EQ(field(6, "Famname").toString(), "Letzt");
    // Students without a number continue 5a after 2, and the quoted 7 is stored as it was given.
    EXPECT_EQ(QList<int>({field(4, "KatNr").toInt(), field(5, "KatNr").toInt(), field(6, "KatNr").toInt()}),
              (QList<int>{3, 4, 7}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID=" + QString::number(k5a)), 5);
}

TEST_F(ImportTest, WithoutAClassTheStudentsJoinNone)
{
    open(write(kTabelle), true);
    map(0, "Famname");
    // -1 stores the students without any class, and NewSID is back at 0 afterwards.
    chooseKlasse(-1);
    form->btnImport->Click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 5);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE SID>3"), 0);
    EXPECT_EQ(dmSchule->NewSID, 0);
}

TEST_F(ImportTest, AFileLeftUnchosenIsAskedFor)
{
    // A path that does not exist leaves the file unchosen.
    open(Path("fehlt.txt"), true);
    EXPECT_EQ(form->edFileName->text(), QString::fromUtf8("  << Datei wählen >>"));
    dialogs->Answer("Bitte wählen Sie zuerst die Datei", mrOk);
    form->btnImport->Click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Schueler"), 3);
}

// Spreadsheets save ".csv"; the dialog shows those files and the ".txt" ones.
TEST_F(ImportTest, TheFileDialogShowsCsvFiles)
{
    const QString csv = Path("klasse.csv");
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name;Vorname\r\nHuber;Anna\r\n");
    f.close();
    form = std::make_unique<TImpForm>();
    form->Show();
    dialogs->OpenFile(csv);
    form->btnFile->Click();
    ASSERT_EQ(dialogs->FileRequests.size(), 1u);
    // The filter is written in the pipe form, and QtFilterOf turns it into Qt's ";;" list.
    const QStringList filters = QtFilterOf(dialogs->FileRequests[0].Filter).split(";;");
    EXPECT_EQ(filters.value(0), "Textdateien (*.txt *.csv)");
    EXPECT_TRUE(filters.contains("strukturierte Textdateien (*.txt)"));
    EXPECT_TRUE(filters.contains("alle Dateien (*.*)"));
    // FilterIndex counts from 1, so the text filter with .csv is preselected.
    EXPECT_EQ(dialogs->FileRequests[0].FilterIndex, 1);
    EXPECT_EQ(form->FileName(), csv);
    EXPECT_EQ(form->edLine1->text(), "Name;Vorname");
}

TEST_F(ImportTest, TheFileMenuOpensTheImportWindow)
{
    bool seen = false;
    // The checks are stored in `seen` because the handler runs inside Execute, while the window is
    // open.
    dialogs->OnForm("ImpForm", [&](TForm& f) {
        auto& imp = dynamic_cast<TImpForm&>(f);
        seen = imp.Caption() == "QM: Datenimport" && imp.ZielKlasse() == 0 &&
               ComboItems(imp.cbZKlasse) == (QStringList{"Keine Klasse", "Aktuelle Klasse", "5a", "5b"}) &&
               imp.DestGrid->RowCount() == 26;
        imp.btnClose->Click();
    });
    ASSERT_TRUE(FrmMain->mnDatei->actions().contains(FraSchueler->acImport));
    FraSchueler->acImport->Execute();
    EXPECT_TRUE(seen);
}

// ---------------------------------------------------------------- export

namespace {

class ExportTest : public ImportTest {
protected:
    // A class whose texts need every care of the file format.
    void fillClass()
    {
        // The first student gets non-ASCII letters, a leading zero in the postcode and an
        // apostrophe in an address name.
        Sql(
            QString::fromUtf8("UPDATE Schueler SET Famname='Weiß-Öztürk', Vorname='Łukasz', Geschlecht=TRUE, "
                              "Strasse='Am Bach 3', PLZ='01234', Ort='Groß Köris', ADR1N='Frau O''Neill', "
                              "RID=1 WHERE SID=1"));
        TADOQuery q(&dmMain->ADOConn);
        // The remark goes in through a parameter because it holds quotes, a separator and a CR LF
        // line break.
        q.SQL.SetText("UPDATE Schueler SET Anmerkung=:A WHERE SID=1");
        q.Parameters.ParamByName("A")->Value = "Allergie; bringt \"Atteste\" mit\r\nzweite Zeile";
        q.ExecSQL();
        Sql(
            QString::fromUtf8("UPDATE Schueler SET Vorname='D''Angelo', TelNr='0815; 4711', Zusatz='\"Ben\"' "
                              "WHERE SID=2"));
        // PTyp 7 rows are what RID refers to, and the export writes this row's name as Religion.
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (7, 1, 'ev.', 0)");
        dmMain->SetSchuelerSort(0);
        Sql("UPDATE Schueler SET RID=(SELECT MAX(PID) FROM Params WHERE PTyp=7) WHERE SID=1");
        Reload();
    }

    QString exportFile()
    {
        const QString name = Path("Schueler-5a.txt");
        // The scripted save answer decides where acSExport writes the file.
        dialogs->SaveFile(name);
        FraSchueler->acSExport->Execute();
        return name;
    }
};

}  // namespace

TEST_F(ExportTest, TheClassIsWrittenAsASpreadsheetReadsIt)
{
    fillClass();
    const QString name = exportFile();
    ASSERT_EQ(dialogs->FileRequests.size(), 1u);
    EXPECT_EQ(dialogs->FileRequests[0].FileName, "Schueler-5a");
    EXPECT_EQ(dialogs->FileRequests[0].DefaultExt, "txt");
    EXPECT_EQ(dialogs->FileRequests[0].Filter, "Textdateien (*.txt)|*.txt|Tabellen (*.db)|*.db");

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file begins with the UTF-8 byte-order mark and a header of 41 field names ending in CR
    // LF.
    const QByteArray header =
        "\xEF\xBB\xBFSID;KatNr;Famname;Vorname;GebDat;Geschlecht;Zusatz;Strasse;PLZ;Ort;TelNr;ADR1N;ADR1P;ADR1O;"
        "ADR1T1;ADR1T2;ADR2N;ADR2P;ADR2O;ADR2T1;ADR2T2;Anmerkung;RID;MID;LID;VKID;Flags;Abgemeldet;KID;gKID;Gesname;"
        "ADR1S;ADR2S;ADR1I;ADR2I;Religion;Staatsb;MSpr;Klasse;Modified;PalmID\r\n";
    EXPECT_TRUE(bytes.startsWith(header)) << bytes.left(400).toStdString();
    // Three records are the header and the two students of 5a.
    const auto records = SplitDelimited(ReadTextFile(name), u';', u'"');
    ASSERT_EQ(records.size(), 3u);
    const QStringList first = records[1].Fields;
    ASSERT_EQ(first.size(), 41);
    EXPECT_EQ(first.mid(0, 6), (QStringList{"1", "1", QString::fromUtf8("Weiß-Öztürk"), QString::fromUtf8("Łukasz"),
                                            "01.01.2000", "M"}));
    // Index 21 is Anmerkung, 30 Gesname, 35 Religion and 38 Klasse, as in the header; the remark
    // comes back with its line break.
    EXPECT_EQ(first[21], "Allergie; bringt \"Atteste\" mit\r\nzweite Zeile");
    EXPECT_EQ(first[30], "") << "Gesname";
    EXPECT_EQ(first[35], "ev.");
    EXPECT_EQ(first[38], "5a");
    EXPECT_EQ(records[2].Fields[5], "W");
    // Quotes inside a quoted field are doubled in the file.
    EXPECT_TRUE(bytes.contains(";\"Allergie; bringt \"\"Atteste\"\" mit\r\nzweite Zeile\";"));
}

TEST_F(ExportTest, AnExportedClassImportsBackWithEveryFieldEqual)
{
    fillClass();
    const QString name = exportFile();
    const int k6a = AddKlasse(year, "6a");
    Reload();

    open(name, true);
    const QStringList header = SplitDelimitedLine(FirstLineOf(ReadTextFile(name)), u';', u'"');
    // Each import field is dragged from its column in the exported header.
    for (const auto& feld : TdmSchule::ImportFelder())
        map(static_cast<int>(header.indexOf(feld.Name)), feld.Name);
    chooseKlasse(k6a);
    form->btnImport->Click();
    ASSERT_EQ(protocol().value(3), "2 Datensätze OK. ") << protocol().join('\n').toStdString();

    for (const auto& feld : TdmSchule::ImportFelder())
        for (int sid : {1, 2})
            EXPECT_EQ(field(sid, feld.Name).toString(), field(sid + 3, feld.Name).toString())
                << feld.Name << " " << sid;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Gruppen WHERE KID=" + QString::number(k6a)), 2);
}

// Class names such as "7/1" hold characters no file name can.
TEST_F(ExportTest, TheProposedNameReplacesWhatAFileNameCannotHold)
{
    // Slash, backslash, colon, asterisk, question mark, double quote, angle brackets and bar each
    // become an underscore in the proposed name.
    const std::pair<const char*, const char*> cases[] = {
        {"7/1", "Schueler-7_1"}, {"7\\1", "Schueler-7_1"}, {"Q1:*?", "Schueler-Q1___"}, {"\"<>|", "Schueler-____"}};
    for (auto [kurz, proposed] : cases) {
        const int kid = AddKlasse(year, kurz);
        Reload();
        Choose(FraSchueler->cbKlasse0, kid);
        ASSERT_EQ(dmMain->GetAktKlasseKurz(), kurz);
        // The empty answer only ends the dialog; just the proposed name in the request is checked.
        dialogs->SaveFile(QString());
        FraSchueler->acSExport->Execute();
        EXPECT_EQ(dialogs->FileRequests.back().FileName, proposed) << kurz;
    }
}

TEST_F(ExportTest, TheExportFollowsTheSortAndAnEmptyClassGivesTheHeaderOnly)
{
    // With sort 1 the export lists Berg before Zorn, although Zorn has the lower SID.
    dmMain->SetSchuelerSort(1);
    Sql("UPDATE Schueler SET Famname='Zorn' WHERE SID=1");
    Reload();
    auto records = SplitDelimited(ReadTextFile(exportFile()), u';', u'"');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].Fields[2], "Berg");
    EXPECT_EQ(records[2].Fields[2], "Zorn");

    const int leer = AddKlasse(year, "6c");
    Reload();
    Choose(FraSchueler->cbKlasse0, leer);
    records = SplitDelimited(ReadTextFile(exportFile()), u';', u'"');
    // A class without students exports the header record alone.
    EXPECT_EQ(records.size(), 1u);
}
