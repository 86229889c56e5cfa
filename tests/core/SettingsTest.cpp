/*
 * Exercises the settings store through the program's global setting variables. Each test assigns
 * those globals and calls SaveSettings, LoadSettings, the printer functions or the
 * window-placement functions, then checks either the globals or the raw text of the settings file.
 * Two helpers read and plant that file directly, so the tests can see how values are stored and
 * can feed in hand-edited or damaged content. Window placements are written with TRegIniFile and
 * restored onto a fresh TForm by LoadFormPos.
 */
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "support/QmTest.h"

#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTextStream>
#include <limits>

namespace {

// Builds the settings file path from XDG_CONFIG_HOME; the last test checks that
// RegistryFileOf(RegKey) names exactly this file.
QString iniFile() { return qEnvironmentVariable("XDG_CONFIG_HOME") + "/Selvan-Works/RA4.ini"; }

// The value lines of one section of the settings file, as text.
QString rawValue(const QString& section, const QString& key)
{
    // Returns only the first match, or one of two sentinel texts: one when the file cannot be
    // opened, another when the section or key is absent, so a failed lookup never equals an
    // expected number.
    QFile f(iniFile());
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return "<keine Datei>";
    QTextStream in(&f);
    QString current;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.startsWith('[')) {
            // A header such as [Param] becomes Param by dropping its first and last character;
            // that section stays current until the next header.
            current = line.mid(1, line.size() - 2);
        } else if (current == section && line.startsWith(key + "=")) {
            // The key is matched together with its '=', so cLeft cannot also match a longer key
            // that starts with cLeft; the value is everything after the '='.
            return line.mid(key.size() + 1);
        }
    }
    return "<fehlt>";
}

// Writes the file behind the store's back: only before the process's first
// read of it, as the store keeps what it read.
void writeIni(const QByteArray& text)
{
    // Creates the configuration folder first, so the write also succeeds on an empty
    // XDG_CONFIG_HOME.
    QDir().mkpath(QFileInfo(iniFile()).path());
    QFile f(iniFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

}  // namespace

class SettingsTest : public QmTest {};

TEST_F(SettingsTest, EveryValueIsStoredAsTextTheWayTheRegistryHoldsIt)
{
    // Umlauts, a comma and a space in the path must pass through the store unchanged.
    DataPath = "/home/lehrer/Dätä, alt/";
    cDayCount = 5;
    DoUW = true;
    ShowSGAnm = false;
    cLeft = 120;
    Drucker = "HP_LaserJet";
    STPLVon = EncodeDate(2009, 9, 1);
    STPLBis = EncodeDate(2010, 7, 9);
    cTendenz = 0.33;
    WarnLimit = 3.5;
    AktSchuljahr = "09/10";
    AktJahrBID = -1;
    LastSyncTime = EncodeDate(2009, 12, 24) + EncodeTime(18, 30, 0, 0);
    PageIndex = 3;
    SaveSettings();

    struct Case {
        QString section, key, text;
    };
    // Expected raw text per key: flags as 1 or 0, dates as a whole number, the sync time as
    // day.month.year text with seconds, and the two doubles as hundredths (0.33 gives 33, 3.5
    // gives 350); the margins go under a section named after Drucker, not under Param.
    for (const Case& c : {
             Case{"Info", "INIFile", "Quilmar4 INI-File"},
             Case{"Param", "cDayCount", "5"},
             Case{"Param", "DoUW", "1"},
             Case{"Param", "ShowSGAnm", "0"},
             Case{"Param", "Drucker", "HP_LaserJet"},
             Case{"HP_LaserJet", "cLeft", "120"},
             Case{"HP_LaserJet", "InvertRotation", "0"},
             Case{"Param", "STPLVon", "40057"},
             Case{"Param", "STPLBis", "40368"},
             Case{"Param", "cTendenz", "33"},
             Case{"Param", "WarnLimit", "350"},
             Case{"Param", "AktJahrBID", "-1"},
             Case{"Param", "LastSyncTime", "24.12.2009 18:30:00"},
             Case{"Ansicht", "PageIndex", "3"},
         })
        EXPECT_EQ(rawValue(c.section, c.key), c.text) << c.section.toStdString() << "/" << c.key.toStdString();
    // These two are read back through the store rather than as raw text, so the check holds
    // however the file escapes umlauts, commas or slashes.
    TRegIniFile reg(RegKey);
    EXPECT_EQ(reg.ReadString("Dateien", "DataPath", ""), "/home/lehrer/Dätä, alt/");
    EXPECT_EQ(reg.ReadString("Param", "AktSchuljahr", ""), "09/10");
}

TEST_F(SettingsTest, LoadReadsBackWhatSaveWrote)
{
    DataPath = "/daten/Dätä, alt/";
    BackupPath = "/sicherung/";
    PicPath = "/bilder/";
    PRCPath = "/prc/";
    cDayCount = 5, FirstHr = 8, LastHr = 16, FirstHrStpl = 6, LastHrStpl = 20, StdDauer = 45, StdMinTick = 1;
    DeltaUWKW = 2, WCnt = 3, DoUW = true, ShowKatNr = true, ShowSGAnm = false, UPLAlle = false, FitToHeight = false;
    cHorz = -5, cVert = 7, cLeft = 110, cRight = 90, cTop = 80, cBottom = 70;
    AktHalbjahr = 2, AktSchuljahr = "09/10", LastDOW = 6, AktJID = 11, AktKID = 12, AktFID = 13, AktJahrBID = 14;
    LastPrID = 15, STPLVon = EncodeDate(2011, 8, 1), STPLBis = EncodeDate(2012, 7, 20);
    cTendenz = 0.33, WarnLimit = 3.75, Maxnote = 6, AktSchnittart = 2, AktSort = 9, ToCut = 2;
    SkalaInvers = true, VirtualSNr = false, InvertRotation = true;
    OutlkSyncMode = 2, SyncBackTime = 30, AllSync = true;
    LastSyncTime = EncodeDate(2010, 3, 4) + EncodeTime(5, 6, 7, 0);
    PageIndex = 2;
    SaveSettings();

    // Defaults that differ from everything saved; the stored values must win.
    DataPath = BackupPath = PicPath = PRCPath = "";
    cDayCount = FirstHr = LastHr = FirstHrStpl = LastHrStpl = StdDauer = StdMinTick = DeltaUWKW = WCnt = 0;
    DoUW = ShowKatNr = SkalaInvers = InvertRotation = AllSync = false;
    ShowSGAnm = UPLAlle = FitToHeight = VirtualSNr = true;
    cHorz = cVert = cLeft = cRight = cTop = cBottom = 0;
    AktHalbjahr = LastDOW = AktJID = AktKID = AktFID = AktJahrBID = LastPrID = 0;
    AktSchuljahr = "";
    STPLVon = STPLBis = LastSyncTime = 0;
    cTendenz = WarnLimit = 0;
    Maxnote = AktSchnittart = AktSort = ToCut = OutlkSyncMode = SyncBackTime = PageIndex = 0;
    LoadSettings();

    EXPECT_EQ(DataPath, "/daten/Dätä, alt/");
    EXPECT_EQ(BackupPath, "/sicherung/");
    EXPECT_EQ(PicPath, "/bilder/");
    EXPECT_EQ(PRCPath, "/prc/");
    // Grouping the integers into vectors makes one failure print the whole row of values, so the
    // wrong field is easy to spot.
    EXPECT_EQ(
        (std::vector<int>{cDayCount, FirstHr, LastHr, FirstHrStpl, LastHrStpl, StdDauer, StdMinTick, DeltaUWKW, WCnt}),
        (std::vector<int>{5, 8, 16, 6, 20, 45, 1, 2, 3}));
    EXPECT_EQ((std::vector<bool>{DoUW, ShowKatNr, ShowSGAnm, UPLAlle, FitToHeight, SkalaInvers, VirtualSNr,
                                 InvertRotation, AllSync}),
              (std::vector<bool>{true, true, false, false, false, true, false, true, true}));
    EXPECT_EQ((std::vector<int>{cHorz, cVert, cLeft, cRight, cTop, cBottom}),
              (std::vector<int>{-5, 7, 110, 90, 80, 70}));
    EXPECT_EQ((std::vector<int>{AktHalbjahr, LastDOW, AktJID, AktKID, AktFID, AktJahrBID, LastPrID}),
              (std::vector<int>{2, 6, 11, 12, 13, 14, 15}));
    EXPECT_EQ(AktSchuljahr, "09/10");
    EXPECT_EQ(STPLVon, EncodeDate(2011, 8, 1));
    EXPECT_EQ(STPLBis, EncodeDate(2012, 7, 20));
    EXPECT_DOUBLE_EQ(cTendenz, 0.33);
    EXPECT_DOUBLE_EQ(WarnLimit, 3.75);
    EXPECT_EQ((std::vector<int>{Maxnote, AktSchnittart, AktSort, ToCut, OutlkSyncMode, SyncBackTime, PageIndex}),
              (std::vector<int>{6, 2, 9, 2, 2, 30, 2}));
    // The sync time travels as day.month.year text with whole seconds, so it is compared with a
    // tolerance rather than exactly.
    EXPECT_NEAR(LastSyncTime, EncodeDate(2010, 3, 4) + EncodeTime(5, 6, 7, 0), 1e-9);
}

TEST_F(SettingsTest, TheTwoDoublesAreHundredthsRoundedHalfToEven)
{
    struct Case {
        double value;
        QString stored;
    };
    // 0.125, 0.375 and 0.625 are exact in binary, so times 100 they are true ties: 12.5 goes to
    // 12, 37.5 to 38 and 62.5 to 62, each to the even neighbour; 4.5 gives 450 and 0 gives 0.
    for (const Case& c : {Case{0.25, "25"}, Case{0.125, "12"}, Case{0.375, "38"}, Case{0.625, "62"}, Case{4.5, "450"},
                          Case{0.0, "0"}}) {
        cTendenz = c.value;
        WarnLimit = c.value;
        SaveSettings();
        EXPECT_EQ(rawValue("Param", "cTendenz"), c.stored) << c.value;
        EXPECT_EQ(rawValue("Param", "WarnLimit"), c.stored) << c.value;
    }
    {
        // The writer lives in its own scope, so it is gone before LoadSettings reads the values.
        TRegIniFile reg(RegKey);
        reg.WriteString("Param", "cTendenz", "33");
        reg.WriteString("Param", "WarnLimit", "475");
    }
    // Reading divides by 100: 33 becomes 0.33 and 475 becomes 4.75.
    LoadSettings();
    EXPECT_DOUBLE_EQ(cTendenz, 0.33);
    EXPECT_DOUBLE_EQ(WarnLimit, 4.75);
}

TEST_F(SettingsTest, AHandEditedFileYieldsTheDefaultWhereAValueIsNoNumber)
{
    // Puts one line per kind of bad value next to one readable value (LastHr=20), plus a line
    // without '=' and a second section, all in one file.
    writeIni(
        "[Param]\n"
        "cDayCount=abc\n"
        "LastHr=20\n"
        "DoUW=ja\n"
        "STPLVon=\n"
        "STPLBis=9.7.2010\n"
        "cTendenz=0,25\n"
        "WarnLimit=4.5\n"
        "LastSyncTime=gestern\n"
        "AktSort=1x\n"
        "\x01\x02 kaputte Zeile ohne Gleichheitszeichen\n"
        "[Ansicht]\n"
        "PageIndex=zwei\n");
    // The globals get known values first, so the checks below can tell a kept value from one that
    // was read. A date written as text, an empty date, a decimal comma, 4.5 where whole hundredths
    // belong, and a word as the time each leave the prior value in place.
    cTendenz = 0.25;
    WarnLimit = 4.5;
    LastSyncTime = EncodeDate(2009, 1, 1);
    const TDateTime von = STPLVon = EncodeDate(2009, 9, 1), bis = STPLBis = EncodeDate(2010, 7, 9);
    LoadSettings();
    // The unreadable cDayCount yields 7, and the word ja yields false for DoUW.
    EXPECT_EQ(cDayCount, 7);
    EXPECT_EQ(LastHr, 20) << "the readable values are read";
    EXPECT_FALSE(DoUW);
    EXPECT_EQ(STPLVon, von);
    EXPECT_EQ(STPLBis, bis);
    EXPECT_DOUBLE_EQ(cTendenz, 0.25);
    EXPECT_DOUBLE_EQ(WarnLimit, 4.5);
    EXPECT_EQ(LastSyncTime, EncodeDate(2009, 1, 1));
    EXPECT_EQ(AktSort, 1);
    EXPECT_EQ(PageIndex, 0);
    EXPECT_EQ(Maxnote, 5) << "a missing key keeps the default";
}

TEST_F(SettingsTest, AnUnreadableOrGarbledFileYieldsTheDefaults)
{
    for (const char* kind : {"binary", "directory"}) {
        // Both a leftover file and a leftover directory of that name are removed, so each pass
        // starts from nothing.
        QFile::remove(iniFile());
        QDir(iniFile()).removeRecursively();
        if (QByteArray(kind) == "binary") {
            // A fixed arithmetic byte pattern, 4096 bytes long, serves as the garbled file.
            QByteArray junk;
            for (int i = 0; i < 4096; ++i)
                junk.append(char((i * 7919) % 256));
            writeIni(junk);
        } else {
            // A directory at the file's path leaves the store nothing it can open.
            ASSERT_TRUE(QDir().mkpath(iniFile()));
        }
        // These are the default values, so the checks pass only if loading leaves them in place.
        cDayCount = 7;
        cTendenz = 0.25;
        DataPath = "/prog/DATA/";
        PageIndex = 0;
        LoadSettings();
        EXPECT_EQ(cDayCount, 7) << kind;
        EXPECT_DOUBLE_EQ(cTendenz, 0.25) << kind;
        EXPECT_EQ(DataPath, "/prog/DATA/") << kind;
        EXPECT_EQ(PageIndex, 0) << kind;
        // These calls carry no expectations: with the file unusable they must simply return.
        SaveSettings();
        LoadPrinterSettings("Laser");
        SavePrinterSettings("Laser");
    }
}

TEST_F(SettingsTest, PageIndexAboveFourOrBelowZeroIsReadAsZero)
{
    struct Case {
        const char* stored;
        int read;
    };
    for (const Case& c : {Case{"0", 0}, Case{"4", 4}, Case{"5", 0}, Case{"99", 0}, Case{"-1", 0}}) {
        TRegIniFile(RegKey).WriteString("Ansicht", "PageIndex", c.stored);
        // Starting from 2 means every expected 0 comes from the range check, not from a leftover
        // value: 0 and 4 are kept, while 5, 99 and -1 read as 0.
        PageIndex = 2;
        LoadSettings();
        EXPECT_EQ(PageIndex, c.read) << c.stored;
    }
}

TEST_F(SettingsTest, PrinterSectionsAreNamedAfterThePrinterAsAFileName)
{
    cLeft = 111;
    WaitA5 = true;
    OutputBin = 4;
    InvertRotation = true;
    // The literal is \\srv\HP LaserJet. Each backslash and the space become an underscore, giving
    // __srv_HP_LaserJet, which becomes both Drucker and the section name.
    SavePrinterSettings("\\\\srv\\HP LaserJet");
    EXPECT_EQ(Drucker, "__srv_HP_LaserJet");
    EXPECT_EQ(rawValue("Param", "Drucker"), "__srv_HP_LaserJet");
    EXPECT_EQ(rawValue("__srv_HP_LaserJet", "cLeft"), "111");
    EXPECT_EQ(rawValue("__srv_HP_LaserJet", "WaitA5"), "1");
    EXPECT_EQ(rawValue("__srv_HP_LaserJet", "OutputBin"), "4");
    EXPECT_EQ(rawValue("__srv_HP_LaserJet", "InvertRotation"), "0") << "the printer save never stores the rotation";

    cLeft = 50;
    WaitA5 = false;
    // Loading takes cLeft and WaitA5 from that section and sets InvertRotation from the stored 0.
    LoadPrinterSettings("\\\\srv\\HP LaserJet");
    EXPECT_EQ(cLeft, 111);
    EXPECT_TRUE(WaitA5);
    EXPECT_FALSE(InvertRotation);

    // A printer never saved starts with the previous printer's values.
    cLeft = 77;
    InvertRotation = true;
    // cLeft and OutputBin stay as they are, yet InvertRotation still ends up false for a printer
    // that has no section.
    LoadPrinterSettings("Neuer Drucker");
    EXPECT_EQ(cLeft, 77);
    EXPECT_EQ(OutputBin, 4);
    EXPECT_FALSE(InvertRotation);

    InvertRotation = true;
    // An empty name leaves both InvertRotation and Drucker untouched, for load and for save.
    LoadPrinterSettings("");
    SavePrinterSettings("");
    EXPECT_TRUE(InvertRotation) << "nothing happens for an empty name";
    EXPECT_EQ(Drucker, "__srv_HP_LaserJet");
}

TEST_F(SettingsTest, LoadSettingsReadsThePrinterSectionAfterTheMarginsAndTheRotationAfterThePrinter)
{
    writeIni(
        "[Param]\ncLeft=100\ncTop=100\nDrucker=Laser\nInvertRotation=1\n"
        "[Laser]\ncLeft=150\nInvertRotation=0\n");
    // The printer section's cLeft=150 overrides Param's 100, while cTop, absent there, stays 100.
    // Param's InvertRotation=1 beats the printer section's 0, so the rotation is read after the
    // printer section.
    LoadSettings();
    EXPECT_EQ(Drucker, "Laser");
    EXPECT_EQ(cLeft, 150);
    EXPECT_EQ(cTop, 100);
    EXPECT_TRUE(InvertRotation);
}

namespace {
// One window's stored placement; state holds the numeric WindowState, which the maximised test
// stores as 2.
struct Placement {
    int left, top, width, height, state;
};

// Writes the five keys LoadFormPos reads, under the section named after the form's object name.
void storePlacement(const QString& section, const Placement& p)
{
    TRegIniFile reg(RegKey);
    reg.WriteInteger(section, "Left", p.left);
    reg.WriteInteger(section, "Top", p.top);
    reg.WriteInteger(section, "Width", p.width);
    reg.WriteInteger(section, "Height", p.height);
    reg.WriteInteger(section, "WindowState", p.state);
}
}  // namespace

TEST_F(SettingsTest, LoadFormPosClampsPlacementsOffTheScreen)
{
    // The cases are relative to the screen size. A left or top beyond the edge moves to 100 short
    // of it. A window entirely off the left and top goes to 0,0, while one still showing 51 pixels
    // (-349 plus width 400) stays. A left or top exactly at the edge is kept.
    const int sw = Screen->Width(), sh = Screen->Height();
    struct Case {
        Placement stored;
        int left, top;
    };
    for (const Case& c : {
             Case{{100, 80, 400, 300, 0}, 100, 80},
             Case{{sw + 10, 80, 400, 300, 0}, sw - 100, 80},
             Case{{100, sh + 1, 400, 300, 0}, 100, sh - 100},
             Case{{-500, -400, 400, 300, 0}, 0, 0},
             Case{{-349, -249, 400, 300, 0}, -349, -249},
             Case{{sw, sh, 400, 300, 0}, sw, sh},
         }) {
        // Each pass uses a new form, so no geometry carries over from the previous case.
        storePlacement("frmTest", c.stored);
        TForm form;
        form.setObjectName("frmTest");
        LoadFormPos(&form);
        EXPECT_EQ(form.Left(), c.left) << c.stored.left;
        EXPECT_EQ(form.Top(), c.top) << c.stored.top;
        EXPECT_EQ(form.Width(), 400);
        EXPECT_EQ(form.Height(), 300);
        EXPECT_EQ(form.WindowState(), wsNormal);
        // The button-face colour is applied in every case, whatever the placement.
        EXPECT_EQ(form.Color(), ColorToRGB(clBtnFace));
    }
}

TEST_F(SettingsTest, AWindowWithoutAStoredPlaceOpensCentredAndAStoredOneOpensOnTheScreen)
{
    // Erasing the section first makes sure the first pass really has no stored place.
    TRegIniFile(RegKey).EraseSection("frmTest");
    for (const bool stored : {false, true}) {
        if (stored)
            storePlacement("frmTest", {Screen->Width() - 150, Screen->Height() - 100, 400, 300, 0});
        TForm form;
        form.setObjectName("frmTest");
        // The form is sized before loading, so centring works with the 400 by 300 frame.
        form.resize(400, 300);
        LoadFormPos(&form);
        form.Show();
        ASSERT_NE(form.screen(), nullptr);
        const QRect area = form.screen()->availableGeometry();
        const QRect seen = form.frameGeometry();
        EXPECT_TRUE(area.contains(seen)) << stored;
        // A stored place near the bottom right is pulled in until the frame's bottom right meets
        // that of the available area; without a stored place, the centres may differ by two pixels
        // of rounding.
        if (stored)
            EXPECT_EQ(seen.bottomRight(), area.bottomRight());
        else
            EXPECT_LE((seen.center() - area.center()).manhattanLength(), 2) << seen.x() << "," << seen.y();
    }
}

TEST_F(SettingsTest, AHandEditedPlacementAtTheEndsOfTheIntegersOpensOnTheScreen)
{
    constexpr int kMin = std::numeric_limits<int>::min();
    // With width and height of -1 or int's minimum, any sum of position and size falls outside the
    // int range; the form must still open at 0,0.
    for (const Placement& p : {Placement{kMin, kMin, -1, -1, 0}, Placement{kMin, kMin, kMin, kMin, 0}}) {
        storePlacement("frmTest", p);
        TForm form;
        form.setObjectName("frmTest");
        LoadFormPos(&form);
        EXPECT_EQ(form.Left(), 0) << p.width;
        EXPECT_EQ(form.Top(), 0) << p.height;
    }
}

TEST_F(SettingsTest, AMaximisedWindowKeepsItsNormalBoundsAndOpensMaximised)
{
    {
        TForm form;
        form.setObjectName("frmMax");
        form.SetBounds(30, 40, 500, 350);
        SaveFormPos(&form);
        // Saving again while maximised stores state 2 but keeps the normal bounds saved before, as
        // the raw values below show.
        form.SetWindowState(wsMaximized);
        SaveFormPos(&form);
    }
    EXPECT_EQ(rawValue("frmMax", "Left"), "30");
    EXPECT_EQ(rawValue("frmMax", "Width"), "500");
    EXPECT_EQ(rawValue("frmMax", "WindowState"), "2");

    TForm form;
    form.setObjectName("frmMax");
    // Loading opens the form maximised and still gives it the normal bounds 30, 500 and 350.
    LoadFormPos(&form);
    EXPECT_EQ(form.WindowState(), wsMaximized);
    EXPECT_EQ(form.Left(), 30);
    EXPECT_EQ(form.Width(), 500);
    EXPECT_EQ(form.Height(), 350);
}

TEST_F(SettingsTest, DialogsNeverRestoreAPlacementButAreColoured)
{
    storePlacement("frmDialog", {300, 200, 640, 480, 2});
    TForm form;
    form.setObjectName("frmDialog");
    form.SetBorderStyle(bsDialog);
    form.SetBounds(10, 20, 200, 100);
    // For a bsDialog form, the stored 300, 200, 640 by 480 and the maximised state are ignored;
    // only the colour is set.
    LoadFormPos(&form);
    EXPECT_EQ(form.geometry(), QRect(10, 20, 200, 100));
    EXPECT_EQ(form.WindowState(), wsNormal);
    EXPECT_EQ(form.Color(), ColorToRGB(clBtnFace));
}

TEST_F(SettingsTest, TheRegistryKeyIsOneIniFileInTheUsersConfigurationFolder)
{
    // Saving creates the file, and the store maps RegKey to that same path.
    SaveSettings();
    EXPECT_TRUE(QFileInfo(iniFile()).isFile()) << iniFile().toStdString();
    EXPECT_EQ(RegistryFileOf(RegKey), iniFile());
}
