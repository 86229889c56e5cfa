// Delimited text as spreadsheets and older programs write it, and what this
// program writes read back unchanged.

#include "platform/DelimitedText.h"

#include "platform/SysUtils.h"
#include "support/QmTest.h"

#include <QFile>

namespace {

class DelimitedTextTest : public QmTest {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString name = Path("schueler.txt");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
};

struct LineCase {
    const char* line;
    QStringList fields;
};

// Each case would shift the row or lose a field if read naively.
TEST(DelimitedLineTest, AQualifiedFieldKeepsItsSeparatorsAndNoFieldShifts)
{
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
    for (const LineCase& c : cases)
        EXPECT_EQ(SplitDelimitedLine(QString::fromUtf8(c.line), u';', u'"'), c.fields) << c.line;
}

TEST(DelimitedLineTest, TabsAndAnotherQualifierSplitAlike)
{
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
    const QString remark(5000, u'x');
    const auto records = SplitDelimited("Huber;" + remark + ";Ende\r\n", u';', u'"');
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Fields, (QStringList{"Huber", remark, "Ende"}));
}

TEST_F(DelimitedTextTest, EachFileIsDecodedByWhatItHolds)
{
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
    EXPECT_EQ(ReadTextFile(write("\x84Zitat\x93 \x80")), QString::fromUtf8("„Zitat“ €"));
    EXPECT_THROW(ReadTextFile(Path("fehlt.txt")), Exception);
}

TEST_F(DelimitedTextTest, WrittenRecordsComeBackFieldForField)
{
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
        WriteDelimitedFile(Path("fehlt/export.txt"), {"x"});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message.contains("fehlt/export.txt")) << e.Message.toStdString();
    }
}

}  // namespace
