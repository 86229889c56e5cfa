#pragma once
// The school data module: school years and their parts, classes and groups,
// the students' lists beside the current student (group membership, class
// assignment between years, the student list reports) and the student's
// details (photo, absences, verbal assessments). It works on the main data
// module's connection and follows its selection; the current student itself
// is the main module's cursor.

#include "core/uDmMain.h"
#include "platform/DelimitedText.h"
#include "platform/db/DataSetKit.h"

#include <QHash>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// What TdmSchule::UpdateGruppe does to the current group.
enum TGruppeOp : int {
    goSchuelerZu = 1,    // the current student of the class joins
    goSchuelerVon = -1,  // the current member leaves
    goAlleZu = 2,        // every student of the class not yet in it joins
    goKlasseVon = -2,    // the members of the current class leave
    goLeeren = -3,       // every member leaves
};

// The bits of the student list's mode word (TdmSchule::SetSListModus): the
// details of a student's line, and whether only the current student is listed.
enum TSListBit : int {
    slAdresse = 0x1,
    slTelNr = 0x2,
    slMuttersprache = 0x4,
    slReligion = 0x8,
    slStaatsb = 0x10,
    slGeschlecht = 0x20,
    slGebDat = 0x40,
    slKlasse = 0x80,  // the student's class of the current year
    slNurAktSchueler = 0x10000,
};

// ---------------------------------------------------------- class lists
// A check list of a class or group: up to 32 columns, one per check date,
// and per student two marks in every column (the bits of FlagA and FlagB).

// The kinds of list (the low byte of Listentext.Flag); any other value is a
// general list.
enum TListenTyp : int { ltAnwesenheit = 1, ltHausaufgabe = 2 };
// Bit 30 of Listentext.Flag: the list is archived; bits 8-15 the current column.
inline constexpr int kListeArchiv = 1 << 30;
inline constexpr int kListeSpalteShift = 8;
inline constexpr int kListenSpalten = 32;
// The column chosen on the tab is at most this one.
inline constexpr int kListeSpalteMax = 30;

// The dates of the columns as 16-bit words: day in bits 15-11, month in bits
// 10-7, the year less 1904 in bits 6-0. 0 and 0x2020 (two blanks) are no date.
using TListenDaten = std::array<uint16_t, kListenSpalten>;
// Listinfo holds column n's word in bytes 4n (high) and 4n+2 (low); a
// shorter value leaves the missing words 0.
TListenDaten ListinfoToWords(const QByteArray& listinfo);
// Listinfo with column n's word set, extended with blanks as far as needed.
QByteArray ListinfoWithWord(QByteArray listinfo, int column, uint16_t word);
inline bool ListWordEmpty(uint16_t word) { return word == 0 || word == 0x2020; }
inline int ListWordDay(uint16_t word) { return word >> 11; }
inline int ListWordMonth(uint16_t word) { return (word >> 7) & 0xF; }
inline int ListWordYear(uint16_t word) { return (word & 0x7F) + 1904; }
// The word of a date; none for a year the word cannot hold (1904-2031).
std::optional<uint16_t> DateToListWord(TDateTime date);
// "24.12.2005", or "* * *" for no date.
QString ListWordText(uint16_t word);
// The letter of mark B in a column whose mark A is set, by the list's kind.
QString MarkeBText(int listFlag, bool markeB);

class TdmSchule : public TDataModule, public TSubModule {
public:
    TdmSchule();
    ~TdmSchule() override;

    // ---------------------------------------------------------- classes, groups and school years
    int GetHJForDate(TDateTime date);
    QString GetJahrNameByID(int PID);  // empty when there is no such year
    // A new school year's two parts, each from today to today.
    void NeuesJahr(int JID);
    // Everything of the year but its students and appointments, all or nothing.
    void DeleteJahr(int JID);
    // The year keeps n parts; a new part starts and ends where the one before ends.
    void UpdateJSub(int JID, int n);
    struct TKlasse {
        int JID = 0;
        bool Gruppe = false;
        QString Kurz, Lang;
    };
    std::optional<TKlasse> GetKlasse(int KID);
    // Stores a new class or group (KID < 1) or the names of an existing one
    // that were changed from the row as shown (GetKlasse); raises
    // ERowChanged, and writes nothing, when another user changed or deleted
    // one of them since.
    void SaveKlasse(int KID, const TKlasse& shown, const TKlasse& klasse);
    enum TKlasseDelete { kdFehlt, kdDetails, kdGeloescht };
    TKlasseDelete DeleteKlasse(int KID);

    // ---------------------------------------------------------- students
    TADOQuery ADOquKGSchueler;
    TADOQuery ADOquGSchueler;
    TADOQuery ADOquNGSchueler;
    TADOQuery ADOquVorklassen;
    TADOQuery ADOquSA;
    TADOQuery ADOquSB;
    TDataSource dsquKGSchueler, dsquGSchueler, dsquNGSchueler, dsquVorklassen, dsquSA, dsquSB;
    // The lists of the student record's religion, language and country combos.
    TDataSource dsLookRel, dsLookMSpr, dsLookLand;
    TAction* acA2B;
    TAction* ac2B;
    TAction* acDelA;
    TAction* acDelB;

    int NewSID = 0;
    int NewKatNr = 0;
    int ListeAKID = 0;
    int ListeBKID = 0;
    int ZielJahr = -1;
    int NeuKlasse = 0;

    QString GetKGSchuelerCaption();
    QString GetSchuelerNameByID(int SID);
    void UpdateGruppe(TGruppeOp op);
    void OpenListeA(int k);
    void OpenListeB(int k);
    void SetZielJahr(int year);
    void UpdateAssignActions();

    // ---------------------------------------------------------- student list report data (school/uDmSchule_SListe.cpp)
    TADOQuery ADOquSList;        // the students of the current class-or-group
    TADOQuery ADOquStammKlasse;  // the listed students' classes of the current year
    TADOQuery ADOquSListFehl;    // the absence sums of the list's student in the current year
    TDataSource dsquSList, dsquSListFehl;
    void SetSListModus(int mode);
    int GetSListModus() const { return SListModus; }
    // Set by the grade book: the total grades the reports read beside the
    // list follow its year when it opens.
    std::function<void()> BeforeSListOpen;

    // ---------------------------------------------------------- import and export (school/uDmSchule_Import.cpp)
    // The student columns an import may fill, in their order; Size is the
    // width of a text column, 0 for others.
    struct TImportFeld {
        const char* Name;
        int Size;
    };
    static const std::vector<TImportFeld>& ImportFelder();
    // Where an imported column's value comes from: the record's field Quelle
    // (from 0), or with Quelle < 0 the fixed Text.
    struct TImportZiel {
        QString Feld;
        int Quelle = -1;
        QString Text;
    };
    struct TImportErgebnis {
        int Importiert = 0;
        QStringList Protokoll;
        bool Abgebrochen = false;  // by the user: nothing was stored
    };
    // Appends a student per further record of file through the student
    // record, into the class KID (none when below 1); a record that fails is
    // left out whole. weiter is asked after each record; when it answers
    // false the import ends and nothing is stored. A file that turns out to
    // be no text throws, and nothing is stored either.
    TImportErgebnis ImportSchueler(TDelimitedFile& file, const std::vector<TImportZiel>& ziele, int KID,
                                   const std::function<bool()>& weiter = nullptr);
    TADOQuery ADOquSExport;
    // The students of the current class-or-group in the current order.
    void ExportSchueler(const QString& FileName);

    // ---------------------------------------------------------- photos, absences, verbal assessments
    TADOTable ADOSchueler2;
    TADOTable ADOFehl;
    TADOQuery ADOquFehlSum;
    TADOTable ADOVerbal;
    TDataSource dsSchueler2, dsFehl, dsquFehlSum, dsVerbal;

    // ---------------------------------------------------------- class lists (school/uDmSchule_Listen.cpp)
    TADOTable ADOListentext;  // the lists of the current class-or-group
    TADOQuery ADOquListen;    // the current list's students in the chosen order
    TDataSource dsListentext, dsquListen;
    TAction* acNeueListe;
    TAction* acDelListe;
    TAction* acPrevListe;
    TAction* acPrintListe;
    // The current list's column dates, and the column whose marks show.
    TListenDaten ListeDaten{};
    int GetListeSpalte() const { return ListeSpalte; }
    // Shows and stores column p as the list's current one.
    void SetListeSpalte(int p);
    QString GetListeInfoText() const;
    // Stores the date of the current column; a date the list cannot hold is
    // refused with a message (false). Raises ERowChanged, and writes nothing,
    // when another user dated that column or removed the list since it was
    // read; the lists are read again either way.
    bool SetListeDatum(TDateTime date);
    // Toggles mark A or mark B of the current column for the current student
    // of ADOquListen; clearing mark A clears mark B. Raises ERowChanged, and
    // writes nothing, when another user changed the column's marks or removed
    // the row since they were read; the marks are read again either way.
    void ToggleMarke(bool markeB);
    // Stores a new list with a row per member of the class-or-group; the
    // list's Kennung. All or nothing.
    int NeueListe(int KGID, int typ, const QString& anmerkung);
    // The current list as shown: its header and its students' marks by LID.
    struct TListeGelesen {
        int Kennung = 0;
        TRowImage Kopf;
        TRowImages Zeilen;
    };
    TListeGelesen ListeGelesen();
    // The list and its rows, all or nothing. Raises ERowChanged, and deletes
    // nothing, when another user changed the list or the marks shown since.
    void DeleteListe(const TListeGelesen& liste);
    // Prints or previews the current list with its dates; set by printing.
    static std::function<void(const TListenDaten& daten, bool preview)> OnPrintListe;
    // Set by the students page: the current list or its data changed.
    std::function<void()> OnListeChange;

    // ---------------------------------------------------------- the main module's calls
    void OpenTables() override;
    void CloseTables() override;
    void RestoreSelection() override;
    void SortChanged() override;
    void KlasseChanged() override;
    void GruppeChanged() override;
    void SchuelerChanged() override;

private:
    static int queryInt(const QString& sql);
    static int nextKatNr(int KID);
    void wireStudents();
    void wireRecord();
    void wireDetails();
    void wireSList();
    void ADOquSListBeforeOpen();
    void ADOquSListCalcFields(TDataSet& ds);
    void sortSList(const QString& orderBy);
    int SListModus = 0;
    QHash<int, QString> stammKlassen_;  // SID to class, filled when ADOquSList opens
    void buildListSql(TADOQuery& list, const QString& selectAndCondition);
    QString listSql(int k, int year) const;
    void reopenLists();
    void acA2BExecute();
    void ac2BExecute();
    void acDelAExecute();
    void acDelBExecute();
    QString listeASql_, listeBSql_;
    void ADOSchuelerBeforeInsert();
    void ADOSchuelerAfterInsert();
    void ADOSchuelerAfterPost();
    void ADOSchuelerBeforeDelete();
    void ADOSchuelerAfterDelete();
    void endInsert();
    void wireListen();
    void dsListentextDataChange();
    void showListe(int kennung, int p);
    void ADOquListenCalcFields(TDataSet& ds);
    void acNeueListeExecute();
    void acDelListeExecute();
    void printListe(bool preview);
    void UpdateListenActions();
    int ListeSpalte = 0;
    void wireExport();
    // Set while an import appends: the list is reread once at its end, a
    // student who cannot join his class is not kept, and the import gives
    // the catalogue number it counted once for the run.
    bool importing_ = false;
};

extern TdmSchule* dmSchule;
