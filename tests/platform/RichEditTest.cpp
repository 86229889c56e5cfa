#include "platform/RichEdit.h"

#include <gtest/gtest.h>

namespace {

// As WordPad writes a short German text with an umlaut, a sharp s and bold.
const char kWordPad[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang3079{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\f0\\fs22\\lang7 Stundenbild: \\b Br\\'fcche\\b0  k\\'fcrzen\\par\r\n"
    "Gro\\'dfe Zahlen\\tab und Kommazahlen\\par\r\n"
    "}\r\n";

// As a word processor of an office suite writes it: style sheet, document
// information, a list with its numbering text, Unicode characters with their
// stand-ins, a field with its result, and an empty last paragraph.
const char kOffice[] =
    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0\\stshfdbch0\\stshfloch31506\\deflang3079"
    "{\\fonttbl{\\f0\\fbidi \\froman\\fcharset0\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}"
    "{\\f37\\fbidi \\fswiss\\fcharset0\\fprq2 Calibri;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
    "{\\stylesheet{\\ql \\li0\\ri0\\sa160 \\rtlch\\fcs1 \\af0 \\ltrch\\fcs0 \\f31506 \\snext0 Normal;}"
    "{\\*\\cs10 \\additive \\ssemihidden Default Paragraph Font;}}"
    "{\\*\\rsidtbl \\rsid1461713\\rsid6714634}"
    "{\\info{\\author Lehrer}{\\operator Lehrer}{\\creatim\\yr2009\\mo11\\dy3\\hr10\\min2}"
    "{\\*\\company Schule}{\\nofpages1}}"
    "{\\*\\xmlnstbl {\\xmlns1 http://schemas.microsoft.com/office/word/2003/wordml}}"
    "\\paperw11906\\paperh16838\\margl1417\\margr1417 \\sectd \\pard\\plain \\ltrpar\\ql \\f37\\fs22 "
    "{\\rtlch\\fcs1 \\af37 \\ltrch\\fcs0 \\insrsid6714634 Ziele der Stunde:}{\\insrsid6714634 \\par }"
    "{\\listtext\\pard\\plain \\f3\\fs22 \\loch\\af3\\hich\\af3\\dbch\\af0\\insrsid6714634 \\'b7\\tab}"
    "\\ls1 {\\insrsid6714634 Fl\\u228\\'e4che berechnen \\u8211\\'96 Formel \\u8222\\'84A = a\\u183\\'b7b\\u8220\\'93}"
    "{\\insrsid6714634 \\par }"
    "{\\field{\\*\\fldinst {\\insrsid6714634 HYPERLINK \"http://www.example.org/\" }}"
    "{\\fldrslt {\\cs15\\ul\\cf2\\insrsid6714634 Arbeitsblatt}}}{\\insrsid6714634 \\par }"
    "{\\*\\themedata 504b030414000600080000002100e9de0fbfff000000}"
    "{\\*\\datastore 010500000200000018000000}}";

// As a word processor of a free office suite writes it: \uc with two stand-ins,
// a header that is not part of the text, and a page break.
const char kFreeOffice[] =
    "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
    "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f3\\fswiss\\fprq2\\fcharset0 Liberation Sans;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red128\\green128\\blue128;}\n"
    "{\\stylesheet{"
    "\\s0\\snext0\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\loch\\f3\\hich\\af3\\fs24\\lang"
    "3079 Standard;}\n"
    "}{\\*\\generator LibreOffice/6.4.7.2$Linux_X86_64 LibreOffice_project/40$Build-2}"
    "{\\info{\\creatim\\yr2009\\mo11\\dy3\\hr10\\min5}{\\revtim\\yr0\\mo0\\dy0\\hr0\\min0}}"
    "{\\*\\userprops}\\deftab709\n"
    "\\hyphauto1\\viewscale100\n"
    "{\\*\\pgdsctbl\n"
    "{\\pgdsc0\\pgdscuse451\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134\\margbsxn1134\\pgdscnxt"
    "0 Default Style;}}\n"
    "\\formshade\\paperh16838\\paperw11906\\margl1134\\margr1134\\margt1134\\margb1134\\sectd\\sbknone\\sectunlocked1\\"
    "pgndec\\pgwsxn11906\\pghsxn16838\\marglsxn1134\\margrsxn1134\\margtsxn1134\\margbsxn1134\\ftnbj\\ftnstart1\\ftnrst"
    "cont\\ftnnar\\aenddoc\\aftnrstcont\\aftnstart1\\aftnnrlc\n"
    "{\\header\\pard\\plain \\s19 Kopfzeile Seite\\par}\n"
    "{\\*\\ftnsep\\chftnsep}\\pgndec\\pard\\plain "
    "\\s0\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\loch\\f3\\hich\\af3\\fs24\\lang3079{"
    "\\rtlch \\ltrch\\loch\n"
    "\\uc2 \\u220\\'dc\\'dcbung 3: Gr\\u246\\'f6\\'f6\\u223\\'df\\'dfe messen}\n"
    "\\par \\pard\\plain "
    "\\s0\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\kerning1\\dbch\\af5\\langfe2052\\loch\\f3\\hich\\af3\\fs24\\lang3079\\pa"
    "gebb{\\rtlch \\ltrch\\loch\n"
    "Seite 2 mit \\{Klammern\\} und \\\\ Backslash}\n"
    "\\par }";

// As TextEdit on a Mac writes it, with \\\n as the line end of a paragraph.
const char kCocoa[] =
    "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2577\n"
    "\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
    "{\\colortbl;\\red255\\green255\\blue255;}\n"
    "{\\*\\expandedcolortbl;;}\n"
    "\\paperw11900\\paperh16840\\margl1440\\margr1440\\vieww11520\\viewh8400\\viewkind0\n"
    "\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n"
    "\n"
    "\\f0\\fs24 \\cf0 Hausaufgabe:\\\n"
    "S. 42, Nr. 3\\'96 5\\\n"
    "Erg\\'e4nzung}";

}  // namespace

TEST(RichEdit, TheTextOfDocumentsAsWordProcessorsWriteThem)
{
    struct Case {
        const char* name;
        const char* rtf;
        QString text;
    };
    const Case cases[] = {
        {"WordPad", kWordPad, "Stundenbild: Brüche kürzen\r\nGroße Zahlen\tund Kommazahlen"},
        {"Office", kOffice,
         "Ziele der Stunde:\r\n\u00B7\tFläche berechnen \u2013 Formel \u201EA = a\u00B7b\u201C\r\nArbeitsblatt"},
        {"FreeOffice", kFreeOffice, "Übung 3: Größe messen\r\nSeite 2 mit {Klammern} und \\ Backslash"},
        {"Cocoa", kCocoa, "Hausaufgabe:\r\nS. 42, Nr. 3\u2013 5\r\nErgänzung"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RtfToPlainText(QByteArray(c.rtf)), c.text) << c.name;
}

TEST(RichEdit, OddInputGivesWhatCanBeRead)
{
    // Unbalanced braces, a cut-off \' and a negative \u (characters above 32767).
    EXPECT_EQ(RtfToPlainText("{\\rtf1 Text {\\b fett"), "Text fett");
    EXPECT_EQ(RtfToPlainText("{\\rtf1 Ende\\'"), "Ende");
    EXPECT_EQ(RtfToPlainText("{\\rtf1 \\u-3912?}"), QString(QChar(0xF0B8)));
    // Another ANSI code page.
    EXPECT_EQ(RtfToPlainText("{\\rtf1\\ansi\\ansicpg1250 \\'9a\\'e8}"), QString::fromUtf8("šč"));
    // Not RTF at all: plain text.
    EXPECT_EQ(RtfToPlainText("Nur Text"), "Nur Text");
}

TEST(RichEdit, TextFilesInUtf8OrWindows1252)
{
    EXPECT_EQ(DecodeText(QByteArray("\xEF\xBB\xBFM\xC3\xA4rz")), "März");
    EXPECT_EQ(DecodeText(QByteArray("M\xE4rz \x80 \x84Zitat\x93")), QString::fromUtf8("März € „Zitat“"));
    EXPECT_EQ(DecodeText(QByteArray()), "");
}
