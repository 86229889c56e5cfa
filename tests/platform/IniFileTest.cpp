// Layout files as this program and other programs write them.

#include "platform/IniFile.h"

#include "platform/SysUtils.h"
#include "support/QmTest.h"

#include <QFile>

namespace {

class IniFileTest : public QmTest {
protected:
    // Writes the bytes exactly as given, so a test controls encoding, line endings and byte order
    // itself; the returned name is the one TIniFile then opens.
    QString write(const QByteArray& bytes)
    {
        const QString name = Path("layout.ini");
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
};

TEST_F(IniFileTest, AValueWithACommaAndAnUmlautComesBackWholeAfterARoundTrip)
{
    const QString name = Path("layout.ini");
    {
        TIniFile ini(name);
        ini.WriteString("Zeilen", "Text", "Familie Müller, z. Hd. Frau Öz");
        // Leading and trailing spaces must survive the round trip, and so must the quotes in the
        // next value.
        ini.WriteString("Zeilen", "11", "  eingerückt ");
        ini.WriteString("Zeilen", "12", "\"in Anführungszeichen\"");
        ini.WriteInteger("Size", "Left", -15);
        ini.WriteBool("Zeilen", "F1", true);
        ini.UpdateFile();
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Checks the raw bytes, including the CRLF line ending, not only what TIniFile reads back.
    EXPECT_TRUE(f.readAll().contains("Text=Familie M\xC3\xBCller, z. Hd. Frau \xC3\x96z\r\n")) << "written in UTF-8";

    const TIniFile back(name);
    EXPECT_EQ(back.ReadString("Zeilen", "Text", ""), "Familie Müller, z. Hd. Frau Öz");
    EXPECT_EQ(back.ReadString("Zeilen", "11", ""), "  eingerückt ");
    EXPECT_EQ(back.ReadString("Zeilen", "12", ""), "\"in Anführungszeichen\"");
    EXPECT_EQ(back.ReadInteger("Size", "Left", 0), -15);
    EXPECT_TRUE(back.ReadBool("Zeilen", "F1", false));
}

TEST_F(IniFileTest, AFileOfAnotherProgramInWindows1252WithCrLfAndOtherCaseIsRead)
{
    // The file holds single-byte Windows-1252 text, a comment line, CRLF endings, sections and
    // keys in other cases, a space around one '=' and a repeated key.
    const TIniFile ini(
        write("; Etiketten\r\n"
              "[SIZE]\r\n"
              "left=120\r\n"
              "WIDTH = 500\r\n"
              "\r\n"
              "[zeilen]\r\n"
              "TEXT=Stra\xDF"
              "e, Gr\xFC\xDF"
              "e \x80 5\r\n"
              "11=Famname\r\n"
              "11=Vorname\r\n"
              "f2=True\r\n"
              "F3=x\r\n"));
    EXPECT_EQ(ini.ReadInteger("Size", "Left", 0), 120);
    // Section and key names match regardless of case, and the spaces around '=' are not part of
    // the name or the value.
    EXPECT_EQ(ini.ReadInteger("size", "Width", 0), 500);
    EXPECT_EQ(ini.ReadString("Zeilen", "Text", ""), "Straße, Grüße € 5");
    EXPECT_EQ(ini.ReadString("Zeilen", "11", ""), "Famname") << "the first of two equal keys";
    EXPECT_TRUE(ini.ReadBool("Zeilen", "F2", false));
    EXPECT_TRUE(ini.ReadBool("Zeilen", "F3", true)) << "what is no number keeps the default";
    // A missing key or a missing section gives back the default.
    EXPECT_EQ(ini.ReadInteger("Size", "Height", 254), 254);
    EXPECT_EQ(ini.ReadString("Params", "rgDist", "-"), "-");
}

TEST_F(IniFileTest, AnUpdateKeepsWhatWasReadAndChangesTheKeyInItsOwnCase)
{
    // The bytes before the first section header and the LF-only line endings must not hide the
    // sections.
    const QString name = write("\xEF\xBB\xBF[Size]\nLeft=1\nTop=2\n[Andere]\nSchl\xC3\xBCssel=Wert\n");
    TIniFile ini(name);
    ini.WriteInteger("SIZE", "LEFT", 7);
    // Each of CR and LF comes back as one space, so "zwei\r\nZeilen" reads as "zwei  Zeilen" with
    // two spaces.
    ini.WriteString("Zeilen", "Text", "zwei\r\nZeilen");
    ini.UpdateFile();
    const TIniFile back(name);
    EXPECT_EQ(back.ReadInteger("Size", "Left", 0), 7);
    EXPECT_EQ(back.ReadInteger("Size", "Top", 0), 2);
    EXPECT_EQ(back.ReadString("Andere", "Schlüssel", ""), "Wert");
    EXPECT_EQ(back.ReadString("Zeilen", "Text", ""), "zwei  Zeilen") << "a line break cannot end the value";
}

TEST_F(IniFileTest, AFileThatCannotBeWrittenSaysSo)
{
    // The folder does not exist; WriteInteger does not throw, only UpdateFile does.
    TIniFile missingFolder(Path("fehlt/layout.ini"));
    missingFolder.WriteInteger("Size", "Left", 3);
    EXPECT_THROW(missingFolder.UpdateFile(), Exception);
}

}  // namespace
