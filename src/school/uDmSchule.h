#pragma once
// The school data module: school years and their parts, classes and groups,
// the students' lists beside the current student (group membership, class
// assignment between years, the student list reports) and the student's
// details (photo, absences, verbal assessments). It works on the main data
// module's connection and follows its selection; the current student itself
// is the main module's cursor.

#include "core/uDmMain.h"
#include "platform/DelimitedText.h"

#include <QHash>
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
    // Stores a new class or group (KID < 1) or the names of an existing one.
    void SaveKlasse(int KID, const TKlasse& klasse);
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
    };
    // Appends a student per record through the student record, into the
    // class KID (none when below 1); a record that fails is left out whole.
    TImportErgebnis ImportSchueler(const std::vector<TDelimitedRecord>& records, const std::vector<TImportZiel>& ziele,
                                   int KID);
    TADOQuery ADOquSExport;
    // The students of the current class-or-group in the current order.
    void ExportSchueler(const QString& FileName);

    // ---------------------------------------------------------- photos, absences, verbal assessments
    TADOTable ADOSchueler2;
    TADOTable ADOFehl;
    TADOQuery ADOquFehlSum;
    TADOTable ADOVerbal;
    TDataSource dsSchueler2, dsFehl, dsquFehlSum, dsVerbal;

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
    // A field with the Bezeichnung of the lookup list's row whose PID is in key.
    static void addLookup(TDataSet& ds, const char* name, TDataSet& source, const char* key);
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
    void wireExport();
    // Set while an import appends: the list is reread once at its end, and a
    // student who cannot join his class is not kept.
    bool importing_ = false;
};

extern TdmSchule* dmSchule;
