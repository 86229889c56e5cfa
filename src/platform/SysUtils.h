#pragma once
// Run-time basics the program was written against: its exception types, the
// date-time number, number and date text in the program's fixed German
// (Austria) formats, and file-system helpers.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

// Every failure the platform raises derives from Exception; its Message is
// the text a user sees in the default error box.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8_(Message.toUtf8()) {}
    const char* what() const noexcept override { return utf8_.constData(); }
    QString Message;

private:
    QByteArray utf8_;
};

// The quiet exception: a handler that raises it ends the current operation
// without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Vorgang abgebrochen")) {}
};
[[noreturn]] void Abort();

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The text the user is shown for an exception: the platform's message, or
// what() of anything else.
QString ExceptionMessage(const std::exception& e);

// Days since 1899-12-30, the fraction the time of day.
using TDateTime = double;

// The program's formats, independent of the machine's locale.
const QLocale& ProgramLocale();
inline constexpr QChar DecimalSeparator = u',';
inline constexpr QChar DateSeparator = u'.';
inline constexpr QChar TimeSeparator = u':';

TDateTime EncodeDate(int year, int month, int day);  // raises EConvertError for an invalid date
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeTime(int hour, int min, int sec, int msec);
// A day and a time of day as one number. Before 1899-12-30 the day number is
// negative and the time counts away from zero: 29.12.1899 06:00 is -1.25.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// Whether dt lies in the years 1 to 9999. Anything else (infinity, NaN, a
// number beyond them) is no date: it decodes to zeros, shows as empty text
// and never reaches a conversion to a whole number.
bool IsValidDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
int DayOfWeek(TDateTime dt);  // 1 = Sunday ... 7 = Saturday
bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);
// The one clock of the program; tests replace it to fix the day and time.
using TClockFn = std::function<QDateTime()>;
void SetClock(TClockFn clock);  // an empty function restores the system clock
QDateTime CurrentDateTime();
QDate CurrentDate();
TDateTime Now();
TDateTime Date();
TDateTime Time();
int Trunc(double value);  // raises EConvertError beyond the int range
double Frac(double value);

TDateTime QDateToDateTime(const QDate& d);
TDateTime QDateTimeToDateTime(const QDateTime& dt);
QDate DateTimeToQDate(TDateTime dt);
QDateTime DateTimeToQDateTime(TDateTime dt);

// Delphi's format pictures: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss
// z zzz, "/" the date separator, ":" the time separator, quoted literals.
QString FormatDateTime(const QString& format, TDateTime dt);
QString DateToStr(TDateTime dt);        // dd.mm.yyyy
QString TimeToStr(TDateTime dt);        // hh:nn:ss
QString DateTimeToStr(TDateTime dt);    // date, and the time when not midnight
TDateTime StrToDate(const QString& s);  // raises EConvertError
// The words of the error StrToDate raises for s.
QString InvalidDateText(const QString& s);
TDateTime StrToDateDef(const QString& s, TDateTime def);
bool TryStrToDate(const QString& s, TDateTime& result);
TDateTime StrToTime(const QString& s);
TDateTime StrToDateTime(const QString& s);
TDateTime StrToDateTimeDef(const QString& s, TDateTime def);
bool TryStrToDateTime(const QString& s, TDateTime& result);

QString IntToStr(int64_t value);
int StrToInt(const QString& s);  // raises EConvertError
int StrToIntDef(const QString& s, int def);
bool TryStrToInt(const QString& s, int& result);
QString FloatToStr(double value);     // shortest text, decimal comma
double StrToFloat(const QString& s);  // raises EConvertError
double StrToFloatDef(const QString& s, double def);
bool TryStrToFloat(const QString& s, double& result);
enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
QString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
QString FormatFloat(const QString& format, double value);  // "0.00", "#,##0.0" pictures
// Rounds half to even, as the platform's Round does; raises EConvertError
// for NaN and for what a 64-bit integer cannot hold.
int64_t Round(double value);
bool TryRound(double value, int64_t& result);

// Files and folders. Paths use "/" on this platform.
inline constexpr QChar PathDelim = u'/';
bool FileExists(const QString& path);
bool DirectoryExists(const QString& path);
bool ForceDirectories(const QString& path);
QString ExtractFilePath(const QString& path);  // with the trailing delimiter
QString ExtractFileDir(const QString& path);   // without it
QString ExtractFileName(const QString& path);
QString ExtractFileExt(const QString& path);  // with the dot
QString ChangeFileExt(const QString& path, const QString& ext);
QString IncludeTrailingPathDelimiter(const QString& path);
bool DeleteFile(const QString& path);
bool RenameFile(const QString& from, const QString& to);
// Copies the file; an existing target is replaced only when the copy is
// complete, so a failed copy leaves it as it was. With failIfExists an
// existing target is refused.
bool CopyFile(const QString& from, const QString& to, bool failIfExists);
QString GetCurrentDir();
QString ParamStr(int index);  // index 0: the program file
int ParamCount();
void SetCommandLine(const QStringList& args);  // tests stand in for the process's arguments
