/*
 * Date, number, file and command-line helpers built on Qt. Dates are TDateTime doubles counting
 * days from 1899-12-30, with the time of day as the fraction, and they are converted through QDate
 * and QDateTime using kEpoch. Formatting follows the program's Austrian German locale and the
 * DateSeparator, TimeSeparator and DecimalSeparator values. SetClock and SetCommandLine replace
 * the clock and the command line, and every current-time and parameter function reads through
 * them. Failed conversions throw EConvertError with German messages; the Try variants return false
 * and leave their result untouched.
 */
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <optional>

void Abort() { throw EAbort(); }

const QLocale& ProgramLocale()
{
    // A fixed locale, independent of the system, used for day and month names and grouped numbers.
    static const QLocale locale(QLocale::German, QLocale::Austria);
    return locale;
}

namespace {

// Day zero of TDateTime; 1900-01-01 is day 2.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
// 0001-01-01 and 10000-01-01 as date-time numbers: the bounds of IsValidDateTime.
constexpr double kFirstDay = -693593.0;
constexpr double kEndDay = 2958466.0;

EConvertError wholeNumberOverflow(double value)
{
    return EConvertError(
        QStringLiteral("Überlauf bei der Umwandlung von %1 in eine ganze Zahl.").arg(FloatToStr(value)));
}

}  // namespace

// ---------------------------------------------------------------- dates

bool IsLeapYear(int year) { return QDate::isLeapYear(year); }

// An invalid month makes the QDate invalid, and daysInMonth then answers 0.
int DaysInAMonth(int year, int month) { return QDate(year, month, 1).daysInMonth(); }

bool TryEncodeDate(int year, int month, int day, TDateTime& result)
{
    // Years outside 1..9999 are refused even where QDate could hold them, which keeps results
    // inside IsValidDateTime.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    // For example, 2000-01-01 is 36526 days after the epoch.
    result = static_cast<double>(kEpoch.daysTo(QDate(year, month, day)));
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        throw EConvertError(QStringLiteral("Ungültiges Argument für Datumskodierung"));
    return result;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        throw EConvertError(QStringLiteral("Ungültiges Argument für Zeitkodierung"));
    // 12:00:00.000 gives 0.5, and 06:00 gives 0.25.
    return ((hour * 60.0 + min) * 60.0 + sec + msec / 1000.0) / 86400.0;
}

// Before the epoch the day number is negative but the fraction still counts forward, so the time
// is subtracted: day -1 (1899-12-29) at 06:00 is -1.25.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

// The lower bound lies one below kFirstDay because a time on the first day pushes the value
// further negative, as in -693593.5.
bool IsValidDateTime(TDateTime dt) { return dt > kFirstDay - 1 && dt < kEndDay; }

QDate DateTimeToQDate(TDateTime dt)
{
    if (!IsValidDateTime(dt))
        return {};
    // trunc rounds toward zero, so it gives the day number on both sides of the epoch: -1.25 gives
    // day -1.
    return kEpoch.addDays(static_cast<qint64>(std::trunc(dt)));
}

static qint64 msOfDay(TDateTime dt)
{
    if (!IsValidDateTime(dt))
        return 0;
    // fabs reads the fraction the same way on both sides of the epoch. Rounding to the millisecond
    // and capping at 86399999 keeps a value like 0.9999999999 on the same day instead of reaching
    // 24:00.
    qint64 ms = std::llround(std::fabs(dt - std::trunc(dt)) * kMsPerDay);
    return std::min<qint64>(ms, 86399999);
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    return QDateTime(DateTimeToQDate(dt), QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay(dt))));
}

TDateTime QDateToDateTime(const QDate& d) { return static_cast<double>(kEpoch.daysTo(d)); }

TDateTime QDateTimeToDateTime(const QDateTime& dt)
{
    // Goes through ComposeDateTime, so dates before the epoch get their time subtracted.
    return ComposeDateTime(QDateToDateTime(dt.date()), dt.time().msecsSinceStartOfDay() / kMsPerDay);
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) { DateTimeToQDate(dt).getDate(&year, &month, &day); }

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    qint64 ms = msOfDay(dt);
    hour = static_cast<int>(ms / 3600000);
    min = static_cast<int>(ms / 60000 % 60);
    sec = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// Qt numbers Monday 1 to Sunday 7; % 7 + 1 turns this into Sunday 1 to Saturday 7, so Sunday gives
// 7 % 7 + 1 = 1 and Monday gives 2.
int DayOfWeek(TDateTime dt) { return DateTimeToQDate(dt).dayOfWeek() % 7 + 1; }

QString ExceptionMessage(const std::exception& e)
{
    const auto* ex = dynamic_cast<const Exception*>(&e);
    // Uses Message when e is the program's Exception type; any other exception gives what() read
    // as UTF-8.
    return ex ? ex->Message : QString::fromUtf8(e.what());
}

namespace {
TClockFn& clockFn()
{
    static TClockFn clock;
    return clock;
}
}  // namespace

void SetClock(TClockFn clock) { clockFn() = std::move(clock); }
// An empty TClockFn means the real clock.
QDateTime CurrentDateTime() { return clockFn() ? clockFn()() : QDateTime::currentDateTime(); }
QDate CurrentDate() { return CurrentDateTime().date(); }
TDateTime Now() { return QDateTimeToDateTime(CurrentDateTime()); }
TDateTime Date() { return QDateToDateTime(CurrentDate()); }
TDateTime Time() { return CurrentDateTime().time().msecsSinceStartOfDay() / kMsPerDay; }
int Trunc(double value)
{
    // Checks the range after truncation; NaN fails both comparisons and so also throws.
    const double t = std::trunc(value);
    if (!(t >= std::numeric_limits<int>::min() && t <= std::numeric_limits<int>::max()))
        throw wholeNumberOverflow(value);
    return static_cast<int>(t);
}
double Frac(double value) { return value - std::trunc(value); }

QString FormatDateTime(const QString& format, TDateTime dt)
{
    if (!IsValidDateTime(dt))
        return {};
    int year, month, day, hour, min, sec, msec;
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
    const QLocale& loc = ProgramLocale();
    const QDate date = DateTimeToQDate(dt);
    QString out;
    bool lastWasHour = false;
    // Zero-pads to two digits.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    int i = 0;
    const int n = format.size();
    auto run = [&](QChar c) {
        int k = 0;
        // Counts consecutive letters case-insensitively, so "DDd" is a run of 3.
        while (i + k < n && format[i + k].toLower() == c)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        // Quoted text is copied as is; an unclosed quote takes the rest of the format.
        if (c == u'"' || c == u'\'') {
            int end = format.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (c == u'/') {
            out += DateSeparator;
            ++i;
            continue;
        }
        if (c == u':') {
            out += TimeSeparator;
            ++i;
            continue;
        }
        if (lc == u'd') {
            int k = run(u'd');
            if (k == 1)
                out += QString::number(day);
            else if (k == 2)
                out += two(day);
            else if (k == 3)
                out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'm') {
            int k = run(u'm');
            // After an h run, "m" or "mm" means minutes rather than month, as in "hh:mm".
            // Separators leave lastWasHour unchanged, so the ':' between them does not break this.
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(min) : two(min);
            } else if (k == 1)
                out += QString::number(month);
            else if (k == 2)
                out += two(month);
            else if (k == 3)
                out += loc.monthName(month, QLocale::ShortFormat);
            else
                out += loc.monthName(month, QLocale::LongFormat);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'y') {
            int k = run(u'y');
            // One or two y's print the year modulo 100 in two digits, and three or more print
            // four: 2024 gives "24" or "2024".
            out += k <= 2 ? two(year % 100) : QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'h') {
            int k = run(u'h');
            out += k == 1 ? QString::number(hour) : two(hour);
            i += k;
            lastWasHour = true;
            continue;
        }
        if (lc == u'n') {
            int k = run(u'n');
            out += k == 1 ? QString::number(min) : two(min);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u's') {
            int k = run(u's');
            out += k == 1 ? QString::number(sec) : two(sec);
            i += k;
            lastWasHour = false;
            continue;
        }
        if (lc == u'z') {
            int k = run(u'z');
            // "z" and "zz" print milliseconds unpadded, while "zzz" pads them to three digits;
            // this branch leaves lastWasHour as it was.
            out += k >= 3 ? QStringLiteral("%1").arg(msec, 3, 10, QLatin1Char('0')) : QString::number(msec);
            i += k;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

QString DateToStr(TDateTime dt) { return FormatDateTime(QStringLiteral("dd/mm/yyyy"), dt); }
QString TimeToStr(TDateTime dt) { return FormatDateTime(QStringLiteral("hh:nn:ss"), dt); }

QString DateTimeToStr(TDateTime dt)
{
    // A value with no time of day prints as the date alone.
    if (msOfDay(dt) == 0)
        return DateToStr(dt);
    return DateToStr(dt) + u' ' + TimeToStr(dt);
}

namespace {

std::optional<TDateTime> parseDate(const QString& text)
{
    // Accepts "d.m." or "d.m.y" with one to four year digits; with no year, the current year is
    // used.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})\\.(\\d{1,2})\\.(\\d{1,4})?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int day = m.captured(1).toInt();
    int month = m.captured(2).toInt();
    int year = CurrentDate().year();
    if (m.capturedLength(3) > 0) {
        year = m.captured(3).toInt();
        if (m.capturedLength(3) <= 2) {
            // Two-digit years fall into the 50 years either side of today.
            int century = CurrentDate().year() - 50;
            // In 2024 the pivot is 1974, so "80" gives 1980, and "30" gives 1930, which is below
            // the pivot and becomes 2030.
            int candidate = century / 100 * 100 + year;
            if (candidate < century)
                candidate += 100;
            year = candidate;
        }
    }
    TDateTime result = 0;
    if (!TryEncodeDate(year, month, day, result))
        return std::nullopt;
    return result;
}

std::optional<TDateTime> parseTime(const QString& text)
{
    // Hours and minutes are required and seconds optional; missing seconds read as 0 because toInt
    // of an empty capture fails to 0.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    int h = m.captured(1).toInt(), mi = m.captured(2).toInt(), s = m.captured(3).toInt();
    // Out-of-range values return nullopt here, before EncodeTime could throw.
    if (h > 23 || mi > 59 || s > 59)
        return std::nullopt;
    return EncodeTime(h, mi, s, 0);
}

}  // namespace

QString InvalidDateText(const QString& s) { return QStringLiteral("'%1' ist kein gültiges Datum.").arg(s); }

bool TryStrToDate(const QString& s, TDateTime& result)
{
    auto d = parseDate(s);
    if (!d)
        return false;
    result = *d;
    return true;
}

TDateTime StrToDate(const QString& s)
{
    TDateTime r = 0;
    if (!TryStrToDate(s, r))
        throw EConvertError(InvalidDateText(s));
    return r;
}

TDateTime StrToDateDef(const QString& s, TDateTime def)
{
    TDateTime r = 0;
    return TryStrToDate(s, r) ? r : def;
}

TDateTime StrToTime(const QString& s)
{
    auto t = parseTime(s);
    if (!t)
        throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit.").arg(s));
    return *t;
}

bool TryStrToDateTime(const QString& s, TDateTime& result)
{
    const QString t = s.trimmed();
    // Only the first space separates date from time, so "1.2.2024 10:30" splits into "1.2.2024"
    // and "10:30". Without a space the text may be a date or a time alone, and date is tried
    // first.
    const int blank = t.indexOf(u' ');
    if (blank < 0) {
        if (auto d = parseDate(t)) {
            result = *d;
            return true;
        }
        if (auto tm = parseTime(t)) {
            result = *tm;
            return true;
        }
        return false;
    }
    auto d = parseDate(t.left(blank));
    auto tm = parseTime(t.mid(blank + 1));
    if (!d || !tm)
        return false;
    result = ComposeDateTime(*d, *tm);
    return true;
}

TDateTime StrToDateTime(const QString& s)
{
    TDateTime r = 0;
    if (!TryStrToDateTime(s, r))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum und Zeit.").arg(s));
    return r;
}

TDateTime StrToDateTimeDef(const QString& s, TDateTime def)
{
    TDateTime r = 0;
    return TryStrToDateTime(s, r) ? r : def;
}

// ---------------------------------------------------------------- numbers

QString IntToStr(int64_t value) { return QString::number(value); }

bool TryStrToInt(const QString& s, int& result)
{
    bool ok = false;
    const QString t = s.trimmed();
    // A leading '$' selects hexadecimal, so "$1F" is 31.
    int v = t.startsWith(u'$') ? t.mid(1).toInt(&ok, 16) : t.toInt(&ok, 10);
    if (ok)
        result = v;
    return ok;
}

int StrToInt(const QString& s)
{
    int r = 0;
    if (!TryStrToInt(s, r))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert.").arg(s));
    return r;
}

int StrToIntDef(const QString& s, int def)
{
    int r = 0;
    return TryStrToInt(s, r) ? r : def;
}

QString FloatToStr(double value)
{
    QString s = QString::number(value, 'g', 15);
    // Uses the program's decimal mark; with a comma mark, 1.5 becomes "1,5".
    s.replace(u'.', DecimalSeparator);
    return s;
}

bool TryStrToFloat(const QString& s, double& result)
{
    QString t = s.trimmed();
    if (t.isEmpty())
        return false;
    // A German user types the comma; a point is taken as the same mark.
    t.replace(DecimalSeparator, u'.');
    bool ok = false;
    double v = t.toDouble(&ok);
    // Rejects infinite and NaN results as well as unparsable text.
    if (!ok || !std::isfinite(v))
        return false;
    result = v;
    return true;
}

double StrToFloat(const QString& s)
{
    double r = 0;
    if (!TryStrToFloat(s, r))
        throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert.").arg(s));
    return r;
}

double StrToFloatDef(const QString& s, double def)
{
    double r = 0;
    return TryStrToFloat(s, r) ? r : def;
}

bool TryRound(double value, int64_t& result)
{
    const double r = std::nearbyint(value);  // default rounding mode: half to even
    // 2^63 itself is beyond the range; -2^63 is its lowest value.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        return false;
    result = static_cast<int64_t>(r);
    return true;
}

int64_t Round(double value)
{
    int64_t result = 0;
    if (!TryRound(value, result))
        throw wholeNumberOverflow(value);
    return result;
}

QString FloatToStrF(double value, TFloatFormat format, int precision, int digits)
{
    QString s;
    switch (format) {
    case ffFixed: s = QString::number(value, 'f', digits); break;
    // Returns the locale's grouped string directly, without the separator replacement below.
    case ffNumber: s = ProgramLocale().toString(value, 'f', digits); return s;
    // 'E' takes the number of digits after the point, so precision counts significant digits:
    // precision 3 turns 12345 into 1.23E+04.
    case ffExponent: s = QString::number(value, 'E', std::max(precision - 1, 0)); break;
    default: s = QString::number(value, 'g', precision); break;
    }
    s.replace(u'.', DecimalSeparator);
    return s;
}

QString FormatFloat(const QString& format, double value)
{
    // Supports the pictures the program uses: optional "#,##" grouping and a
    // run of "0"/"#" after the point.
    const int dot = format.indexOf(u'.');
    // Counts the decimals after the point: '0' is required and '#' optional, so "0.0#" gives a
    // minimum of 1 and a maximum of 2.
    int minDecimals = 0, maxDecimals = 0;
    if (dot >= 0) {
        for (int i = dot + 1; i < format.size(); ++i) {
            if (format[i] == u'0') {
                ++minDecimals;
                ++maxDecimals;
            } else if (format[i] == u'#')
                ++maxDecimals;
            else
                break;
        }
    }
    // Grouping is on when a comma appears before the point, or anywhere in a format with no point.
    const bool grouping = format.left(dot < 0 ? format.size() : dot).contains(u',');
    QString s = grouping ? ProgramLocale().toString(value, 'f', maxDecimals)
                         : QString::number(value, 'f', maxDecimals).replace(u'.', DecimalSeparator);
    // Formats with the maximum, then trims optional zeros: for "0.0#", 2.5 becomes "2,50" and then
    // "2,5" with a comma mark.
    if (maxDecimals > minDecimals && s.contains(DecimalSeparator)) {
        // keep is the index of the last required decimal, and trimming stops there.
        int keep = s.indexOf(DecimalSeparator) + minDecimals;
        while (s.size() - 1 > keep && s.endsWith(u'0'))
            s.chop(1);
        // When no decimals are required and all were zeros, the bare mark goes too: "#.##" with 3
        // gives "3".
        if (s.endsWith(DecimalSeparator))
            s.chop(1);
    }
    return s;
}

// ---------------------------------------------------------------- files

bool FileExists(const QString& path) { return QFileInfo(path).isFile(); }
bool DirectoryExists(const QString& path) { return QFileInfo(path).isDir(); }
bool ForceDirectories(const QString& path) { return !path.isEmpty() && QDir().mkpath(path); }

QString ExtractFilePath(const QString& path)
{
    const int i = path.lastIndexOf(PathDelim);
    // Keeps the trailing delimiter, unlike ExtractFileDir: "/a/b.txt" gives "/a/".
    return i < 0 ? QString() : path.left(i + 1);
}

QString ExtractFileDir(const QString& path)
{
    const int i = path.lastIndexOf(PathDelim);
    if (i < 0)
        return QString();
    // A file directly under the root gives "/" rather than an empty string.
    return i == 0 ? QStringLiteral("/") : path.left(i);
}

// With no delimiter lastIndexOf gives -1, so mid(0) returns the whole path.
QString ExtractFileName(const QString& path) { return path.mid(path.lastIndexOf(PathDelim) + 1); }

QString ExtractFileExt(const QString& path)
{
    const QString name = ExtractFileName(path);
    const int i = name.lastIndexOf(u'.');
    // The extension includes the dot and is read from the name only, so "/a.b/c" has none.
    return i < 0 ? QString() : name.mid(i);
}

QString ChangeFileExt(const QString& path, const QString& ext)
{
    const QString e = ExtractFileExt(path);
    // "x.txt" with ".bak" gives "x.bak"; a path without an extension just gets ext appended.
    return path.left(path.size() - e.size()) + ext;
}

QString IncludeTrailingPathDelimiter(const QString& path) { return path.endsWith(PathDelim) ? path : path + PathDelim; }

bool DeleteFile(const QString& path) { return QFile::remove(path); }
bool RenameFile(const QString& from, const QString& to) { return QFile::rename(from, to); }

bool CopyFile(const QString& from, const QString& to, bool failIfExists)
{
    if (failIfExists && QFileInfo::exists(to))
        return false;
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // copy returns false without leaving a partial file at to.
    QSaveFile target(to);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    while (!source.atEnd()) {
        const QByteArray chunk = source.read(1 << 16);
        // An empty read before atEnd counts as a read error.
        if (chunk.isEmpty() || target.write(chunk) != chunk.size())
            return false;
    }
    return target.commit();
}
QString GetCurrentDir() { return QDir::currentPath(); }

namespace {
std::optional<QStringList>& commandLineOverride()
{
    static std::optional<QStringList> args;
    return args;
}
QStringList commandLine()
{
    // An override set by SetCommandLine wins, even when it is empty.
    if (commandLineOverride())
        return *commandLineOverride();
    return QCoreApplication::arguments();
}
}  // namespace

void SetCommandLine(const QStringList& args) { commandLineOverride() = args; }

QString ParamStr(int index)
{
    const QStringList args = commandLine();
    return index >= 0 && index < args.size() ? args[index] : QString();
}

// Entry 0 is the program itself and is not counted; an empty list gives 0.
int ParamCount() { return std::max<int>(0, static_cast<int>(commandLine().size()) - 1); }
