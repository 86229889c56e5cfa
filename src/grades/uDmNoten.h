#pragma once
// The grade book's data module: grades, tests, grade types and keys, the
// averages of the printed lists and a student's grades for the performance
// chart. It works on the main data module's connection and selection and is
// created after it; the definitions are split by concern
// (uDmNoten_<concern>.cpp).

#include "core/uDmMain.h"
#include "core/uSchluesselListe.h"
#include "platform/Forms.h"
#include "platform/db/ADODB.h"
#include "platform/db/DataSetKit.h"

#include <QHash>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class TCanvas;
class TKeyParam;
class TKlassInfo;
class TNote;
class TNotengruppe;
class TSchnitt;
struct TJahresteile;
struct TRect;

class TdmNoten : public TDataModule, public TSubModule, public TSchluesselListe {
public:
    TdmNoten();
    ~TdmNoten() override;

    // The grade tables open after the base tables and close before them.
    void OpenTables() override;
    void CloseTables() override;

    TADOTable ADOKlassInfo{&dmMain->ADOConn};
    TADOQuery ADOquSNoten{&dmMain->ADOConn};  // every grade of the current student; opened where used
    TADOTable ADONoten{&dmMain->ADOConn};
    TADOTable ADOKeys{&dmMain->ADOConn};  // calculated fields KeyName and KeyLength
    TADOQuery ADOquBez{&dmMain->ADOConn};
    TADOQuery ADOquNGBez{&dmMain->ADOConn};
    TADOTable ADONotengruppen{&dmMain->ADOConn};
    TADOQuery ADOquArbeiten{&dmMain->ADOConn};
    TADOQuery ADOquKlTypen{&dmMain->ADOConn};

    // Grading keys of the library (table Schluessel).
    QByteArray KeyToBlob(const TKeyParam* key);
    std::unique_ptr<TKeyParam> LoadSchluessel(int KeyID);
    bool SaveSchluessel(TKeyParam& key);  // false when its row is gone
    int SchluesselVerwendet(int KeyID) override;
    void DeleteSchluessel(int KeyID) override;
    void FillSchluessel(QComboBox* combo) override;
    void FillArbeitBezeichnungen(QComboBox* combo);
    void FillNGBezeichnungen(QComboBox* combo);

    // Tests, grade types of a class, year parts.
    std::shared_ptr<TNotengruppe> LoadNotengruppe(int NGID);
    // A test's grades by NID, each as its row was read or last written.
    using TNotenBilder = TRowImages;
    // The rows of an open dataset of grades, each as it is read now.
    static TNotenBilder NotenBilder(TDataSet& noten);
    // Deletes the test and its grades, all or nothing: the test and every
    // grade of it as the caller read them (noten). Raises ERowChanged, and
    // deletes nothing, when another user changed the test or changed, added
    // or removed one of its grades since.
    void DeleteArbeit(const TNotengruppe& arbeit, const TNotenBilder& noten);
    void LoadArbeiten(QComboBox* combo);
    // The test of an item of a test list LoadArbeiten filled; none outside it.
    static std::shared_ptr<TNotengruppe> GetArbeit(const QComboBox* combo, int index);
    int SaveKlassInfo(int KIID, int KID, int FID, int TypID, int Flags, double Gewicht, bool Showing);
    double GetTypGewicht(int KID, int FID, int TypID);
    std::unique_ptr<TKlassInfo> EditKlassInfo(int KIID, int TypID);
    // Deletes an assigned column of a grade-type block and marks its grades
    // deleted, all or nothing, while the grades the grade page reads for it
    // in the year JID are as the page shows them (shown: the column's live
    // grades as read, by NID). Raises ERowChanged, and changes nothing, when
    // another user entered, changed or deleted one since.
    void DeleteKlassInfo(const TKlassInfo& spalte, int JID, const TNotenBilder& shown);
    int GetHJRecord(TDateTime date);
    double GetHJGewicht(int JSub);
    // The correction aid's rows (uDmNoten_Korrektur.cpp): the students of
    // a class or group who are not signed off, in the current sort, and all
    // grades of a test, the deleted ones too, by student; both opened on
    // ADOQuery.
    TADOQuery& OpenKorrekturSchueler(int KGID);
    TADOQuery& OpenArbeitNoten(int NGID);
    // The grades of one test, for storing its grades: a grade is found among
    // the test's few rows instead of the whole table.
    TADOQuery ADOquArbeitNoten{&dmMain->ADOConn};
    TDataSet* ArbeitNotenSet(int NGID);

    // Averages and one student's grade list for the printed lists
    // (uDmNoten_Schnitt.cpp). The list's calculated fields: EffWert,
    // KlSchnitt, GewTyp, EffGewicht, EffBezeichnung; its parameter SID.
    TADOQuery ADOquNList{&dmMain->ADOConn};
    TADOQuery ADOquKlInfoList{&dmMain->ADOConn};  // the test types of the class, for the list's lookups
    TDataSource dsquNList;
    enum TNListModus : int { nlmNurFach = 0x100, nlmNachDatum = 0x400 };
    int NListModus = 0;
    void SetNListModus(int modus);
    // The class average of a test as text; empty when no grade counts.
    QString GetKlassenSchnitt(int NGID);
    // The current row of the grade list into the averages table, or every
    // row of the table's subject.
    void AddToSchnitt(TSchnitt& schnitt);
    void FillSchnitt(TSchnitt& schnitt);
    // The stored grade with its group; null when it is not stored.
    std::unique_ptr<TNote> LoadNoteByNID(int NID);
    // Reads the grade back from its stored row; false when it is not stored.
    bool LoadSchuelerNoten(TNote* note);

    // A student's grades and the performance chart (uDmNoten_Leistung.cpp).
    TADOQuery ADOquSchuelerNoten{&dmMain->ADOConn};      // of one subject
    TADOQuery ADOquSchuelerAlleNoten{&dmMain->ADOConn};  // of every subject
    TADOQuery ADOquSemnoten{&dmMain->ADOConn};           // the year-part total grades
    TADOQuery ADOquFachList{&dmMain->ADOConn};           // the subjects in use, in their order
    TDataSource dsNotenliste;                            // the one of the two the performance page shows
    // The grades of the last chart, with their points on it.
    std::vector<std::shared_ptr<TNote>> LeistungsNoten;
    QString GetFachNameByID(int ID);  // empty when the subject list has no such item
    QString GetLTypNameByID(int ID);
    void SetNotengruppeNamen(TNote& note);
    // The same names by id, taken from the lists once for a load of many
    // grades instead of searching the lists for each.
    struct TNotengruppeNamen {
        QHash<int, QString> Faecher, Typen;
    };
    TNotengruppeNamen GetNotengruppeNamen();
    static void SetNotengruppeNamen(TNote& note, const TNotengruppeNamen& namen);
    // Opens the student grade query of one subject, or of all with FID < 0,
    // and shows it in dsNotenliste.
    TADOQuery& OpenNotenliste(int SID, int FID);
    // The valid grades of an open student grade query, named, in its order.
    void LoadLeistungsNoten(TDataSet& ds, std::vector<std::shared_ptr<TNote>>& list);
    TJahresteile GetJahresteile();  // of the current school year
    void DrawLeistungsuebersicht(int SID, int FID, const TRect& rect, TCanvas& canvas);

    // The grade page (uDmNoten_NotenGrid.cpp).
    struct TKlassInfoZeile {
        int KIID = -1;
        int Flags = 0;
        double Gewicht = 1.0;
        bool Showing = true;
    };
    // The row of a grade-type block (Flags 0); none when the class has none.
    std::optional<TKlassInfoZeile> FindKlassInfo(int KID, int FID, int TypID);
    // The assigned columns of a grade-type block.
    std::vector<std::unique_ptr<TKlassInfo>> LoadKlassInfoSpalten(int KID, int FID, int TypID);
    // The students of a class-or-group in the current sort, on ADOQuery.
    void OpenNotenSchueler(int KID);
    // The total grades and the grades of the types of a class-or-group,
    // unordered; a total grade is one of the type 0.
    std::unique_ptr<TADOQuery> OpenNotenListe(int KID, int FID, int JID, bool geloeschte);
    static QString NotenListeSql(int KID, int FID, int JID, bool geloeschte);
    struct TNotentyp {
        int PID = 0;
        QString Bezeichnung;
        int Sort = 0;
        int Flags = 0;
    };
    // The grade types in use, in their order.
    std::vector<TNotentyp> GetNotentypen();
    // The weights of the current year's parts, index = part; 1 where none is stored.
    std::vector<double> GetHJGewichte(int count);
    // Stores a grade with its group in one transaction; false with the
    // grade's error text set when that failed.
    bool SaveNote(TNote& note);

private:
    void createGradeDataSets();    // uDmNoten_Noten.cpp
    void createSchnittDataSets();  // uDmNoten_Schnitt.cpp
    void ADOquNListBeforeOpen();
    void checkNListStand();
    void readKlassTypen(const TADOConnection::TDataVersion& daten);
    void ADOquNListCalcFields();
    struct TNListStand;
    std::shared_ptr<TNListStand> nList_;
    TADOQuery ADOquKlSchnitt{&dmMain->ADOConn};
    TADOQuery ADOquKlSchnitte{&dmMain->ADOConn};
    void checkKlSchnittCache(const TADOConnection::TDataVersion& daten);
    QString klassenSchnitt(int NGID);  // without checking the cache
    void fillKlassenSchnitte(int NGID);
    TADOQuery ADOquNoteByNID{&dmMain->ADOConn};
    QHash<int, QString> klSchnittCache_;
    struct TKlSchnittStand {
        TADOConnection::TDataVersion daten;
        double tendenz = 0;
        bool invers = false;
        bool operator==(const TKlSchnittStand&) const = default;
    } klSchnittStand_;
    void createLeistungDataSets();
    void setupSchuelerNoten(TADOQuery& q, bool alleFaecher);
    // Lets a dataset hold only the rows of the subjects (in fachFeld) that
    // the user may read in the current class or group, as read when it
    // opens; every dataset of grades or subjects that grades are shown or
    // printed from is made so.
    static void nurLesbareFaecher(TADOQuery& q, const char* fachFeld);
    // The year and year part of the total grades the student list's reports read.
    void setSemnotenJahr();
};

extern TdmNoten* dmNoten;
