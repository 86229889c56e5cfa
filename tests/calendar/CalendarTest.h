#pragma once
// Helpers of the calendar tests: dates and times as the tests write them,
// and texts printed readably when a comparison fails.

#include "platform/SysUtils.h"

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace cal {
inline TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }
inline TDateTime H(double hours) { return hours / 24; }
}  // namespace cal
