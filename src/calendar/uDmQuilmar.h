#pragma once
// The appointment data module: the appointments of the table Termine with
// their recurrence and exceptions, the lesson time grid and the holidays
// that mark days and keep split lessons off them.

#include "platform/Forms.h"
#include "platform/db/ADODB.h"

#include <vector>

// Kinds of Params rows this subsystem keeps.
enum TParamTypKalender { ptFerien = 2, ptFeiertag = 3, ptRaster = 11 };

// One lesson unit of the school day.
struct TRasterEintrag {
    QString Bezeichnung;
    TDateTime Von = 0;  // times of day
    TDateTime Bis = 0;
};

class TdmQuilmar : public TDataModule {
public:
    TdmQuilmar();

    TADOQuery ADQ;  // the module's general query

    // ---------------------------------------------------------- time grid and holidays
    // The lesson units in the order of their start.
    std::vector<TRasterEintrag> LoadRaster();
    // Replaces the whole grid: all rows or, after a failure, none.
    void SaveRaster(const std::vector<TRasterEintrag>& rows);
    // 0 none, 1 single holiday, 2 holiday period (only the first row found counts).
    int FeiertagMark(TDateTime day);
};

extern TdmQuilmar* dmQuilmar;
