#pragma once
// The appointments of one calendar day, apart from any window: the day view
// shows them, the calendar page renderers read them.

#include "calendar/uTermin.h"

#include <memory>
#include <utility>
#include <vector>

// Holiday marks of a day.
enum TFeiertag { ftKein = 0, ftFeiertag = 1, ftFerien = 2 };

class TTagDaten {
public:
    TDateTime Day = 0;
    int Feiertag = ftKein;
    // In the order they were loaded (single appointments first, by start).
    std::vector<std::unique_ptr<TTermin>> Termine;

    void Clear() { Termine.clear(); }
    TTermin* Add(std::unique_ptr<TTermin> termin);
    // Removes and frees the box; false when it is not one of this day's.
    bool Remove(const TTermin* termin);
    bool Contains(const TTermin* termin) const;
    // The box with that serial number; nullptr when the day has none.
    TTermin* Find(quint64 serial) const;
    int Count() const { return static_cast<int>(Termine.size()); }
    TTermin* At(int i) const { return Termine.at(static_cast<size_t>(i)).get(); }
};

// The times of day (0 .. 1) the box covers on day, where the day view and
// the printed pages place it.
std::pair<double, double> spanOn(const TTermin& termin, TDateTime day);
