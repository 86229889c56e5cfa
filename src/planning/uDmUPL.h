#pragma once
// The lesson-planning data module: topics, their units, the assignment of
// units to the lessons of the current class-or-group and subject, and the
// actions that create, order, assign and shift them. It works on the main
// module's connection and follows its selection.

#include "platform/ActnList.h"
#include "platform/Forms.h"
#include "platform/db/ADODB.h"

#include <utility>
#include <vector>

class TdmUPL : public TDataModule {
public:
    TdmUPL();
    ~TdmUPL() override;

    TADOQuery ADQTermine;  // the lessons of the current class or group and subject
    TADOTable ADOTermine;
    TADOTable ADOThemen;
    TADOTable ADOThDocs;  // the units of the current topic
    TADOTable ADOUPL;
    TADOQuery ADQUPL;     // the units assigned to the current lesson
    TADOQuery ADQUPLT;    // the lessons the current unit is assigned to
    TADOQuery ADQThDocs;  // all assignments of the current topic's units
    TADOTable ADODoctype;
    TADOTable ADOFF;                         // the holidays
    TADOTable ADOUPLKlassen, ADOUPLFaecher;  // lookup sources over all classes and subjects
    TDataSource dsTermine, dsThemen, dsThDocs, dsUPL, dsUPLT, dsThDocsAll, dsDoctype, dsFF;
    TAction *acAddThema, *acEditThema, *acDelThema, *acFachFilter, *acFilterThema, *acDelFilter;
    TAction *acAddDoc, *acEditDoc1, *acEditDoc2, *acDelDoc, *acConnectDoc, *acConnectNew, *acDisconnectDoc, *acExecDoc;
    TAction *acRPlus, *acRMinus, *acRDocsPlus, *acRDocsMinus, *acDocsPlus, *acDocsMinus;
    bool FachFilter = true;
    int LastMaxR = 0;
    void SetFachFilter(bool on);
    void SetUPLTermineParams();
    void LocateTermin(int TID);
    void RefreshUnits(int DocID);
    void OpenUPLTables();
    // Whether the assignment list's pop-up may open; sets its actions' states.
    bool popUPLDocsPopup();
    // The unit list (fromTopic) or the assignment list opens the editor on its unit.
    void EditDoc(bool fromTopic);
    void ShiftAssignments(bool later);
    int GetMaxDocR(int ThID);  // the largest position of a topic's units, 0 without any

private:
    void createPlanningDataSets();
    void acAddThemaExecute();
    void acEditThemaExecute();
    void acDelThemaExecute();
    void acFilterThemaExecute();
    void acAddDocExecute();
    void acDelDocExecute();
    void acConnectDocExecute();
    void acConnectNewExecute();
    void acDisconnectDocExecute();
    void acExecDocExecute();
    void moveUnit(bool forward);
    void showUnit(int DocID);
    void showAssignment(int DocID, int UID);
    void showLesson(int TID);
    // The assignments to the lessons of a class or group in a subject, as
    // (UID, TID) by UID: those this copy last showed, and those stored now.
    struct TZuordnungen {
        int KID = -1, FID = -1;
        std::vector<std::pair<int, int>> Zeilen;
        bool operator==(const TZuordnungen&) const = default;
    };
    TZuordnungen gezeigteZuordnungen_;
    TZuordnungen leseZuordnungen(int KID, int FID);
    void merkeZuordnungen();
    void refreshUPL();
    void moveAssignment(bool forward);
    int queryInt(const QString& sql);
    HWND planningWindow() const;
    // Borrowed from the main module.
    TADOConnection& ADOConn;
    TADOQuery& ADOQuery;
};

extern TdmUPL* dmUPL;
