/*
 * Checks how the layer types fields from declared column types or from the values of query
 * expressions, and how each field converts, checks and stores values: booleans as -1 and 0, dates
 * as day numbers, numbers with a comma as decimal separator, text limited to its column's length,
 * blobs as raw bytes. Further tests cover the text and change events, fields declared with
 * AddField before opening, and finding fields by name in any case. Stored values are read back
 * with scalar, past the layer.
 */
#include "DbFixture.h"

#include <QDateTime>

TEST_F(DbTest, FieldsAreTypedFromTheSchemaAndFromExpressionValues)
{
    // One column per declared type name, and a single row so the dataset has a current record.
    sqlite(
        "CREATE TABLE Typen (ID INTEGER PRIMARY KEY AUTOINCREMENT, I INTEGER, S SMALLINT, B BYTE, F DOUBLE,"
        " D DATETIME, Ja BOOLEAN NOT NULL DEFAULT 0, T VARCHAR(12), M MEMO, MT MEMO TEXT, Bin BLOB);"
        "INSERT INTO Typen (I, T) VALUES (1, 'x');");
    TADOTable t(&conn);
    t.SetTableName("Typen");
    t.Open();
    struct Expect {
        const char* name;
        TFieldType type;
        int size;
    };
    const Expect expected[] = {
        {"ID", ftAutoInc, 0}, {"I", ftInteger, 0},  {"S", ftSmallint, 0}, {"B", ftByte, 0},
        {"F", ftFloat, 0},    {"D", ftDateTime, 0}, {"Ja", ftBoolean, 0}, {"T", ftWideString, 12},
        {"M", ftMemo, 0},     {"MT", ftMemo, 0},    {"Bin", ftBlob, 0},
    };
    ASSERT_EQ(t.FieldCount(), 11);  // the table's rowid is not a field
    for (const Expect& e : expected) {
        const TField* f = t.FieldByName(e.name);
        EXPECT_EQ(f->DataType(), e.type) << e.name;
        EXPECT_EQ(f->Size(), e.size) << e.name;
        EXPECT_EQ(f->OriginTable(), "Typen");
    }
    // The auto-number key cannot be set through its field.
    EXPECT_TRUE(t.FieldByName("ID")->ReadOnly());
    EXPECT_FALSE(t.FieldByName("I")->ReadOnly());

    addSchool();
    TADOQuery q(&conn);
    // Expression columns have no declared type, so the field type comes from the values: a count
    // and a maximum of integers give ftInteger, the average gives ftFloat, the joined names a wide
    // string.
    q.SQL.Add("SELECT COUNT(*) AS n, Famname || ' ' || Vorname AS GesName, MAX(SID) AS Top, AVG(KatNr) AS Mitte,");
    q.SQL.Add("  (SELECT MAX(SID) FROM Schueler WHERE SID > 100) AS Keiner FROM Schueler");
    q.Open();
    EXPECT_EQ(q.FieldByName("n")->DataType(), ftInteger);
    EXPECT_EQ(q.FieldByName("GesName")->DataType(), ftWideString);
    EXPECT_EQ(q.FieldByName("Top")->DataType(), ftInteger);
    EXPECT_EQ(q.FieldByName("Mitte")->DataType(), ftFloat);
    // The subquery finds no SID above 100 and yields NULL, yet its field is still typed integer;
    // AsInteger reads that NULL as 0.
    EXPECT_EQ(q.FieldByName("Keiner")->DataType(), ftInteger);
    EXPECT_TRUE(q.FieldByName("Keiner")->IsNull());
    EXPECT_EQ(q.FieldByName("Keiner")->AsInteger(), 0);
    EXPECT_TRUE(q.FieldByName("n")->ReadOnly());
    EXPECT_EQ(q.FieldByName("n")->AsInteger(), 4);
    // The average of KatNr 1 to 4 is 2.5, shown with a comma.
    EXPECT_EQ(q.FieldByName("Mitte")->AsString(), "2,5");
}

TEST_F(DbTest, BooleansAreStoredMinusOneAndZeroAndShownByDisplayValues)
{
    addSchool();
    TADOTable t(&conn);
    t.SetTableName("Schueler");
    t.SetIndexFieldNames("SID");
    t.Open();
    TField* sex = t.FieldByName("Geschlecht");
    // The first part is shown for true, the second for false; in SID order the stored 0, -1, 0, 0
    // read W, M, W, W.
    sex->SetDisplayValues("M;W");
    EXPECT_EQ(Column(t, "Geschlecht"), QStringList({"W", "M", "W", "W"}));
    t.First();
    EXPECT_EQ(sex->DisplayText(), "W");
    EXPECT_FALSE(sex->AsBoolean());
    t.Edit();
    sex->SetAsBoolean(true);
    t.Post();
    EXPECT_EQ(scalar("SELECT Geschlecht FROM Schueler WHERE SID=1").toInt(), -1);
    // Read as a variant, the stored -1 is the bool true.
    EXPECT_EQ(sex->AsVariant(), QVariant(true));

    t.Edit();
    // Text is matched against the display values without regard to case, so "w" means false and
    // stores 0.
    sex->SetAsString("w");
    t.Post();
    EXPECT_EQ(scalar("SELECT Geschlecht FROM Schueler WHERE SID=1").toInt(), 0);
    t.Edit();
    // Any nonzero number counts as true and is stored as -1, not as 1.
    sex->SetAsInteger(1);
    t.Post();
    EXPECT_EQ(scalar("SELECT Geschlecht FROM Schueler WHERE SID=1").toInt(), -1);
    t.Edit();
    // The column is NOT NULL with default 0, so clearing stores 0 and the field reads as not null
    // after the post.
    sex->Clear();
    t.Post();
    EXPECT_EQ(scalar("SELECT Geschlecht FROM Schueler WHERE SID=1").toInt(), 0);
    EXPECT_FALSE(sex->IsNull());
    t.Edit();
    // Text matching neither display value is refused with EConvertError; Cancel then leaves the
    // row as it was.
    EXPECT_THROW(sex->SetAsString("vielleicht"), EConvertError);
    t.Cancel();

    TField* gone = t.FieldByName("Abgemeldet");
    gone->SetDisplayValues("JA;NEIN");
    t.Append();
    t.FieldByName("SID")->SetAsInteger(9);
    // "ja" matches "JA", the true part of this field's display values.
    gone->SetAsString("ja");
    t.Post();
    EXPECT_EQ(scalar("SELECT Abgemeldet FROM Schueler WHERE SID=9").toInt(), -1);
    EXPECT_EQ(scalar("SELECT Geschlecht FROM Schueler WHERE SID=9").toInt(), 0);  // left to the default
    EXPECT_EQ(gone->DisplayText(), "JA");
    EXPECT_EQ(sex->DisplayText(), "W");
}

TEST_F(DbTest, DatesAreStoredAsDayNumbersAndShownGerman)
{
    addSchool();
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM Schueler ORDER BY SID");
    q.Open();
    TField* born = q.FieldByName("GebDat");
    // Day 36526 is 01.01.2000; a value with no time of day shows as date only.
    EXPECT_EQ(born->DisplayText(), "01.01.2000");
    EXPECT_EQ(born->AsDateTime(), 36526.0);
    q.Next();
    // 36600.5 is noon on 15.03.2000, so the time is shown too.
    EXPECT_EQ(born->DisplayText(), "15.03.2000 12:00:00");
    q.Edit();
    born->SetAsDateTime(EncodeDate(2009, 12, 31) + EncodeTime(14, 30, 0, 0));
    q.Post();
    // 31.12.2009 is day 40178, and 14:30 adds 14.5 of 24 hours.
    EXPECT_DOUBLE_EQ(scalar("SELECT GebDat FROM Schueler WHERE SID=2").toDouble(), 40178.0 + 14.5 / 24);
    q.Edit();
    // Day and month without leading zeros are read day first: 1 February 2009.
    born->SetAsString("1.2.2009");
    q.Post();
    EXPECT_EQ(scalar("SELECT GebDat FROM Schueler WHERE SID=2").toDouble(), EncodeDate(2009, 2, 1));
    q.Edit();
    born->SetAsVariant(QDate(2008, 5, 17));
    q.Post();
    EXPECT_EQ(scalar("SELECT GebDat FROM Schueler WHERE SID=2").toDouble(), EncodeDate(2008, 5, 17));
    q.Last();
    // Zach's NULL birth date shows as empty text.
    EXPECT_TRUE(born->IsNull());
    EXPECT_EQ(born->DisplayText(), "");
}

TEST_F(DbTest, DateTimeTextBeforeTheEpochIsStoredAndShownAsTyped)
{
    addSchool();
    {
        TADOQuery q(&conn);
        q.SQL.SetText("SELECT * FROM Schueler WHERE SID=2");
        q.Open();
        q.Edit();
        q.FieldByName("GebDat")->SetAsString("29.12.1899 06:00");
        q.Post();
    }
    // 29.12.1899 is day -1, and the 6 hours are stored as a further quarter in the same direction,
    // giving -1.25 rather than -0.75.
    EXPECT_DOUBLE_EQ(scalar("SELECT GebDat FROM Schueler WHERE SID=2").toDouble(), -1.25);
    conn.Close();
    conn.Open();
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM Schueler WHERE SID=2");
    q.Open();
    EXPECT_EQ(q.FieldByName("GebDat")->DisplayText(), "29.12.1899 06:00:00");
    EXPECT_EQ(DateTimeToQDateTime(q.FieldByName("GebDat")->AsDateTime()), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

TEST_F(DbTest, AStoredNumberNoDateOrWholeNumberCanHoldIsNoDateAndNoWrappedValue)
{
    addSchool();
    // 1e300 is no date at all, and -9.3e18 lies below the smallest 64-bit integer just as 1e19
    // lies above the largest.
    sqlite(
        "UPDATE Schueler SET GebDat = 1e300 WHERE SID=1; UPDATE Schueler SET GebDat = -9.3e18 WHERE SID=2;"
        "INSERT INTO Noten (SID, NGID, Wert) VALUES (1, 1, 1e19)");
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT * FROM Schueler WHERE SID<=2 ORDER BY SID");
    q.Open();
    for (int i = 0; i < 2; ++i, q.Next()) {
        EXPECT_EQ(q.FieldByName("GebDat")->DisplayText(), "");
        // Such values show as empty text and convert to an invalid QDate rather than to a wrapped
        // date.
        EXPECT_FALSE(DateTimeToQDate(q.FieldByName("GebDat")->AsDateTime()).isValid());
    }
    TADOTable t(&conn);
    t.SetTableName("Noten");
    t.Open();
    // A value outside the integer range throws instead of wrapping, while its text keeps the
    // exponent form.
    EXPECT_THROW(t.FieldByName("Wert")->AsInteger(), EDatabaseError);
    EXPECT_EQ(t.FieldByName("Wert")->AsString(), "1e+19");
}

TEST_F(DbTest, TextLongerThanItsColumnIsRefusedBeforeAnythingIsWritten)
{
    addSchool();
    TADOTable t(&conn);
    // The component name prefixes the layer's error messages, as the next test checks word for
    // word.
    t.SetName("ADOKlassen");
    t.SetTableName("Klassen");
    t.Open();
    t.Edit();
    try {
        // Six characters for a VARCHAR(5) column: refused with a message naming the field and its
        // limit.
        t.FieldByName("Kurz")->SetAsString("1ABCDE");
        FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("'Kurz'")) << e.Message.toStdString();
        EXPECT_TRUE(e.Message.contains("5 Zeichen")) << e.Message.toStdString();
    }
    // The refused text left no trace: the old value stays and the row is not marked modified.
    EXPECT_EQ(t.FieldByName("Kurz")->AsString(), "1A");
    EXPECT_FALSE(t.Modified());
    // Five characters though eight bytes in UTF-8, so the limit counts characters and this text is
    // accepted.
    t.FieldByName("Kurz")->SetAsString(QString::fromUtf8("1Ä ßü"));
    t.Post();
    EXPECT_EQ(scalar("SELECT Kurz FROM Klassen WHERE KID=1").toString(), QString::fromUtf8("1Ä ßü"));
}

TEST_F(DbTest, SettingAFieldOutsideEditingIsRefused)
{
    addSchool();
    TADOTable t(&conn);
    t.SetName("ADOKlassen");
    t.SetTableName("Klassen");
    try {
        t.Open();
        t.FieldByName("Lang")->SetAsString("x");
        FAIL() << "accepted";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "ADOKlassen: Datenmenge befindet sich nicht im Editier- oder Einfügemodus");
    }
    try {
        t.FieldByName("Gibtsnicht");
        FAIL() << "found";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message, "ADOKlassen: Feld 'Gibtsnicht' nicht gefunden.");
    }
    // FindField returns null where FieldByName throws, and both ignore case.
    EXPECT_EQ(t.FindField("gibtsnicht"), nullptr);
    EXPECT_EQ(t.FindField("kurz"), t.FieldByName("Kurz"));
}

TEST_F(DbTest, NumbersConvertAsThePlatformDid)
{
    sqlite("INSERT INTO Noten (SID, NGID, Wert, Punkte) VALUES (1, 1, 2.5, 12)");
    TADOTable t(&conn);
    t.SetTableName("Noten");
    t.Open();
    TField* wert = t.FieldByName("Wert");
    TField* punkte = t.FieldByName("Punkte");
    EXPECT_EQ(wert->AsString(), "2,5");
    EXPECT_EQ(wert->AsInteger(), 2);  // half to even
    EXPECT_EQ(wert->AsVariant(), QVariant(2.5));
    EXPECT_EQ(punkte->AsVariant(), QVariant(12));
    EXPECT_EQ(punkte->AsFloat(), 12.0);
    t.Edit();
    wert->SetAsString("3,75");
    EXPECT_EQ(wert->AsFloat(), 3.75);
    punkte->SetAsFloat(7.5);
    // 7.5 lies halfway between 7 and 8, and rounding to even gives 8.
    EXPECT_EQ(punkte->AsInteger(), 8);
    EXPECT_THROW(punkte->SetAsInteger(40000), EDatabaseError);  // SMALLINT
    EXPECT_THROW(punkte->SetAsString("zwölf"), EConvertError);
    // Neither refused set changed the value.
    EXPECT_EQ(punkte->AsInteger(), 8);
    // Empty text clears a number field to NULL, which Post stores and scalar reads as an invalid
    // value.
    punkte->SetAsString("");
    EXPECT_TRUE(punkte->IsNull());
    t.Post();
    EXPECT_EQ(scalar("SELECT Wert FROM Noten").toDouble(), 3.75);
    EXPECT_FALSE(scalar("SELECT Punkte FROM Noten").isValid());
}

TEST_F(DbTest, BlobsKeepTheirBytes)
{
    QByteArray bytes;
    // 1000 bytes running 0 to 255 and round again, so every byte value including zero is present.
    for (int i = 0; i < 1000; ++i)
        bytes.append(static_cast<char>(i % 256));
    TADOTable t(&conn);
    t.SetTableName("Noten");
    t.Open();
    t.Append();
    TField* parts = t.FieldByName("Teilnoten");
    EXPECT_TRUE(parts->IsBlob());
    parts->SetAsBytes(bytes);
    t.Post();
    EXPECT_EQ(scalar("SELECT Teilnoten FROM Noten").toByteArray(), bytes);
    t.Close();
    t.Open();
    EXPECT_EQ(parts->AsBytes(), bytes);
    // Each byte maps to one Latin-1 character, so the string form converts back to the same bytes.
    EXPECT_EQ(parts->AsString().toLatin1(), bytes);  // the byte buffer of old
    EXPECT_EQ(parts->DisplayText(), "(BLOB)");

    QTemporaryDir files;
    parts->SaveToFile(files.filePath("bild.bmp"));
    EXPECT_EQ(FileBytes(files.filePath("bild.bmp")), bytes);
    t.Edit();
    QFile f(files.filePath("anders.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length keeps the zero byte a C string would end at.
    f.write("\0\1\2", 3);
    f.close();
    parts->LoadFromFile(files.filePath("anders.bin"));
    EXPECT_THROW(parts->LoadFromFile(files.filePath("fehlt.bin")), EDatabaseError);
    t.Post();
    EXPECT_EQ(scalar("SELECT Teilnoten FROM Noten").toByteArray(), QByteArray("\0\1\2", 3));
}

TEST_F(DbTest, TextEventsAndChangeNotice)
{
    addSchool();
    TADOTable t(&conn);
    t.SetTableName("Klassen");
    t.Open();
    TField* kurz = t.FieldByName("Kurz");
    // display is true when DisplayText asks and false for Text, so only the shown form gets the
    // prefix.
    kurz->OnGetText = [](TField* f, QString& text, bool display) {
        text = display ? "Klasse " + f->AsString() : f->AsString();
    };
    // The handler takes the place of the normal text conversion and writes upper case through
    // SetAsString.
    kurz->OnSetText = [](TField* f, const QString& text) { f->SetAsString(text.toUpper()); };
    QStringList changes;
    kurz->OnChange = [&](TField* f) { changes << f->AsString(); };
    EXPECT_EQ(kurz->DisplayText(), "Klasse 1A");
    EXPECT_EQ(kurz->Text(), "1A");
    t.Edit();
    kurz->SetText("1c");
    // OnChange fires once, with the value after the handler's conversion.
    EXPECT_EQ(changes, QStringList({"1C"}));
    t.Post();
    EXPECT_EQ(scalar("SELECT Kurz FROM Klassen WHERE KID=1").toString(), "1C");
}

TEST_F(DbTest, FieldsDeclaredAheadKeepTheirSettingsAndObjects)
{
    addSchool();
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT SID, Geschlecht FROM Schueler ORDER BY SID");
    // Declared before the first open, this field object is bound to the matching column at each
    // open and keeps its display settings.
    TField* sex = q.AddField("Geschlecht", ftBoolean, fkData);
    sex->SetDisplayValues("M;W");
    sex->SetDisplayLabel("Geschlecht (M/W)");
    EXPECT_EQ(q.FieldByName("Geschlecht"), sex);  // known before the first opening
    EXPECT_TRUE(sex->IsNull());
    q.Open();
    EXPECT_EQ(q.FieldByName("geschlecht"), sex);
    EXPECT_EQ(Column(q, "Geschlecht"), QStringList({"W", "M", "W", "W"}));
    TField* sid = q.FieldByName("SID");
    q.Close();
    q.Open();
    EXPECT_EQ(q.FieldByName("SID"), sid);  // a field object outlives closing
    EXPECT_EQ(q.FieldByName("Geschlecht"), sex);
    EXPECT_EQ(sex->DisplayLabel(), "Geschlecht (M/W)");
    // A field nobody relabelled shows its name.
    EXPECT_EQ(sid->DisplayLabel(), "SID");

    q.SQL.SetText("SELECT SID FROM Schueler");
    // Opening a result that lacks a declared field throws and leaves the query closed.
    EXPECT_THROW(q.Open(), EDatabaseError);  // the declared field is missing
    EXPECT_FALSE(q.Active());
    EXPECT_TRUE(sid->AsString().isEmpty());
}

TEST_F(DbTest, FieldsAreFoundByNameInAnyCaseFromTextOrUtf8)
{
    addSchool();
    TADOQuery q(&conn);
    q.SQL.SetText("SELECT SID, Famname AS [Größe], KatNr, KID FROM Schueler ORDER BY SID");
    // A calculated field of size 20 with no column behind it.
    TField* declared = q.AddField("Anzeige", ftString, fkCalculated, 20);
    EXPECT_EQ(q.FindField("anzeige"), declared);  // found while closed
    q.Open();
    TField* sid = q.FieldByName(QStringLiteral("SID"));
    for (const char* name : {"SID", "sid", "Sid"})
        EXPECT_EQ(q.FieldByName(name), sid) << name;
    EXPECT_EQ(q.FindField(QStringLiteral("sId")), sid);
    TField* size = q.FieldByName(QString::fromUtf8("Größe"));
    // Case is ignored for non-ASCII letters too; ß stays as it is in the upper-case spelling.
    EXPECT_EQ(q.FieldByName("größe"), size);
    EXPECT_EQ(q.FieldByName("GRÖßE"), size);
    // Only the whole name matches: a spelling with ss, a prefix, a longer name or an empty name
    // find nothing.
    EXPECT_EQ(q.FindField("Grösse"), nullptr);
    EXPECT_EQ(q.FindField("KI"), nullptr);
    EXPECT_EQ(q.FindField("KIDS"), nullptr);
    EXPECT_EQ(q.FindField(""), nullptr);
    EXPECT_EQ(q.FieldByName("ANZEIGE"), declared);
    try {
        q.FieldByName("Fehlt");
        FAIL() << "found";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message.contains("Fehlt")) << e.Message.toStdString();
    }
    // Another result binds the names anew.
    q.Close();
    // The new result swaps the names: sid now holds each student's KID and KID each student's SID.
    q.SQL.SetText("SELECT KID AS sid, SID AS KID FROM Schueler ORDER BY SID");
    q.Open();
    // The first row by SID is Huber, whose KID and SID are both 1.
    EXPECT_EQ(q.FieldByName("SID")->AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("kid")->AsInteger(), 1);
    q.Last();
    EXPECT_EQ(q.FieldByName("Kid")->AsInteger(), 4);
    // Names of the old result that the new one lacks are gone.
    EXPECT_EQ(q.FindField("KatNr"), nullptr);
}
