#pragma once
// The print centre: one dialog with a page per kind of printed document, the
// settings of the current printer, and the drivers that print or preview
// each document.

#include "grades/uNotenModel.h"
#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/QuickRep.h"
#include "platform/db/ADODB.h"
#include "printing/uFrmPrev.h"

#include <array>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QRadioButton;
class TButton;
class TRadioGroup;
class TFrmReports;
class TFrmReportsN;
class TfraKlGrFach;
struct TDruckSeite;

// Pages of pcPrint.
enum TPrintPage { ppTermine = 0, ppUPL = 1, ppSchueler = 2, ppNoten = 3, ppEinstellungen = 4 };

// Student-list options (the radio buttons' tags).
enum TListOption { loName = 0, loSpalte = 1, loA5 = 2, loTimer = 3, loEtikett = 4, loStamm = 5, loFehl = 6 };

// Grade-document options (the radio buttons' tags).
enum TNotenOption {
    noSF = 0,
    noSA = 1,
    noKF = 2,
    noKA = 3,
    noMatrix = 4,
    noKFMatrix = 5,
    noKFMatrixQuer = 6,
    noNTimer = 7,
    noNTimerQuer = 8,
    noEnd = 9
};

// Flags of the grade reports.
enum TNotenFlag {
    nfAktFach = 0x100,
    nfSeitenweise = 512,
    nfDatumTyp = 1024,
    nfKurve = 2048,
    nfDetails = 4096,
    nfEinSchueler = 0x10000
};

// Appointment variants of rgTermindruck.
enum TTerminVariante {
    tvTag = 0,
    tvZweiTage = 1,
    tvWoche = 2,
    tvWocheKomprimiert = 3,
    tvTimerTag = 4,
    tvTimerWoche = 5
};

// The paper bins of cbOutputbin in list order, and what each stores.
struct TOutputBin {
    const char* Text;
    int Code;
};
inline constexpr TOutputBin kOutputBins[] = {{"Auto", 7},    {"Erster", 0},  {"Letzter", 13}, {"Unterer", 2},
                                             {"Manuell", 4}, {"Traktor", 8}, {"Oberer", 1}};
// The list position of a stored bin code; -1 for a code the list lacks.
int OutputBinIndex(int code);
// The bin code of a list position; "Auto" for none.
int OutputBinCode(int index);

class TFrmPrinter : public TForm {
public:
    TFrmPrinter();
    ~TFrmPrinter() override;

    TPageControl* pcPrint;
    TTabSheet* tsTermine;
    TTabSheet* tsUPL;
    TTabSheet* tsSchueler;
    TTabSheet* tsNoten;
    TTabSheet* tsEinstellungen;

    // Appointments.
    TRadioGroup* rgTermindruck;
    QComboBox* cbWCnt;
    TRadioGroup* rgOrientation;
    TSpinEdit* seFirst;
    TSpinEdit* seLast;
    QDateEdit* dtDate;
    QCheckBox* cbUW;
    TSpinEdit* seUW;
    TButton* btnTPrint;
    TButton* btnTPrev;

    // Lesson plans.
    TfraKlGrFach* KlGr;
    QDateEdit* dtVon;
    QDateEdit* dtBis;
    QCheckBox* cbAlle;
    QCheckBox* cbDetails;
    TButton* btnUPrint;
    TButton* btnUPrev;

    // Student lists.
    QComboBox* cbKlGrSList;
    QRadioButton* rbName;
    QRadioButton* rbSpalte;
    QRadioButton* rbA5;
    QRadioButton* rbTimer;
    QRadioButton* rbEtikett;
    QRadioButton* rbStamm;
    QRadioButton* rbFehl;
    QLabel* lbListe;
    QListWidget* clbListe;
    QCheckBox* cbAdressen;
    QCheckBox* cbFitToHeight;
    TButton* btnSetupEti;
    TButton* btnListPrint;
    TButton* btnListPrev;

    // Grades.
    QComboBox* cbKlGrNList;
    QComboBox* cbFachNList;
    QComboBox* cbSchueler;
    QRadioButton* rbSF;
    QRadioButton* rbSA;
    QRadioButton* rbKF;
    QRadioButton* rbKA;
    QRadioButton* rbMatrix;
    QRadioButton* rbKFMatrix;
    QRadioButton* rbKFMatrixQuer;
    QRadioButton* rbNTimer;
    QRadioButton* rbNTimerQuer;
    QRadioButton* rbEnd;
    TRadioGroup* rgMode;
    TRadioGroup* rgLTypSort;
    QCheckBox* cbOhneDetail;
    QCheckBox* cbKurve;
    TSpinEdit* seJSub;
    QLabel* lbJSub;
    TButton* btnPrintN;
    TButton* btnPrevN;

    // Settings of the current printer.
    QLabel* lbPrinter;
    TSpinEdit* edHorz;
    TSpinEdit* edVert;
    TSpinEdit* edLeft;
    TSpinEdit* edRight;
    TSpinEdit* edTop;
    TSpinEdit* edBottom;
    QComboBox* cbOutputbin;
    TSpinEdit* edCopies;
    QCheckBox* cbWaitA5;
    QCheckBox* cbInvertRot;
    TButton* btnSetup;

    TButton* btnCancel;

    // The lessons of the current class and subject, and the lesson-planning
    // units of the current lesson; open while the dialog is shown.
    TADOQuery ADQTermine;
    TADOQuery ADQUPL;
    TDataSource dsTermine;

    void FormCreate();
    void FormShow();
    void FormClose(TCloseAction& action);
    void FormHide();
    void KlGrFachChange();
    // The lessons the lesson plan prints: all, or those from dtVon to the end
    // of dtBis.
    void SetUPLRange();
    void WMSelectionChanged(TMessage& msg);
    void SetPrintDate(TDateTime date);
    // The lesson-planning window's "Drucken...": this dialog on its
    // lesson-plan page for the class or group and subject.
    void ShowUPLPage(int KID, int FID);
    void SetAktKlGr(int KID);
    void SetAktFach(int FID);
    int GetAktKlGrID() const;
    int GetAktFachID() const;

    void rgTermindruckClick();
    void cbAlleClick();
    void dtVonChange();
    void rbOptionClick(QRadioButton* sender);
    void rbNOptionClick(QRadioButton* sender);
    void btnSetupClick();
    void btnSetupEtiClick();

    // Drivers; preview or print by the sender.
    void btnTPrintClick();
    void btnTPrevClick();
    void btnUPrintClick();
    void btnUPrevClick();
    void ListPrint(QObject* Sender);
    void NotenPrint(QObject* Sender);
    void PrintKorrekturhilfe(bool Preview, bool Landscape);
    void PrintNotenliste(bool Preview, bool Landscape, bool Blank);

    // One appointment page of the variant chosen in rgTermindruck; More for
    // the first two of the week overview's three pages.
    void DrawTerminPage(TCanvas& Canvas, TRect& Rect, bool& More, int Page);
    // One day column into Rect: the hours at the left with ShowHours, black
    // frames with Frames, the right third for tasks with ShowTasks.
    void DrawTagSpalte(TCanvas& Canvas, TRect& Rect, TDateTime Date, double mmX, double mmY, bool ShowTasks,
                       bool Frames, bool ShowHours);
    // The day of the appointment pages (dtDate).
    TDateTime GetPrintDate() const;

    // The lesson plan of the current class or group and subject. BeginUPL
    // reads its lessons and units and starts at the first page; each call of
    // DrawUPLPage draws the page after the one it drew before.
    void BeginUPL();
    void DrawUPLPage(TCanvas& Canvas, TRect& Rect, bool& More);

    // The grade documents drawn from what the grade page and the correction
    // aid show. Where the next page goes on: the first student row of the
    // grid (row 0 being its heads), the first block (from 1), and whether
    // it shows all columns of the student grid (1) or only its number,
    // catalogue number and name (0), continuing blocks to the right.
    int NextStudent = 1;
    int NextColumn = 1;
    int NextRow = 1;
    // The document's picture of the page, and its first page next.
    void BeginKorrektur(TKorrekturModel model);
    void BeginNotenliste(TNotenModel model);
    void DrawKorrekturPage(TCanvas& Canvas, TRect& Rect, bool& More, int Page);
    void DrawNotenPage(TCanvas& Canvas, TRect& Rect, bool& More, int Page);
    // Row Row of Grid as table cells from X on (its columns up to
    // LastColumn, -1 for all; fixed columns bold, the others in FontStyle),
    // each trunc(width x Scale) wide; X moves past the row and 1 mm on.
    void DrawGridRow(TDruckSeite& s, const TModelGitter& Grid, int LastColumn, TFontStyles FontStyle, double Scale,
                     int& X, int RowHeight, int Y, int Row);

    // The Dediv grade form, a row per student of the grade page's picture.
    TQuickRep qrNTimer{"qrNTimer"};
    TQRBand* QRBand1 = nullptr;
    TQRLabel* qrlbFach = nullptr;
    TQRLabel* qrlbKlasse = nullptr;
    TQRBand* qrNTDet = nullptr;
    std::vector<TQRLabel*> NTimerLabels;
    TQRLabel* NTimerNumber = nullptr;
    TQRLabel* NTimerName = nullptr;
    TQRLabel* NTimerSum1 = nullptr;
    TQRLabel* NTimerSum2 = nullptr;
    TQRLabel* NTimerTotal = nullptr;
    int NTimerRowNo = 0;
    void BeginNTimer(TNotenModel model);
    // A label of the detail band at X, Width wide; X moves past it.
    TQRLabel* AddNTimerColumn(double& X, double Width);
    void qrNTimerBeforePrint();
    void qrNTimerNeedData(bool& MoreData);

    // The field mask of the ticked additional fields.
    int FieldMask() const;
    // The flag word of the grade documents before the option's own flags.
    int NotenFlags() const;

    QString PrinterName;
    TDateTime PrintDate = 0;
    int ListOption = loSpalte;
    int NotenOption = noSF;
    // The student list reports, made on first use and kept.
    TFrmReports* Reports = nullptr;
    // The performance overview, made on first use and kept.
    TFrmReportsN* ReportsN = nullptr;

    // Word wrapping shared by the page renderers. CutNextWord takes the text
    // up to the first blank or line feed off S and answers it trimmed.
    static QString CutNextWord(QString& S);
    // Draws Text into Rect, word by word when WordWrap (a line only when it
    // fits completely), else as one clipped line; answers the height used.
    static int TextInRect(const QString& Text, bool WordWrap, int LineHeight, TRect Rect, TCanvas& Canvas);
    // Each line of Text word-wrapped below the previous; answers the height.
    static int TextLinesInRect(const QString& Text, TCanvas& Canvas, int LineHeight, TRect Rect);
    // A line as the word wrapping lays it out: its words, each with its
    // place from the left edge.
    using TTextZeile = std::vector<std::pair<int, QString>>;
    // The lines TextInRect wraps Text into, Width wide (line feeds separate
    // words); and those of TextLinesInRect (a line of its own for each line
    // of Text, none for an empty one).
    static std::vector<TTextZeile> WrapWords(const QString& Text, int Width, TCanvas& Canvas);
    static std::vector<TTextZeile> WrapLines(const QString& Text, int Width, TCanvas& Canvas);
    // Lines from First on, one below the other from Rect's top, as long as
    // each fits completely above its bottom; answers how many were drawn.
    static int DrawLines(const std::vector<TTextZeile>& Lines, size_t First, int LineHeight, const TRect& Rect,
                         TCanvas& Canvas);
    // The part of Rect inside the A4 margins, moved by the correction of the
    // print position; mmX and mmY are the device's pixels per millimetre.
    TRect A4Bereich(const TRect& Rect, double mmX, double mmY) const;
    // The A4 frame of a drawn page: white inside the margins, moved by the
    // print position's correction; a header band with the program's and the
    // document's name and the title, a footer with the user and the time of
    // printing; answers the body inside its black frame.
    TRect A4Rahmen(TDruckSeite& s, const TRect& Rect, const QString& document, const QString& title) const;
    // The full name of the user logged in; empty when none is.
    static QString UserName();

private:
    struct TUPLEinheit {
        QString Titel, strInhalt, Inhalt, Quellen, Medien, Verlauf, Punkte;
    };
    struct TUPLStunde {
        TDateTime Beginn = 0;
        int StdNr = 0;
        QString VonBis;
        std::vector<TUPLEinheit> Einheiten;
    };
    // Where the next page of the lesson plan goes on: the lesson and its
    // unit, whether the lesson goes on from the page before, the first part
    // of the unit's details not complete yet and the lines of its two columns
    // printed already.
    struct TUPLLage {
        size_t Stunde = 0;
        size_t Einheit = 0;
        bool Fortsetzung = false;
        int Teil = 0;
        std::array<size_t, 2> Zeilen{};
        bool operator==(const TUPLLage&) const = default;
    };
    // A column of a part of a unit's details: its text (none: the part has
    // one column), its edges and its font style.
    struct TUPLSpalte {
        const QString* Text = nullptr;
        int Left = 0, Right = 0;
        TFontStyles Style = 0;
    };
    using TUPLTeil = std::array<TUPLSpalte, 2>;
    std::vector<TUPLStunde> uplStunden_;
    TUPLLage uplLage_;
    int uplSeite_ = 0;
    TPageRenderer uplRenderer();
    struct TUPLSeite;
    void drawUPLRahmen(TUPLSeite& s, const TRect& Rect);
    int drawUPLStunde(TUPLSeite& s, const TUPLStunde& stunde);
    void drawUPLZeilen(TUPLSeite& s, const TUPLStunde& stunde, int x);
    void drawUPLDetails(TUPLSeite& s, const TUPLStunde& stunde, int x);
    // The lines of a part's columns not yet printed, 1 mm below y, as many
    // as fit; answers whether the part is complete.
    bool drawUPLTeil(TUPLSeite& s, const TUPLTeil& teil);

    struct TTerminSeite;
    TRect drawTerminRahmen(TTerminSeite& s, const TRect& Rect);
    void drawTimerTag(TTerminSeite& s, const TRect& Rect);
    void drawTimerWoche(TTerminSeite& s, const TRect& Rect);
    void DrawTimerWeekCell(TTerminSeite& s, int Left, int Top, int Right, TDateTime Date);
    TPrinterOrientation terminOrientation() const;

    void buildTermine();
    void buildUPL();
    void setupUPLQueries();
    void buildSchueler();
    void buildNoten();
    void buildEinstellungen();
    // The print settings in force shown in the settings page's controls.
    void showPrinterSettings();
    // The settings page's controls taken into the settings in force.
    void takePrinterSettings();
    // Copies and bin of the settings page for every job.
    void applyJobSettings();
    void printListe(int option, int fieldMask, bool preview);
    void printUebersicht(int option, int flags, bool preview);
    void printEndnoten(int halfYear, bool preview);
    void printEtiketten(bool preview);
    void printNTimer(bool preview);

    TNotenModel notenModel_;
    TKorrekturModel korrModel_;
    // The grade list's heads, the same on every page.
    int notenKopfZeilen_ = 2;
    // The grade page's picture, loaded first unless the page is shown.
    TNotenModel notenModelJetzt();
    void buildNTimer();
};

extern TFormOnDemand<TFrmPrinter> FrmPrinter;
