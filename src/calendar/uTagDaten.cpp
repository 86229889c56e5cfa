#include "calendar/uTagDaten.h"

#include <algorithm>
#include <cmath>

TTermin* TTagDaten::Add(std::unique_ptr<TTermin> termin)
{
    Termine.push_back(std::move(termin));
    return Termine.back().get();
}

bool TTagDaten::Remove(const TTermin* termin)
{
    auto it = std::find_if(Termine.begin(), Termine.end(), [termin](const auto& t) { return t.get() == termin; });
    if (it == Termine.end())
        return false;
    Termine.erase(it);
    return true;
}

bool TTagDaten::Contains(const TTermin* termin) const
{
    return termin && std::any_of(Termine.begin(), Termine.end(), [termin](const auto& t) { return t.get() == termin; });
}

TTermin* TTagDaten::Find(quint64 serial) const
{
    auto it = std::find_if(Termine.begin(), Termine.end(), [serial](const auto& t) { return t->Serial == serial; });
    return it == Termine.end() ? nullptr : it->get();
}

// Deliberately: a single appointment over several days covers its first day
// from its start, its middle days wholly and its last day up to its end, and
// an occurrence of a series that runs past midnight reaches the end of its
// day, instead of taking the times of day of its start and end wherever they
// fall.
std::pair<double, double> spanOn(const TTermin& t, TDateTime day)
{
    const double base = t.RepeatType == rtNone ? std::trunc(day) : std::trunc(t.Beginn);
    return {std::max(t.Beginn - base, 0.0), std::min(t.Ende - base, 1.0)};
}
