#pragma once
// The appointment data module: the appointments of the table Termine with
// their recurrence and exceptions, the lesson time grid and the holidays
// that mark days and keep split lessons off them.

#include "platform/Forms.h"
#include "platform/db/ADODB.h"

#include <functional>
#include <memory>
#include <vector>

class TEntry;
class TTag;
class TTagDaten;
class TTermin;

// Kinds of Params rows this subsystem keeps.
enum TParamTypKalender { ptFerien = 2, ptFeiertag = 3, ptRaster = 11 };

// Results of TdmQuilmar::SaveTermin.
enum TSaveResult { srOK = 0, srPostFailed = -1, srWriteFailed = -2, srEditFailed = -3, srAppendFailed = -4 };
// Results of TdmQuilmar::SplitSerie below 0.
enum TSplitResult {
    spNotFound = -1,       // no row with that TID
    spNotWeekly = -2,      // not a weekly series, or the user declined
    spArchived = -3,       // archived or deleted
    spRefused = -4,        // not split (told to the user): no end, damaged exceptions, changed by another user
    spNotFoundAgain = -9,  // the series was gone when its exceptions were written
    spWriteFailed = -10,   // writing failed; nothing was changed
};

// Results of TdmQuilmar::DeleteTermin.
enum TDeleteResult { drOK = 0, drFailed = -1, drCancelled = -2 };

// One lesson unit of the school day.
struct TRasterEintrag {
    QString Bezeichnung;
    TDateTime Von = 0;  // times of day
    TDateTime Bis = 0;
    bool operator==(const TRasterEintrag&) const = default;
};

class TdmQuilmar : public TDataModule {
public:
    TdmQuilmar();

    TADOQuery ADQ;         // the module's general query
    TADOQuery ADQTerm;     // the rows of one day
    TADOQuery ADOTermine;  // the one row a save writes
    TADOQuery ADQUPL;      // the lesson-planning assignments of an appointment (:TID), by R
    TDataSource dsUPL;
    TADOTable ADODocs;  // the document of the current assignment, with its extension Ext
    TDataSource dsDocs;
    // Archived appointments are shown (the calendar window's switch).
    bool ShowArchived = false;

    // ---------------------------------------------------------- appointments
    // Fills a day with the boxes of its date and its holiday mark.
    void LoadTermine(TTagDaten& tag);
    // The same for a day view, which then repaints; nothing without one.
    void LoadTermine(TTag* tag);
    // Reads the box's row again.
    void LoadTermin(TTermin& termin);
    // Copies the current row of ADQTerm into the box; whether it occurs on day.
    bool FillTermin(TTermin& termin, TDateTime day);
    // Writes the box (a new row when TID is 0, which then takes the new
    // TID); a TSaveResult.
    int SaveTermin(TTermin& termin);
    // The result of the last save (also the one a delete made) and the
    // database's words for its failure; empty when there were none.
    int LastSaveResult = 0;
    QString LastError;
    // What the user is told about a failed save: the reason, in German.
    QString SaveErrorText(int result) const;
    // Deletes the appointment, or after asking one occurrence of a series
    // (date); a TDeleteResult.
    int DeleteTermin(TTermin& termin, TDateTime date);
    // The texts of the lesson-planning documents attached to the appointment;
    // the files that could not be read are named in unreadable.
    QString GetUPLText(int TID, QStringList* unreadable = nullptr);
    // Single appointments split from a deleted series are deleted too.
    void PurgeDetailTermine();
    // Ext of ADODocs: the extension of the file named by Quellen.
    void ADODocsCalcFields(TDataSet* dataSet);

    // ---------------------------------------------------------- timetable
    // The lessons of the school year JID for a validity range (D1 its end,
    // D2 its start), with the number of appointments split from each.
    void LoadStplEntries(std::vector<std::unique_ptr<TEntry>>& items, TDateTime D1, TDateTime D2, int JID);
    // The first and last day of the school year JID: those of its year
    // parts; false when it has none.
    bool GetSchuljahrRange(int JID, TDateTime& von, TDateTime& bis);
    // Writes the lesson as a weekly series; a new one takes its TID. Raises
    // ERowChanged, and writes nothing, when another user changed or deleted
    // the lesson since the list read it.
    void SaveStplEntry(TEntry& entry);
    // Soft-deletes the lesson, or the single appointments split from it.
    // Raises ERowChanged, and deletes nothing, when another user changed the
    // lesson, or split more of it, since the list read it.
    void DeleteStplEntry(TEntry& entry);
    void DeleteStplDetails(const TEntry& entry);
    // Turns a weekly series into single appointments, one per lesson day, in
    // one transaction: their number, or a TSplitResult.
    int SplitSerie(int TID);
    // Told after a series was split, so that lesson planning, which lists the
    // single lessons, shows them at once; set by the main block.
    static inline std::function<void()> OnSerieSplit;

    // ---------------------------------------------------------- time grid and holidays
    // The lesson units in the order of their start.
    std::vector<TRasterEintrag> LoadRaster();
    // Replaces the whole grid: all rows or, after a failure, none. Raises
    // ERowChanged, and writes nothing, when the grid stored is no longer the
    // one shown (another user saved a grid since).
    void SaveRaster(const std::vector<TRasterEintrag>& shown, const std::vector<TRasterEintrag>& rows);
    // 0 none, 1 single holiday, 2 holiday period (only the first row found counts).
    int FeiertagMark(TDateTime day);

private:
    int writeTermin(TTermin& termin);
    // FillTermin for a day's load; false for a row that cannot be placed.
    bool fillPlaceable(TTermin& termin, TDateTime day, bool& occurs);
};

extern TdmQuilmar* dmQuilmar;
