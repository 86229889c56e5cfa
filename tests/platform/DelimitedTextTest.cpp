// Delimited text as spreadsheets and older programs write it, and what this
// program writes read back unchanged.

#include "platform/DelimitedText.h"

#include "platform/SysUtils.h"
#include "support/QmTest.h"
#include "support/TextSamples.h"

#include <QFile>

namespace {

class DelimitedTextTest : public QmTest {
protected:
    // Each call writes the given bytes under the same requested name, replacing the previous
    // content. The QFile closes when it leaves scope, so the data is on disk before the name is
    // used.
    QString write(const QByteArray& bytes)
    {
        const QString name = Path("schueler.txt");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
};

// One input line and the fields it must split into.
struct LineCase {
    const char* line;
    QStringList fields;
};

// Each case would shift the row or lose a field if read naively.
TEST(DelimitedLineTest, AQualifiedFieldKeepsItsSeparatorsAndNoFieldShifts)
{
    // The cases cover these rules. Empty fields count. A trailing separator gives a last empty
    // field, so ";" gives two empty fields. Doubled qualifiers inside a qualified field give one.
    // In the undoubled case, a qualifier followed by a space does not end the field, so the
    // separator after it stays inside. A qualifier inside an unqualified field, or after a leading
    // space, is kept as plain text.
    const LineCase cases[] = {
        {"a;\"b;c\";d", {"a", "b;c", "d"}},
        {"a;;c", {"a", "", "c"}},
        {"a;b;", {"a", "b", ""}},
        {";", {"", ""}},
        {"\"\";x", {"", "x"}},
        {"\"Er sagte \"\"ja\"\"\";x", {"Er sagte \"ja\"", "x"}},
        // An older program wrote the quotes inside without doubling them.
        {"\"Er sagte \"ja\" dazu; laut\";x", {"Er sagte \"ja\" dazu; laut", "x"}},
        {"O'Neill;\"d'Arc\"", {"O'Neill", "d'Arc"}},
        {"Zoll 5\";x", {"Zoll 5\"", "x"}},
        // Never closed: a plain field, its qualifier kept.
        {"\"offen;x", {"\"offen", "x"}},
        {" \"b\" ;c", {" \"b\" ", "c"}},
    };
    // Every case is split with ';' as separator and '"' as qualifier.
    for (const LineCase& c : cases)
        EXPECT_EQ(SplitDelimitedLine(QString::fromUtf8(c.line), u';', u'"'), c.fields) << c.line;
}

TEST(DelimitedLineTest, TabsAndAnotherQualifierSplitAlike)
{
    // The second call passes a null QChar as qualifier, so quotes are plain characters and kept.
    EXPECT_EQ(SplitDelimitedLine("a\t'b\tc'\t", u'\t', u'\''), (QStringList{"a", "b\tc", ""}));
    EXPECT_EQ(SplitDelimitedLine("a;\"b\"", u';', QChar()), (QStringList{"a", "\"b\""}));
}

TEST(DelimitedTextLinesTest, RecordsKeepTheirLineNumbersAcrossBreaksInsideAField)
{
    const QString text = "Name;Bemerkung\r\n\r\nHuber;\"erste Zeile\r\nzweite\ndritte\"\nMaier;x\r\n";
    const auto records = SplitDelimited(text, u';', u'"');
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].Line, 1);
    EXPECT_EQ(records[1].Line, 3);
    EXPECT_EQ(records[1].Fields, (QStringList{"Huber", "erste Zeile\r\nzweite\r\ndritte"}));
    EXPECT_EQ(records[2].Line, 6);
    EXPECT_EQ(records[2].Fields, (QStringList{"Maier", "x"}));
}

// A stray qualifier must not swallow the rest of the file.
TEST(DelimitedTextLinesTest, AQualifierNeverClosedStaysInItsOwnLine)
{
    const auto records = SplitDelimited("\"Huber;Anna\nMaier;Max", u';', u'"');
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Fields, (QStringList{"\"Huber", "Anna"}));
    EXPECT_EQ(records[1].Fields, (QStringList{"Maier", "Max"}));
    EXPECT_EQ(records[1].Line, 2);
}

TEST(DelimitedTextLinesTest, ALongLineIsReadWhole)
{
    // A single field of 5000 characters, longer than any small read buffer would hold.
    const QString remark(5000, u'x');
    const auto records = SplitDelimited("Huber;" + remark + ";Ende\r\n", u';', u'"');
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Fields, (QStringList{"Huber", remark, "Ende"}));
}

TEST_F(DelimitedTextTest, EachFileIsDecodedByWhatItHolds)
{
    // The same text in three encodings must decode alike; a missing file throws Exception.
    const QString text = QString::fromUtf8("Müller;Straße\r\n");
    EXPECT_EQ(ReadTextFile(write("M\xFCller;Stra\xDF"
                                 "e\r\n")),
              text)
        << "Windows-1252";
    EXPECT_EQ(ReadTextFile(write("\xEF\xBB\xBFM\xC3\xBCller;Stra\xC3\x9F"
                                 "e\r\n")),
              text)
        << "UTF-8 with BOM";
    EXPECT_EQ(ReadTextFile(write("M\xC3\xBCller;Stra\xC3\x9F"
                                 "e\r\n")),
              text)
        << "UTF-8";
    // Bytes that are not valid UTF-8 are expected to come back in their Windows-1252 reading.
    EXPECT_EQ(ReadTextFile(write("\x84Zitat\x93 \x80")), QString::fromUtf8("„Zitat“ €"));
    EXPECT_THROW(ReadTextFile(Path("fehlt.txt")), Exception);
}

struct DecodeCase {
    const char* what;
    QByteArray bytes;
    QString text;
    // The lines, counted from 1, where bytes had to be read as Windows-1252.
    QList<int> fallbackLines;
};

// Each case read whole as UTF-8 or as Windows-1252 would garble a name.
TEST(DecodeTextTest, AByteOrderMarkNamesTheEncodingAndOtherwiseEachSequenceIsReadAlone)
{
    const QString names = QString::fromUtf8("Müller;Şahin\r\nŁukasz 😀\r\n");
    const DecodeCase cases[] = {
        {"UTF-16 LE", Utf16WithMark(names, false), names, {}},
        {"UTF-16 BE", Utf16WithMark(names, true), names, {}},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + names.toUtf8(), names, {}},
        {"one line in Windows-1252",
         "M\xC3\xBCller\r\nWei\xDF\r\n\xC3\x96zt\xC3\xBCrk",
         QString::fromUtf8("Müller\r\nWeiß\r\nÖztürk"),
         {2}},
        {"one stray byte in a UTF-8 line",
         "Stra\xC3\x9F"
         "e \x80 M\xC3\xBCller",
         QString::fromUtf8("Straße € Müller"),
         {1}},
        {"an overlong sequence", "\xC0\xAF", QString::fromUtf8("À¯"), {1}},
        {"an encoded surrogate", "\xED\xA0\x80", QString::fromUtf8("í\u00A0€"), {1}},
        {"a sequence cut short", "\xE2\x82\nx", QString::fromUtf8("â‚\nx"), {1}},
        {"lines ending in CR", "a\r\xFC\r\xC3\xBC", QString::fromUtf8("a\rü\rü"), {2}},
        {"tab, page break and an end mark", "a\tb\fc\x1A", "a\tb\fc\x1A", {}},
    };
    for (const DecodeCase& c : cases) {
        const TDecodedText decoded = DecodeTextBytes(c.bytes);
        EXPECT_EQ(decoded.Text, c.text) << c.what;
        EXPECT_EQ(decoded.FallbackLines, c.fallbackLines) << c.what;
    }
}

TEST(DecodeTextTest, BytesThatAreNoTextAreRefusedNamingTheLine)
{
    const std::pair<QByteArray, int> cases[] = {
        {QByteArray("Huber;Anna\r\nNU\0L", 17), 2},
        {"\x7F"
         "ELF\x02\x01\x01",
         1},
        {QByteArray("H\0u\0b\0e\0r\0", 10), 1},                                   // UTF-16 without its mark
        {Utf16WithMark("Huber\r\n", false) + QByteArray("\x00\xD8x\x00", 4), 2},  // half a surrogate pair
    };
    for (const auto& [bytes, line] : cases) {
        try {
            // The file name is passed only so the message can quote it.
            DecodeTextBytes(bytes, "x.txt");
            ADD_FAILURE() << "not refused: " << bytes.toHex().toStdString();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message, QString("Die Datei \"x.txt\" ist keine Textdatei: Zeile %1 enthält Nullbytes, "
                                         "Steuerzeichen oder ungültige Zeichen.")
                                     .arg(line));
        }
    }
}

// Read a record at a time, a file gives what it gives read whole, wherever
// its blocks end: inside a line break, a character or a field that spans
// lines.
TEST_F(DelimitedTextTest, AFileReadRecordByRecordGivesWhatItGivesReadWhole)
{
    QByteArray body;
    int records = 0, line = 2;  // after a first line
    QList<int> cp1252Lines;
    for (int i = 0; body.size() < 200 * 1024; ++i, ++records, line += 2) {
        body += "M\xC3\xBCller" + QByteArray::number(i) +
                ";\"erste Zeile\r\nzweite; Zeile\";Stra\xC3\x9F"
                "e\r\n";
        if (i % 997 == 0)
            body += "Wei\xDF;x\r\n", ++records, cp1252Lines << line + 2, ++line;
    }
    // The reader reads blocks of 64 KB: these shifts end the first block
    // between CR and LF, in the 8-bit file and in the UTF-16 one (after its
    // mark, two bytes a character).
    const qsizetype cr8 = 65535 - 2 - body.lastIndexOf('\r', 65535 - 2);
    // The prefix is shift bytes plus CRLF, so a body byte at k lands at shift + 2 + k. cr8 moves
    // the last CR at or before 65533 to byte 65535, the last byte of the first block. In UTF-16 a
    // character j sits at bytes 2 + 2j and 3 + 2j after the mark, so index 32766 is the block's
    // last character. cr16 counts in decoded characters because multi-byte UTF-8 makes byte and
    // character indexes differ.
    const qsizetype cr16 = 32766 - 2 - DecodeTextBytes(body).Text.lastIndexOf(u'\r', 32766 - 2);
    for (qsizetype shift : {qsizetype(0), qsizetype(1), qsizetype(2), qsizetype(3), cr8, cr16}) {
        // With shift 0 the first line is empty and gives no record; any other shift gives a first
        // record of x characters, hence the extra record expected below.
        const QByteArray bytes = QByteArray(shift, 'x') + "\r\n" + body;
        if (shift == cr8) {
            ASSERT_EQ(bytes.mid(65535, 2), "\r\n");
        }
        // The UTF-16 copy switches byte order with the parity of shift, the second argument
        // choosing big-endian when it is true.
        for (const QByteArray& file : {bytes, Utf16WithMark(DecodeTextBytes(bytes).Text, shift % 2)}) {
            const QString name = write(file);
            const auto whole = SplitDelimited(ReadTextFile(name), u';', u'"');
            ASSERT_EQ(whole.size(), records + (shift > 0 ? 1u : 0u));
            TDelimitedFile reader(name, u';', u'"');
            TDelimitedRecord record;
            size_t n = 0;
            // The reader must give the same records, with the same line numbers, in the same order
            // as splitting the whole text.
            for (; reader.Next(record); ++n) {
                ASSERT_LT(n, whole.size());
                ASSERT_EQ(record.Line, whole[n].Line) << n;
                ASSERT_EQ(record.Fields, whole[n].Fields) << n;
            }
            EXPECT_EQ(n, whole.size());
            EXPECT_EQ(reader.Position(), reader.Size());
            // Only the 8-bit file has fallback lines; the UTF-16 copy carries a mark, which
            // decides its encoding.
            EXPECT_EQ(reader.FallbackLines(), file == bytes ? cp1252Lines : QList<int>());
        }
    }
}

TEST_F(DelimitedTextTest, WrittenRecordsComeBackFieldForField)
{
    // The rows hold a separator, qualifiers, a line break inside a field, characters outside
    // Latin-1 and a long field.
    const QList<QStringList> rows = {
        {"SID", "Famname", "Anmerkung"},
        {"1", QString::fromUtf8("Weiß"), QString::fromUtf8("Kommt später; bringt \"Atteste\" mit")},
        {"2", "O'Brien", "erste Zeile\r\nzweite Zeile"},
        {"3", QString::fromUtf8("Şahin"), ""},
        {"4", QString(3000, u'ä'), "x"},
    };
    QStringList lines;
    for (const QStringList& row : rows)
        lines << JoinDelimited(row, u';', u'"');
    const QString name = Path("export.txt");
    WriteDelimitedFile(name, lines);

    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts with the UTF-8 mark and ends lines with CRLF. Fields without separator or
    // qualifier are written bare, and the qualified field doubles its inner qualifiers.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFSID;Famname;Anmerkung\r\n1;Wei\xC3\x9F;"));
    EXPECT_TRUE(bytes.contains("\"Kommt sp\xC3\xA4ter; bringt \"\"Atteste\"\" mit\"\r\n"));

    const auto records = SplitDelimited(ReadTextFile(name), u';', u'"');
    ASSERT_EQ(records.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        EXPECT_EQ(records[i].Fields, rows[i]) << i;
}

TEST_F(DelimitedTextTest, AFileThatCannotBeWrittenIsReportedByName)
{
    try {
        // The path lies under a directory the test never creates, so opening it for writing fails.
        WriteDelimitedFile(Path("fehlt/export.txt"), {"x"});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("fehlt/export.txt")) << e.Message.toStdString();
    }
}

}  // namespace
