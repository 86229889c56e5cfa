#include "calendar/uTagDaten.h"

#include <algorithm>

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
