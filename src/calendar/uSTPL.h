#pragma once
// The weekly timetable: its lessons (weekly series of Termine), the list
// that loads, paints and stores them, and the dialog of one lesson. Also the
// folder and the messages of lesson planning.

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/db/ADODB.h"

#include <memory>
#include <vector>

class QComboBox;
class QDateEdit;
class QLabel;
class QTimeEdit;
class TButton;
class TSpinEdit;
class TfraKlGrFach;

// The messages of lesson planning.
extern const QString cDocCaption;
extern const QString cKeineDatei;
extern const QString cVorschau;
extern const QString cErrCloseTables;
extern const QString cErrNoFile;
extern const QString cErrNoText;
extern const QString cAskDelDoc;
extern const QString cErrSaveDoc;
extern const QString cErrSplit;
extern const QString cAskDelUPL;
extern const QString cAskPaste;
extern const QString cAskDelEntry;
extern const QString cAskDelDerived;
extern const QString cAskIgnoreSave;
extern const QString cAskAssignAgain;
extern const QString cAskDelThema;
extern const QString cAskDelEinheit;

// The folder of lesson-planning documents, with its trailing delimiter.
extern QString UPLPath;
// The timetable unit's start routine: the lesson-planning folder beside the program.
void InitSTPLUnit();
// A web address ("http://", "https://", "ftp://", in any letter case).
bool IsURL(const QString& text);

// One lesson of the weekly timetable.
class TEntry {
public:
    int FID = 0;
    int KID = 0;
    TDateTime Ende = 0;    // the last day of validity plus the end time
    TDateTime Beginn = 0;  // the first day plus the start time; its weekday is the lesson's
    QString Fach;
    QString KlGr;
    int TID = 0;
    bool New = true;
    bool Deleted = false;
    int StdNr = 0;
    int Anzahl = 0;  // single appointments split from it
    // The stored row as the list read it or last wrote it; empty for a new lesson.
    TRowImage Gelesen;

    // 1 Monday .. 7 Sunday.
    int Weekday() const;
    int StartHour() const;
    int StartMinute() const;
    int EndHour() const;
    int EndMinute() const;
    QString TimeText() const;
    // Deliberately: the lesson moves to the first day of weekday d (1 Monday
    // .. 7 Sunday) on or after its first day, never before its validity.
    void SetWeekday(int d);
};

class TSTPLList {
public:
    TSTPLList();
    std::vector<std::unique_ptr<TEntry>> Items;
    int FirstHr = 7;
    int LastHr = 18;
    int LastDOW;  // 4 Friday, 5 Saturday, 6 Sunday
    bool GridLines = false;

    // The lessons of the current school year for the validity range (D1 its
    // end, D2 its start).
    void Load(TDateTime D1, TDateTime D2);
    void Paint(TCanvas& canvas, const TRect& r);
    // Weekday (1 Monday), hour and minute (5-minute steps) at a point of the last paint.
    void HitTest(int x, int y, int& weekday, int& hour, int& minute) const;
    TEntry* FindEntry(int hour, int minute, int weekday);
    // Stores the entry, or soft-deletes it after asking (deleted entries).
    void Save(TEntry& entry);

private:
    TRect rect_;
    int gutter_ = 0, header_ = 0, colWidth_ = 1, rowHeight_ = 1;
};

// The dialog of one lesson.
class TFrmSTPL : public TForm {
public:
    TFrmSTPL();
    TfraKlGrFach* KlGrF;
    QDateEdit* dtBeginn;
    QDateEdit* dtEnde;
    QComboBox* cbDOW;
    QTimeEdit* dtVon;
    QTimeEdit* dtBis;
    TSpinEdit* seStdNr;
    QLabel* lbCnt;
    TButton* btnOK;
    TButton* btnDelete;
    TButton* btnSplit;
    TButton* Button1;
    bool DeleteEntry = false;
    bool SplitEntry = false;

    void LoadEntry(const TEntry& entry);
    void StoreEntry(TEntry& entry) const;
    void FormCloseQuery(bool& canClose);
};

extern TFormOnDemand<TFrmSTPL> FrmSTPL;
