#pragma once
// The main data module: the connection to the database and its upgrade, the
// current selection, which lives in the cursors of its datasets (the current
// student's too), the lookup lists and the rights. Every change of the
// selection is announced by a message posted to the window that must reload.
//
// The subsystems keep their data in modules of their own (TdmSchule,
// TdmNoten, TdmUPL ...), which borrow the connection and the selection from
// this one; a module that must follow the base tables and the selection adds
// itself with AddSubModule.

#include "platform/ActnList.h"
#include "platform/Forms.h"
#include "platform/db/ADODB.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class QComboBox;
class QWidget;

// Start-up globals of the data module's unit.
extern TDateTime NeverDate;
extern UINT WM_QUILMAR;
void InitDmMainUnit();

// Posted messages (WM_USER + n).
inline constexpr UINT WM_SELECTIONCHANGED = WM_USER + 1000;  // 2024
inline constexpr UINT WM_FACHCHANGED = WM_USER + 1001;       // 2025
inline constexpr UINT WM_SCHUELERCHANGED = WM_USER + 1002;   // 2026
inline constexpr UINT WM_JAHRCHANGED = WM_USER + 1003;       // 2027
inline constexpr UINT WM_SORTCHANGED = WM_USER + 1004;       // 2028
inline constexpr UINT WM_MATRIXCHANGED = WM_USER + 1005;     // 2029
inline constexpr UINT WM_KORREKTURREFRESH = WM_USER + 1006;  // 2030
inline constexpr UINT WM_PARAMSCHANGED = WM_USER + 1007;     // 2031
inline constexpr UINT WM_TERMINECHANGED = WM_USER + 1010;    // 2034
inline constexpr UINT WM_FILTERCHANGED = WM_USER + 1011;     // 2035
inline constexpr UINT WM_NOTIFY_QM = WM_USER + 1020;         // 2044
inline constexpr UINT WM_REFORMCHANGED = WM_USER + 1030;     // 2054
inline constexpr UINT WM_STARTUPDONE = WM_USER + 2000;       // 3024
inline constexpr UINT WM_RECHTESYNC = WM_USER + 2010;        // 3034
inline constexpr UINT WM_UPDATECAPTION = WM_USER + 2011;     // 3035
inline constexpr UINT WM_SHOWFORM = WM_USER + 2012;          // 3036

// The kinds of WM_NOTIFY_QM (its wParam).
enum TNotifyKind : WPARAM { nkSchnittart = 3 };  // lParam = the average type
// The codes of the registered message "wmQuilmar" (its wParam).
enum TQuilmarCode : WPARAM { qcReload = 500 };  // another program changed the data

// The list kinds of the table Params (its column PTyp); the calendar keeps
// its own kinds (TParamTypKalender).
enum TPTyp : int {
    ptAlle = -1,  // RefreshLists: every list
    ptFach = 1,
    ptKlasse = 4,  // no rows: classes live in Klassen
    ptLTyp = 5,
    ptNotentyp = 6,
    ptReligion = 7,
    ptSprache = 9,
    ptLand = 10,
    ptJahr = 15,
    ptINI = 100,  // the settings rows
};

// The fixed password of the program's database files.
extern const QString kDatabasePassword;
// The connection strings of the two databases ("Data Source=" replaced at run time).
QString MainConnectionString();
QString OutlookConnectionString();
// Points connection at the file name in DataPath, found without regard to
// case; when it is missing, asks the user to search for it, which may move
// DataPath. 0 when found, -1 when not (cancelled, or the program is quitting).
int LocateDatabase(TADOConnection& connection, const QString& name);

// A subsystem's data module as the main one drives it: its own datasets open
// and close with the base tables, and its part of the selection follows the
// main module's. Errors travel to the caller as the main module's own do.
class TSubModule {
public:
    virtual ~TSubModule() = default;
    // The base tables were opened; they are about to close.
    virtual void OpenTables() {}
    virtual void CloseTables() {}
    // The stored selection was restored (start, another database).
    virtual void RestoreSelection() {}
    // The order of the student lists changed (TdmMain::SchuelerSort).
    virtual void SortChanged() {}
    // The current class, group or student moved.
    virtual void KlasseChanged() {}
    virtual void GruppeChanged() {}
    virtual void SchuelerChanged() {}
};

class TdmMain : public TDataModule {
public:
    TdmMain();
    ~TdmMain() override;

    // ---------------------------------------------------------- start-up and shutdown
    void DataModuleCreate();
    void DataModuleDestroy();
    void RestoreSelection();
    bool LoggedIn = false;
    // ---------------------------------------------------------- connection and structure
    TADOConnection ADOConn;
    TADOConnection ADOOutlkConn;
    TADOCommand ADOCommand;
    TADOQuery ADO2Query;  // on the exchange database
    TADOQuery ADOQuery;   // the module's general query
    TADOTable ADOStruktur;
    TADOTable ADOINIParams;
    QStringList StrukturLog;
    QStringList ListenLog;

    void OpenDatabase();
    void Restrukturieren();
    bool AddSyncColumns(const QString& tableName);  // true when it added them
    int RunStrukturScript(int version, int sub, QStringList* target, bool force);
    void CloseTables();
    void CheckAlteDatenbank();
    void ADOConnBeforeConnect();
    void ADOOutlkConnBeforeConnect();
    // Points both connections at the database pair in folder; false, with the
    // reason in error, when they stay on the old pair.
    bool UseDataFolder(const QString& folder, QString& error);
    // Runs statements that belong together: all of them or, after a failure,
    // none; the failure travels on to the caller.
    void RunInTransaction(const std::function<void()>& work);
    // The first field of the first row of sql; def when there is none.
    QVariant FirstValue(const QString& sql, const QVariant& def);
    void WriteINIParam(int key, int value, const QString& name);
    void SaveINIParams();
    // Backup and restore of the database file; false with the reason in error.
    bool BackupDatabase(const QString& target, QString& error);
    bool RestoreDatabase(const QString& source, QString& error);

    // ---------------------------------------------------------- selection
    TADOTable ADOJahre;
    TADOTable ADOKlassen;
    TADOTable ADOGruppen;
    TADOTable ADOKlGr;
    TADOTable ADOFaecher;
    TADOTable ADOPersonen;
    TADOTable ADOJahreB;
    TADOTable ADOKlassenB;
    TDataSource dsJahre, dsKlassen, dsGruppen, dsKlGr, dsFaecher, dsPersonen;

    int GetAktKlasseID() const;
    QString GetAktKlasseKurz() const;
    int GetAktKlGrID() const;
    QString GetAktKlGrKurz() const;
    int GetAktGruppeID() const;
    int GetAktFachID() const;
    QString GetAktFachName() const;
    int GetAktJahrID() const;
    QString GetAktJahrName() const;
    int GetAktPersonID() const;
    void SetAktFach(int PID);
    void SetAktKlGr(int KID);
    void SetAktPerson(int PrID);
    struct TPersonLogin {
        int PrID = 0;
        QString Username, Passwort;
    };
    std::optional<TPersonLogin> FindPersonByName(const QString& username);
    std::optional<TPersonLogin> FindPersonByID(int PrID);
    void SetAktJahr(int JID);

    // Empties the selector lists and has OnRegisterSelectors fill them again.
    void RegisterSelectors();
    // Registers the selector combos of every form by its typed members; set
    // by the main block, the one place that knows every form, before the
    // module is created (its creation restores the selection).
    static std::function<void(TdmMain&)> OnRegisterSelectors;
    void RegisterKlassenCombo(QComboBox* combo);
    void RegisterKlGrCombo(QComboBox* combo);
    void RegisterGruppenCombo(QComboBox* combo);
    void RegisterFaecherCombo(QComboBox* combo);
    void RegisterJahreCombo(QComboBox* combo);
    void RegisterLTypenCombo(QComboBox* combo);
    void UnregisterLTypenCombo(QComboBox* combo);
    void RegisterListControl(QWidget* control);
    // A form made after start joins the selectors: its combo gets the list
    // and the current choice the others show, without reading them again.
    void JoinKlGrCombo(QComboBox* combo);
    void JoinFaecherCombo(QComboBox* combo);
    void ClearComboLists();
    void FillParamsCombos(std::vector<QComboBox*>& list, int selectID, int PTyp2, int PTyp1);
    void FillKlassenCombos(std::vector<QComboBox*>& list, int selectKID, int gruppe);
    void RefreshKlassenCombos();
    void RefreshKlGrCombos();
    void RefreshGruppenCombos();
    void RefreshFaecherCombos();
    void RefreshJahreCombos();
    void RefreshLTypenCombos();
    void AssignKlassenItems(QComboBox* target);
    void AssignKlGrItems(QComboBox* target);
    void AssignFaecherItems(QComboBox* target);
    void RefreshLists(int PTyp);
    struct TParamRow {
        QString Bezeichnung, Anmerkung;
        int Flags = 0;
    };
    // The stored row of the kind; an empty row when there is none.
    TParamRow GetParam(int PTyp, int PID);
    // A new row (PID < 1) goes to the end of its list; Flags are stored only
    // withFlags. An edit writes the columns changed from the row as shown
    // (GetParam); raises ERowChanged, and writes nothing, when another user
    // changed or deleted one of them since.
    void SaveParam(int PTyp, int PID, const TParamRow& shown, const TParamRow& row, bool withFlags);
    int GetMaxParamID(int PTyp);
    // Moves the current row of ADOParams one step down or up its list.
    void MoveParam(bool down);
    void FillJahre(QComboBox* combo);
    void FillKlassenOfJahr(QComboBox* combo, int JID);
    void FillSchuelerCombo(QComboBox* combo);

    // The registration lists, in their order.
    std::vector<QComboBox*> KlassenCombos, KlGrCombos, GruppenCombos, FaecherCombos, JahreCombos, LTypenCombos;
    std::vector<QWidget*> ListControls;

    // ---------------------------------------------------------- lookup lists
    TADOTable ADOParams;
    TDataSource dsParams;
    TADOTable ADOLookRel, ADOLookMSpr, ADOLookLand, ADOLookLTyp;
    int GetParamColor(int PID);
    int GetParamFlags(int PID);
    bool ParamVerwendet();  // usage of the current row of ADOParams

    // ---------------------------------------------------------- users and rights
    TADOTable ADORechte;
    TADOQuery ADOquKFRechte;
    bool CanRead();
    bool CanWrite();
    // The subjects the user may read in the current class or group; none
    // when every subject may be read (administrators, the class teacher).
    std::optional<std::set<int>> readableSubjects();
    void ReopenKFRechte();
    // Writes the rights (bit 2 read, bit 4 write; write implies read) of one
    // user on one class-or-group and subject. Answers false when it deleted
    // the row because neither right is left, true otherwise. With the rights
    // as the user saw them (shown, the same bits), raises ERowChanged, and
    // writes nothing, when another user changed them since.
    bool SetRechte(int PrID, int KID, int FID, int Flags, std::optional<int> shown = std::nullopt);

    // ---------------------------------------------------------- the current year's parts and class mark
    // The shell reads them beside the selection; the school data module
    // edits them.
    TADOTable ADOJSub;
    TDataSource dsJSub;
    // The flag of a class (Klassen.Flags) that marks the reformed upper school.
    static constexpr int kKlasseReformiert = 0x1000;
    bool IsReformiert();
    // Raises ERowChanged, and writes nothing, when another user changed the
    // mark of the current class since it was shown.
    void SetReformiert(bool on);
    int GetHJCount();

    // ---------------------------------------------------------- the current student (core/uDmMain_Schueler.cpp)
    // The students of the current class or class-or-group in the chosen
    // order, and the current student's record, which follows that list.
    TADOTable ADOSchueler;
    TADOQuery ADOquSchueler;
    TADOQuery ADOquLookS;
    TDataSource dsSchueler, dsquSchueler, dsquLookS;
    int SchuelerSort = 1;
    bool NurKlasse = false;
    int GetAktSchuelerID();
    void SetAktSchueler(int SID);
    QString GetSchuelerCaption();
    void SetSchuelerQuelle(bool nurKlasse);
    void SetSchuelerSort(int n);
    void ApplySchuelerSort();
    static QString GetSchuelerOrderBy(int sort);

    // ---------------------------------------------------------- subsystem data modules
    // A subsystem's module adds itself when it is created and removes itself
    // when it is destroyed; what the base tables and the selection already
    // did reaches it when it is added.
    void AddSubModule(TSubModule* module);
    void RemoveSubModule(TSubModule* module);

    // ---------------------------------------------------------- average type (the grade book's setting)
    int Schnittart = 1;
    void SetSchnittart(int n);
    int GetSchnittart() const { return Schnittart; }
    // ---------------------------------------------------------- lesson planning
    // Lesson planning follows the class-or-group and subject, and filters its
    // topics by subject again when the selection is restored; both set by
    // the main block.
    std::function<void()> OnKlGrFachChanged;
    std::function<void()> OnSelectionRestored;

private:
    void createDataSets();
    void wireSelection();
    void wireRights();
    void wireStudents();
    void wireParams();
    bool hasRight(const char* field);
    bool readsAll();
    int usedCount(TDataSet* ds);
    void dsParamsDataChange();
    int queryInt(const QString& sql);
    void comboChanged(std::vector<QComboBox*>& list, QComboBox* combo, int index);
    void registerCombo(std::vector<QComboBox*>& list, QComboBox* combo);
    void fillComboList(std::vector<QComboBox*>& list, const QString& sql, const char* textField, const char* keyField,
                       int selectID);
    void applyYearFilters(bool force);
    int filterYear_ = 0;
    void selectInCombos(std::vector<QComboBox*>& list, int key, const QString& hint);
    void openBaseTables();
    void dsKlassenDataChange();
    void dsKlGrDataChange();
    void dsGruppenDataChange();
    void dsFaecherDataChange();
    void dsJahreDataChange();
    void dsSchuelerDataChange();
    void stampModified(TDataSet* dataSet);
    HWND mainWindow() const;
    HWND windowNamed(const QString& name) const;
    bool inCreate_ = false;
    std::vector<TSubModule*> subModules_;
    bool baseTablesOpen_ = false;
    bool selectionRestored_ = false;
};

extern TdmMain* dmMain;

// The calculated field Gesname of a student row ("Famname Vorname"), which
// every student list shows.
void addGesname(TDataSet& ds);
void calcGesname(TDataSet* ds);

// Holds the restructuring connection; it has no behaviour.
class TdmRestruc : public TDataModule {
public:
    TdmRestruc() { setObjectName("dmRestruc"); }
    TADOConnection ADOConn;
};
extern TdmRestruc* dmRestruc;
