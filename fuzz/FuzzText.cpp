// Date, time and number text as a user types it, date literals of Jet SQL,
// and format pictures with any number: parsing ends with a value or a
// refusal, and a parsed date-time shows as text that reads back the same.

#include "platform/SysUtils.h"
#include "platform/db/JetTokenizer.h"

#include <QString>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// What is shown reads back as the moment it shows (to the second).
void roundTrip(TDateTime dt)
{
    const QString shown = DateTimeToStr(dt);
    TDateTime again = 0;
    if (!TryStrToDateTime(shown, again))
        __builtin_trap();
    if (DateTimeToStr(again) != shown)
        __builtin_trap();
}

void show(double x, const QString& picture)
{
    DateTimeToStr(x);
    FormatDateTime(picture, x);
    FloatToStr(x);
    FormatFloat(picture, x);
    FloatToStrF(x, ffFixed, 15, static_cast<int>(std::fmod(std::fabs(std::isfinite(x) ? x : 0), 20)));
    int64_t r = 0;
    TryRound(x, r);
    int y, m, d, h, n, s, ms;
    DecodeDate(x, y, m, d);
    DecodeTime(x, h, n, s, ms);
    DayOfWeek(x);
    DateTimeToQDateTime(x);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TDateTime dt = 0;
    if (TryStrToDateTime(text, dt))
        roundTrip(dt);
    if (TryStrToDate(text, dt))
        roundTrip(dt);
    if (jet::ParseJetDateText(text, dt) && IsValidDateTime(dt))
        roundTrip(dt);
    if (jet::ParseJetDateLiteral(text, dt) && IsValidDateTime(dt))
        roundTrip(dt);
    StrToDateTimeDef(text, 0);
    double x = 0;
    if (TryStrToFloat(text, x) && !std::isfinite(x))
        __builtin_trap();  // only finite numbers are numbers
    int i = 0;
    TryStrToInt(text, i);
    try {
        StrToTime(text);
    } catch (const EConvertError&) {
    }
    // The first eight bytes as a number, shown with the text as the picture.
    if (size >= sizeof(double)) {
        double raw = 0;
        std::memcpy(&raw, data, sizeof raw);
        const QString picture = QString::fromUtf8(reinterpret_cast<const char*>(data) + sizeof raw,
                                                  static_cast<qsizetype>(std::min<size_t>(size - sizeof raw, 64)));
        show(raw, picture);
        show(std::trunc(raw / 1e6), picture);
    }
    return 0;
}
