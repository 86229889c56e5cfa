/*
 * Reads an iCalendar file into memory and turns its events into appointment items, then writes
 * changed items back. The lines are kept as the file has them, and each component is also parsed
 * by libical. Events are grouped by UID into series: one master plus the overrides that carry
 * RECURRENCE-ID. Anything the program cannot represent is reported in Unsupported rather than read
 * wrongly. Save edits only the changed properties of a master's lines, and Flush writes the whole
 * file with an atomic rename; it refuses when the file on disk differs from what was read. Connect
 * must come first: checkOpen throws without it.
 */
#include "platform/ICalFile.h"

#include "platform/ICalText.h"
#include "platform/ICalValues.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimeZone>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <libical/ical.h>
#include <limits>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

using namespace ical;

namespace {

// Header property of the first VCALENDAR that holds the calendar's identity; Identity reads it and
// SetIdentity writes it.
const QByteArray kIdentityProperty = "X-QUILMAR-KALENDER";
// Header counter that Flush raises by one on each write; Stand reads it as 0 when it is missing or
// not a number.
const QByteArray kStandProperty = "X-QUILMAR-STAND";
// libical writes no year after 3000 (it writes zeros instead).
constexpr int kLastYear = 3000;
// How far a series in another zone is followed when it has no end.
constexpr int kCheckedYears = 5;
// A series is followed for at most so many occurrences.
constexpr int kCheckedOccurrences = 20000;

// Builds an error text with the path in quotes and the given clause after it, so callers pass only
// the end of the sentence.
QString fileError(const QString& path, const QString& what)
{
    return QStringLiteral("Die Kalenderdatei \"%1\" %2").arg(path, what);
}

// ---------------------------------------------------------------- writing a file

// The file a path writes: itself, or the target of the symbolic link it is.
QString targetOf(const QString& path)
{
    // A path that is not a symbolic link is its own target, so replaceFile and CannotWrite work on
    // the path itself.
    const QFileInfo link(path);
    if (!link.isSymLink())
        return path;
    // canonicalFilePath follows the whole chain of links but is empty when the final file does not
    // exist; symLinkTarget still names the target of such a dangling link, so writing creates it
    // there.
    const QString canonical = link.canonicalFilePath();
    return canonical.isEmpty() ? link.symLinkTarget() : canonical;
}

// Writes data over the file at path, or at the target of the symbolic link
// path is: under a temporary name in the same folder, synced, given the old
// file's mode and renamed into place. The error text, empty when done.
QString replaceFile(const QString& path, const QByteArray& data)
{
    // Writing goes to the link's target, so the rename replaces that file and leaves the link
    // itself in place.
    const QString target = targetOf(path);
    // The temporary lies beside the target, on the same file system, so the rename below can
    // replace the target in one step.
    const QString temporary = target + QStringLiteral(".quilmar-tmp");
    const QByteArray name = QFile::encodeName(temporary);
    struct stat old {};
    // The old mode is read before anything is written so the new file can take it over; a file
    // that did not exist keeps the mode from open's 0666 and the umask.
    const bool existed = ::stat(QFile::encodeName(target).constData(), &old) == 0;
    // O_TRUNC drops whatever an earlier failed run may have left under the temporary name.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    QString error;
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop goes on from the offset done; a write cut
    // off by a signal (EINTR) is tried again.
    while (error.isEmpty() && done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno != EINTR)
            error = QString::fromLocal8Bit(std::strerror(errno));
        else if (n > 0)
            done += n;
    }
    // The mask 07777 copies the permission bits together with the setuid, setgid and sticky bits,
    // and leaves out the file-type bits.
    if (error.isEmpty() && existed && ::fchmod(fd, old.st_mode & 07777) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    // The data must be on disk before the rename makes it visible under the target's name;
    // otherwise a crash could leave an empty or partial calendar.
    if (error.isEmpty() && ::fsync(fd) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (::close(fd) != 0 && error.isEmpty())
        error = QString::fromLocal8Bit(std::strerror(errno));
    // rename swaps the file in one step, so a reader sees either the old file or the whole new
    // one.
    if (error.isEmpty() && std::rename(name.constData(), QFile::encodeName(target).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    // On any error the temporary is removed and the target is left as it was.
    if (!error.isEmpty()) {
        ::unlink(name.constData());
        return error;
    }
    // Syncing the folder makes the rename itself persist. A failure here is ignored, because the
    // new file is already in place.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return QString();
}

// Whether the user may write the file or folder: the system says so, and it
// is not marked read-only (a write permission is set), which also holds for
// a user the system lets write anyway.
bool mayWrite(const QString& path)
{
    // For example, a file with mode 0444 gives false even for root, whom access would let write,
    // because no write bit is set.
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return ::stat(name.constData(), &st) == 0 && (st.st_mode & 0222) != 0 && ::access(name.constData(), W_OK) == 0;
}

}  // namespace

// ---------------------------------------------------------------- the file in memory

namespace {

// A property as libical writes it, as one line of the file; frees it.
Line takeLine(icalproperty* p)
{
    // The property's text as libical writes it, split into Lines, of which the first is kept. The
    // property is freed here, so the caller must not use p after this call.
    Line line = splitLines(takeString(icalproperty_as_ical_string_r(p))).front();
    icalproperty_free(p);
    return line;
}

// A component of a VCALENDAR (VEVENT, VTIMEZONE, VTODO ...) with its lines.
struct Component {
    QByteArray kind;          // its BEGIN name, upper case
    std::vector<Line> lines;  // from BEGIN to END
    // libical's parse of the lines. It is owned and freed by the destructor, and stays null when
    // the component is damaged or libical could not parse it.
    icalcomponent* parsed = nullptr;
    QString uid;  // a VEVENT's UID as the file spells it
    bool hasUid = false;
    bool isOverride = false;  // a VEVENT with RECURRENCE-ID
    QString damage;           // why a VEVENT cannot be read; empty when it can
    bool removed = false;     // deleted by a save; not written

    Component() = default;
    // Copying is deleted because the component owns parsed; a copy would free it twice.
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ~Component()
    {
        if (parsed)
            icalcomponent_free(parsed);
    }
    // The logical text, joined with CRLF, is what parse hands to libical; serialize writes the
    // physical lines instead.
    QByteArray text() const
    {
        QByteArray out;
        for (const Line& l : lines)
            out += l.text + "\r\n";
        return out;
    }
};

// A line of a VCALENDAR (or outside one), or one of its components.
struct Entry {
    // Used only when component is null; a component's lines live in the component.
    Line line;
    std::unique_ptr<Component> component;
    int calendar = 0;  // the VCALENDAR it lies in, from 1; 0 outside any
};

// The properties of a component's own level (not of its subcomponents): the
// indexes of its lines. One whose END is missing has a property last.
template <class Fn>
void forOwnLines(const Component& c, Fn&& fn)
{
    // Index 0, the component's BEGIN, is never passed. A BEGIN raises the depth and an END lowers
    // it, so only lines at depth 0 reach fn.
    int depth = 0;
    // For example, lines BEGIN:VEVENT, UID, BEGIN:VALARM, TRIGGER, END:VALARM, END:VEVENT pass
    // only index 1; TRIGGER lies at depth 1. Every component needs at least its BEGIN line,
    // because back() is read here.
    const size_t end = c.lines.size() - (partsOf(c.lines.back().text).name == "END" ? 1 : 0);
    for (size_t i = 1; i < end; ++i) {
        const ContentLine l = partsOf(c.lines[i].text);
        if (l.name == "BEGIN")
            ++depth;
        else if (l.name == "END")
            --depth;
        else if (depth == 0)
            fn(i, l);
    }
}

// The properties a VEVENT needs to be read, and how often the file has them.
const char* const kNeeded[] = {"DTSTART", "DTEND", "DURATION", "RRULE", "EXDATE", "RECURRENCE-ID"};

// Counts the comma-separated values of a line, ignoring commas inside double quotes. For example,
// two dates joined by one comma give 2, and an empty value gives 1.
int valuesOf(const QByteArray& value)
{
    int n = 1;
    bool quoted = false;
    for (char c : value) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            ++n;
    }
    return n;
}

// Why the parsed VEVENT lost or misread what it needs; empty when fine.
QString damageOf(const Component& c)
{
    // raw counts the file's own lines for each needed name, EXDATE per value, so it can be
    // compared with what libical kept.
    QHash<QByteArray, int> raw;
    forOwnLines(c, [&](size_t, const ContentLine& l) {
        for (const char* name : kNeeded)
            if (l.name == name)
                raw[l.name] += l.name == "EXDATE" ? valuesOf(l.value) : 1;
    });
    const std::pair<const char*, icalproperty_kind> kinds[] = {
        {"DTSTART", ICAL_DTSTART_PROPERTY},   {"DTEND", ICAL_DTEND_PROPERTY},
        {"DURATION", ICAL_DURATION_PROPERTY}, {"RRULE", ICAL_RRULE_PROPERTY},
        {"EXDATE", ICAL_EXDATE_PROPERTY},     {"RECURRENCE-ID", ICAL_RECURRENCEID_PROPERTY},
    };
    QStringList broken;
    for (const auto& [name, kind] : kinds) {
        // libical keeping fewer such properties than the lines hold means one was lost. For
        // example, an EXDATE line listing two dates of which libical keeps one reports EXDATE.
        bool bad = icalcomponent_count_properties(c.parsed, kind) < raw.value(name);
        for (icalproperty* p = icalcomponent_get_first_property(c.parsed, kind); p && !bad;
             p = icalcomponent_get_next_property(c.parsed, kind)) {
            // An RRULE that libical read without a frequency counts as broken. Every other kind
            // except DURATION must hold a valid time.
            if (kind == ICAL_RRULE_PROPERTY)
                bad = icalproperty_get_rrule(p).freq == ICAL_NO_RECURRENCE;
            else if (kind != ICAL_DURATION_PROPERTY)
                bad = !validTime(valueTime(p));
        }
        if (bad)
            broken << QString::fromLatin1(name);
    }
    // The result names each broken property after a fixed prefix, for example the prefix followed
    // by "DTSTART, RRULE".
    return broken.isEmpty() ? QString() : QStringLiteral("nicht lesbar: ") + broken.join(QStringLiteral(", "));
}

// Whether a line ends a component that lacks its END: the end of the
// calendar, or the begin of a component that only a calendar holds. Taken
// into the component, either would carry the calendar's END or the items
// after it (and the ones a save adds there) off with the broken one.
bool cutsShort(const ContentLine& l, const QByteArray& kind)
{
    // For example, a VEVENT without END followed by BEGIN:VEVENT is cut at that BEGIN.
    // BEGIN:VALARM does not cut, because it is not in the set, so it is taken as a subcomponent.
    // END:VCALENDAR cuts anything but a nested VCALENDAR.
    const QByteArray what = l.value.trimmed().toUpper();
    if (l.name == "END")
        return what == "VCALENDAR" && kind != "VCALENDAR";
    static const QSet<QByteArray> kCalendarComponents{"VEVENT",    "VTODO",     "VJOURNAL",
                                                      "VFREEBUSY", "VTIMEZONE", "VAVAILABILITY"};
    return l.name == "BEGIN" && kCalendarComponents.contains(what);
}

// One UID's events: the master without RECURRENCE-ID, and the overrides in file order.
struct Series {
    Component* master = nullptr;
    std::vector<Component*> overrides;
    // Set by index when a second master has the same UID; the first master stays master, and the
    // whole series can then be neither read nor written.
    QString duplicate;  // why the UID cannot be told apart; empty when it can
};

// What is known about one TZID. file and system are filled lazily by zoneFor.
struct ZoneInfo {
    bool inFile = false;             // the file has a VTIMEZONE of that name
    // Found in zoneCalendar; it stays null when the rules were not usable, so zoneFor turns to
    // system.
    icaltimezone* file = nullptr;    // from it, when its rules can be used
    icaltimezone* system = nullptr;  // the system's zone of that name
    ZoneRules rules;
};

}  // namespace

// The whole state of an open calendar between Connect and Disconnect. entries keep the file's
// layout, and series and anonymous are indexes into components that entries or appended own.
struct TICalFileCalendar::File {
    QString path;
    std::function<TDateTime()> clock;
    // Each line outside a component and each top-level component of a calendar, in file order;
    // serialize writes them in this order.
    std::vector<Entry> entries;
    // New components, written at the end of the first VCALENDAR.
    std::vector<std::unique_ptr<Component>> appended;
    // Set on the first call of ensureLocalZone so that it acts at most once per connection.
    bool hasLocalZone = false;
    // A VCALENDAR holding clones of the file's usable VTIMEZONEs, where icalcomponent_get_timezone
    // looks them up. The destructor frees it with everything in it.
    icalcomponent* zoneCalendar = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    // Keyed by TZID. read fills it for the file's VTIMEZONEs, and zoneFor adds entries for other
    // TZIDs that times use.
    QHash<QByteArray, ZoneInfo> zones;
    // Keyed by the UID as the file spells it. Delete erases an entry while order keeps the UID.
    QHash<QString, Series> series;
    QStringList order;  // UIDs in the order of the file
    // A UID as libical reads it (unescaped) to the file's spelling, so an
    // id kept in that form finds its item too.
    QHash<QString, QString> unescaped;
    // VEVENTs with no UID or an empty one. Find lists them, but no id finds them.
    std::vector<Component*> anonymous;
    bool existed = false;
    // Flush writes only when this is set, and clears it after a successful write.
    bool changed = false;
    // The file as it was read or last written: a file another program
    // wrote meanwhile is not overwritten.
    QByteArray onDisk;
    QStringList log;
    // The zone times are written in: its TZID, or UTC when the local zone
    // is UTC all year, or none when libical does not know it.
    QByteArray localTzid;
    icaltimezone* localZone = nullptr;
    bool localIsUtc = false;

    ~File() { icalcomponent_free(zoneCalendar); }

    void read(const QByteArray& data);
    void parse(Component& c);
    void addZone(icalcomponent* vtimezone);
    void index();
    void addUnescaped(const QString& uid, const Series& s);
    void findLocalZone();
    Entry* header(const QByteArray& name);
    QByteArray headerValue(const QByteArray& name);
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray serialize() const;

    // times
    icaltimezone* zoneFor(const QByteArray& tzid, TDateTime wall);
    TDateTime toLocal(const icaltimetype& t, const QByteArray& tzid);
    TDateTime propertyTime(icalproperty* p) { return toLocal(valueTime(p), tzidOf(p)); }
    TDateTime quickLocal(const icaltimetype& t, const QByteArray& tzid);
    QString zoneProblem(icalproperty* p);
    QString seriesOffZone(icalproperty* dtstart, const icalrecurrencetype& r, const TRecurrencePattern& p,
                          TDateTime first);
    TDateTime stampOf(icalcomponent* event, const QString& uid);

    // items
    TAppointmentItem itemOf(const QString& uid, const Series& s);
    TAppointmentItem singleOf(Component& c);

    // writing
    std::vector<Line> timeLines(const TAppointmentItem& item);
    Line timeLine(const char* name, TDateTime t, bool date);
    void ensureLocalZone();
    void writeMaster(Component& c, const TAppointmentItem& item, const TAppointmentItem* before);
    void editReminder(Component& c, const TAppointmentItem& item);
};

// Splits the data into components per VCALENDAR, parses each one, registers the file's zones and
// then indexes the events. Zones are collected before any time is read, since times are resolved
// lazily through zoneFor.
void TICalFileCalendar::File::read(const QByteArray& data)
{
    std::vector<Line> lines = splitLines(utf8Of(data));
    int calendars = 0, calendar = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ContentLine l = partsOf(lines[i].text);
        const QByteArray what = l.value.trimmed().toUpper();
        // The calendar == 0 test means a BEGIN:VCALENDAR inside a calendar does not start a new
        // one. It falls to the component branch instead.
        if (l.name == "BEGIN" && what == "VCALENDAR" && calendar == 0) {
            // Calendars are numbered from 1 in file order; header, setHeader and serialize work
            // only with calendar 1.
            calendar = ++calendars;
        } else if (l.name == "END" && what == "VCALENDAR" && calendar > 0) {
            entries.push_back({lines[i], nullptr, calendar});
            calendar = 0;
            continue;
        } else if (l.name == "BEGIN" && calendar > 0) {
            auto c = std::make_unique<Component>();
            c->kind = what;
            int depth = 0;
            size_t j = i;
            for (; j < lines.size(); ++j) {
                const ContentLine m = partsOf(lines[j].text);
                // The check j > i keeps the component's own BEGIN from cutting it short.
                if (j > i && cutsShort(m, c->kind))
                    break;
                depth += m.name == "BEGIN" ? 1 : m.name == "END" ? -1 : 0;
                c->lines.push_back(lines[j]);
                if (depth == 0)
                    break;
            }
            // A component without its END ends before the line that cut it short.
            i = depth == 0 ? j : j - 1;
            if (depth != 0)
                c->damage = QStringLiteral("nicht lesbar: unvollständig (END fehlt)");
            entries.push_back({Line(), std::move(c), calendar});
            continue;
        }
        // Lines outside any calendar get calendar 0 and are written back unchanged.
        entries.push_back({lines[i], nullptr, calendar});
    }
    // Data without a BEGIN:VCALENDAR is refused as a whole.
    if (calendars == 0)
        throw Exception(QStringLiteral("Die Datei \"%1\" ist keine gültige iCalendar-Datei.").arg(path));
    // Every component is parsed before addZone runs, since addZone takes the parsed VTIMEZONE.
    for (Entry& e : entries)
        if (e.component)
            parse(*e.component);
    for (Entry& e : entries)
        if (e.component && e.component->kind == "VTIMEZONE" && e.component->parsed)
            addZone(e.component->parsed);
    index();
}

// A VTIMEZONE of the file: its times are read by its rules where they can be.
void TICalFileCalendar::File::addZone(icalcomponent* vtimezone)
{
    // The clone belongs to zoneCalendar, independent of the component's parsed, which a later
    // parse may free.
    icalcomponent* clone = icalcomponent_new_clone(vtimezone);
    icalproperty* id = icalcomponent_get_first_property(clone, ICAL_TZID_PROPERTY);
    const QByteArray tzid = id ? QByteArray(icalproperty_get_tzid(id)) : QByteArray();
    // A second VTIMEZONE with the same TZID replaces the recorded rules. file is cleared so
    // zoneFor looks the zone up again.
    ZoneInfo& z = zones[tzid];
    z.inFile = true;
    z.rules = rulesOf(clone);
    z.file = nullptr;
    // Only usable rules go into zoneCalendar. With unusable ones, file stays null and zoneFor can
    // only answer with the system's zone.
    if (z.rules.usable) {
        icalcomponent_add_component(zoneCalendar, clone);
    } else {
        icalcomponent_free(clone);
        log << QStringLiteral("Zeitzone %1: Regeln nicht verwendbar").arg(QString::fromUtf8(tzid));
    }
}

// Can be called again after a component's lines change, as writeMaster and ensureLocalZone do; the
// old parse is freed first.
void TICalFileCalendar::File::parse(Component& c)
{
    if (c.parsed) {
        icalcomponent_free(c.parsed);
        c.parsed = nullptr;
    }
    const bool event = c.kind == "VEVENT";
    if (event) {
        // The flags are reset so they follow the current lines. The first UID line wins, and any
        // RECURRENCE-ID marks an override.
        c.hasUid = false;
        c.isOverride = false;
        forOwnLines(c, [&](size_t, const ContentLine& l) {
            if (l.name == "UID" && !c.hasUid) {
                c.hasUid = true;
                c.uid = QString::fromUtf8(l.value);
            }
            c.isOverride = c.isOverride || l.name == "RECURRENCE-ID";
        });
    }
    // A component already damaged (read marks one whose END is missing) is not given to libical.
    // parsed stays null, but uid and isOverride are still set.
    if (!c.damage.isEmpty())
        return;
    const QByteArray text = c.text();
    icalcomponent* parsed = icalparser_parse_string(text.constData());
    // When libical yields no component, or an XROOT wrapper around several, the text is not taken
    // as this one component.
    if (!parsed || icalcomponent_isa(parsed) == ICAL_NO_COMPONENT ||
        icalcomponent_isa(parsed) == ICAL_XROOT_COMPONENT) {
        if (parsed)
            icalcomponent_free(parsed);
        // Only a VEVENT is marked damaged; another kind simply stays unparsed.
        if (event)
            c.damage = QStringLiteral("nicht lesbar");
        return;
    }
    c.parsed = parsed;
    if (!event)
        return;
    // What libical found wrong is told to the debug log; what the program
    // needs and lost makes the item unreadable.
    QSet<QByteArray> stored;
    forOwnLines(c, [&](size_t, const ContentLine& l) {
        if (l.name == "X-LIC-ERROR")
            stored << l.value;
    });
    for (icalproperty* p = icalcomponent_get_first_property(parsed, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(parsed, ICAL_XLICERROR_PROPERTY))
        if (const char* what = icalproperty_get_xlicerror(p); what && !stored.contains(QByteArray(what).trimmed()))
            log << QStringLiteral("UID %1: %2").arg(c.uid, QString::fromUtf8(what));
    // damageOf compares libical's result with the raw lines, so a property libical dropped makes
    // the event unreadable.
    c.damage = damageOf(c);
}

// Rebuilds series, order, anonymous and unescaped from entries, skipping removed components.
void TICalFileCalendar::File::index()
{
    series.clear();
    order.clear();
    anonymous.clear();
    unescaped.clear();
    for (Entry& e : entries) {
        if (!e.component || e.component->removed || e.component->kind != "VEVENT")
            continue;
        Component* c = e.component.get();
        if (!c->hasUid || c->uid.isEmpty()) {
            anonymous.push_back(c);
            continue;
        }
        // order records each UID at its first appearance, whether that is an override or the
        // master.
        if (!series.contains(c->uid))
            order << c->uid;
        Series& s = series[c->uid];
        // Overrides are collected whether they come before or after the master; a second master
        // only marks the series duplicate.
        if (c->isOverride)
            s.overrides.push_back(c);
        else if (s.master)
            s.duplicate = QStringLiteral("UID mehrfach vorhanden");
        else
            s.master = c;
    }
    // Filled in file order, so the first series keeps a spelling that two series share.
    for (const QString& uid : std::as_const(order))
        addUnescaped(uid, series[uid]);
}

// The first series in the file keeps a spelling that two share.
void TICalFileCalendar::File::addUnescaped(const QString& uid, const Series& s)
{
    // Each series made by index or Save has a master or at least one override, so front() has an
    // element to return.
    const Component* head = s.master ? s.master : s.overrides.front();
    if (!head->parsed)
        return;
    // For example, a file UID written with an escaped comma (backslash before the comma) is read
    // by libical without the backslash. The unescaped form then maps to the file's spelling.
    const QString read = fromUtf8(icalcomponent_get_uid(head->parsed));
    if (!unescaped.contains(read))
        unescaped.insert(read, uid);
}

// Fixes the zone used for writing at connect time, using the injected clock.
void TICalFileCalendar::File::findLocalZone()
{
    const QTimeZone system = QTimeZone::systemTimeZone();
    // UTC only when the system zone has no daylight time and its offset now is 0. A zone such as
    // Europe/London has daylight time, so it is not taken as UTC even in winter.
    localIsUtc = !system.hasDaylightTime() && system.offsetFromUtc(DateTimeToQDateTime(clock())) == 0;
    localTzid = QTimeZone::systemTimeZoneId();
    // libical's built-in zone for Qt's zone id. It is null when libical does not know that id, and
    // timeLine then writes wall-clock times.
    localZone = localIsUtc ? nullptr : icaltimezone_get_builtin_timezone(localTzid.constData());
}

// Only top-level lines of the first calendar count; lines inside components are never headers. The
// first line with the name is returned.
Entry* TICalFileCalendar::File::header(const QByteArray& name)
{
    for (Entry& e : entries)
        if (!e.component && e.calendar == 1 && partsOf(e.line.text).name == name)
            return &e;
    return nullptr;
}

QByteArray TICalFileCalendar::File::headerValue(const QByteArray& name)
{
    const Entry* e = header(name);
    return e ? partsOf(e->line.text).value.trimmed() : QByteArray();
}

// An existing header line is replaced in place; otherwise a new one is inserted.
void TICalFileCalendar::File::setHeader(const QByteArray& name, const QByteArray& value)
{
    const Line line = lineOf(name + ":" + value);
    if (Entry* e = header(name)) {
        e->line = line;
        return;
    }
    // After the calendar's last property before its first component.
    size_t at = 0;
    // For example, entries BEGIN:VCALENDAR, VERSION, PRODID, then a VEVENT give at = 3, before the
    // VEVENT. A new file (BEGIN, VERSION, PRODID, END) also gives 3, before END.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].calendar != 1)
            continue;
        if (entries[i].component || partsOf(entries[i].line.text).name == "END")
            break;
        at = i + 1;
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{line, nullptr, 1});
}

// Writes physical lines, so unchanged lines keep their original folding. Each line is ended with
// CRLF, and removed components are skipped.
QByteArray TICalFileCalendar::File::serialize() const
{
    QByteArray out;
    bool added = false;
    auto component = [&out](const Component& c) {
        if (!c.removed)
            for (const Line& l : c.lines)
                out += l.physical + "\r\n";
    };
    auto addNew = [&]() {
        for (const auto& c : appended)
            component(*c);
        added = true;
    };
    for (const Entry& e : entries) {
        if (e.component) {
            component(*e.component);
            continue;
        }
        // New components go just before the first calendar's END, or at the very end when that END
        // is missing.
        if (!added && e.calendar == 1 && partsOf(e.line.text).name == "END")
            addNew();
        out += e.line.physical + "\r\n";
    }
    if (!added)
        addNew();
    return out;
}

// ---------------------------------------------------------------- times of the file

icaltimezone* TICalFileCalendar::File::zoneFor(const QByteArray& tzid, TDateTime wall)
{
    // A TZID without an entry gets one with unusable rules, so only the system zone can serve it.
    auto it = zones.find(tzid);
    if (it == zones.end()) {
        it = zones.insert(tzid, ZoneInfo());
        it->rules.usable = false;
    }
    ZoneInfo& z = *it;
    // The file's zone is looked up once and then kept in the entry.
    if (!z.file && z.rules.usable)
        z.file = icalcomponent_get_timezone(zoneCalendar, tzid.constData());
    if (!z.system)
        z.system = systemZone(tzid);
    // A VTIMEZONE whose rules end before the time gives way to the
    // system's zone of that name, which knows the later years.
    if (z.file && (wall <= z.rules.coveredUntil || !z.system))
        return z.file;
    return z.system;
}

TDateTime TICalFileCalendar::File::toLocal(const icaltimetype& t, const QByteArray& tzid)
{
    // An unreadable time yields 0, the value checked elsewhere as "no time".
    if (!validTime(t))
        return 0;
    // A date is read as midnight of that day, independent of any zone.
    if (t.is_date)
        return wallClock(t);
    if (icaltime_is_utc(t))
        return fromSeconds(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()));
    // Times with no TZID, or with one nobody knows, are read as wall clock (floating).
    icaltimezone* zone = tzid.isEmpty() ? nullptr : zoneFor(tzid, wallClock(t));
    if (!zone)
        return wallClock(t);
    // The zone attached to t is cleared, so libical converts by the zone given here and not by the
    // one t carries.
    icaltimetype floating = t;
    floating.zone = nullptr;
    return fromSeconds(icaltime_as_timet_with_zone(floating, zone));
}

// toLocal through libical's own tables of the local zone, where it knows
// that zone: a series is followed through hundreds of occurrences.
TDateTime TICalFileCalendar::File::quickLocal(const icaltimetype& t, const QByteArray& tzid)
{
    // Converts by libical directly into the local zone. When libical knows no local zone or source
    // zone, or t is invalid, the code falls back to toLocal.
    icaltimezone* to = localIsUtc ? icaltimezone_get_utc_timezone() : localZone;
    icaltimezone* from = icaltime_is_utc(t) ? icaltimezone_get_utc_timezone()
                         : tzid.isEmpty()   ? nullptr
                                            : zoneFor(tzid, wallClock(t));
    if (!to || !from || !validTime(t))
        return toLocal(t, tzid);
    icaltimetype local = t;
    local.zone = nullptr;
    icaltimezone_convert_time(&local, from, to);
    return validTime(local) ? wallClock(local) : toLocal(t, tzid);
}

// Why the zone of a time cannot be used; empty when it can (a zone nobody
// knows is read as the local one).
QString TICalFileCalendar::File::zoneProblem(icalproperty* p)
{
    // Only a zone that the file defines with unusable rules, and that the system does not know, is
    // a problem. A TZID that appears nowhere is read as wall clock without complaint.
    const QByteArray tzid = tzidOf(p);
    if (tzid.isEmpty() || icaltime_is_utc(valueTime(p)))
        return QString();
    const auto it = zones.constFind(tzid);
    if (it != zones.constEnd() && it->inFile && !it->rules.usable && !systemZone(tzid))
        return QStringLiteral("Zeitzone %1 nicht lesbar").arg(QString::fromUtf8(tzid));
    return QString();
}

// Why a series in a zone of its own does not keep its local time and day;
// empty when every occurrence (up to its end, or some years ahead) shows
// here on the day and at the time it has in its zone, at the same time.
QString TICalFileCalendar::File::seriesOffZone(icalproperty* dtstart, const icalrecurrencetype& r,
                                               const TRecurrencePattern& p, TDateTime first)
{
    icaltimetype start = valueTime(dtstart);
    const QByteArray tzid = tzidOf(dtstart);
    // A series in the local zone keeps its local time by itself.
    const bool local = icaltime_is_utc(start) ? localIsUtc : tzid.isEmpty() || tzid == localTzid;
    if (start.is_date || local)
        return QString();
    // For example, with no end, today's day number 45000 and an earlier start, the check runs to
    // day 46830 (366 × 5 days later). With an end date it runs up to the day after that end.
    const TDateTime limit =
        p.NoEndDate ? std::max(Trunc(clock()), Trunc(first)) + 366.0 * kCheckedYears : Trunc(p.PatternEndDate) + 1.0;
    const QString zone = icaltime_is_utc(start) ? QStringLiteral("UTC") : QString::fromUtf8(tzid);
    // The rule is expanded in the event's own zone, as the file means it.
    icalrecur_iterator* it = icalrecur_iterator_new(r, start);
    if (!it)
        return QString();
    QString misfit;
    int n = 0;
    TDateTime time = 0;
    // kCheckedOccurrences bounds the loop, so a daily rule over five years still ends.
    for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && n < kCheckedOccurrences;
         t = icalrecur_iterator_next(it), ++n) {
        if (!validTime(t) || wallClock(t) >= limit)
            break;
        // The iterator's times lack the zone, so a UTC start gets it back; only then does
        // quickLocal treat them as UTC.
        if (icaltime_is_utc(start))
            t.zone = icaltimezone_get_utc_timezone();
        const TDateTime local = quickLocal(t, tzid), wall = wallClock(t);
        // The first occurrence's local time of day is the reference for all later ones.
        if (n == 0)
            time = Frac(local);
        // For example, 23:30 in New York falls on the next day in Berlin, which gives the
        // day-shift text.
        if (Trunc(local) != Trunc(wall)) {
            misfit = QStringLiteral("der Termin vom %1 fällt hier auf den %2").arg(DateToStr(wall), DateToStr(local));
            break;
        }
        // For example, 09:00 in New York is 15:00 in Berlin most of the year, but 14:00 in the
        // weeks when only one side has switched to daylight time. That gives the time text.
        if (!sameTime(Frac(local), time)) {
            misfit = QStringLiteral("der Termin vom %1 beginnt hier um %2 statt um %3")
                         .arg(DateToStr(local), TimeToStr(local).left(5), TimeToStr(time).left(5));
            break;
        }
    }
    icalrecur_iterator_free(it);
    return misfit.isEmpty() ? QString() : QStringLiteral("Serie in der Zeitzone %1: %2").arg(zone, misfit);
}

// LAST-MODIFIED is used when readable, otherwise DTSTAMP. An unreadable stamp is logged and yields
// 0.
TDateTime TICalFileCalendar::File::stampOf(icalcomponent* event, const QString& uid)
{
    icalproperty* p = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY);
    if (!p || !validTime(valueTime(p)))
        p = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY);
    if (!p)
        return 0;
    if (!validTime(valueTime(p))) {
        log << QStringLiteral("UID %1: Zeitstempel nicht lesbar: %2")
                   .arg(uid, fromUtf8(icalproperty_get_value_as_string(p)));
        return 0;
    }
    return propertyTime(p);
}

// ---------------------------------------------------------------- reading items

// The texts, times and reminder of one VEVENT, without its recurrence.
TAppointmentItem TICalFileCalendar::File::singleOf(Component& c)
{
    TAppointmentItem item;
    item.EntryID = c.uid;
    item.Unsupported = c.damage;
    // An unparsed component only gets its SUMMARY from the raw lines, so the user can tell which
    // item cannot be read.
    if (!c.parsed) {
        // Named for the user by what the lines say.
        forOwnLines(c, [&](size_t, const ContentLine& l) {
            if (l.name == "SUMMARY" && item.Subject.isEmpty())
                item.Subject = QString::fromUtf8(l.value);
        });
        return item;
    }
    icalcomponent* event = c.parsed;
    item.Subject = fromUtf8(icalcomponent_get_summary(event));
    item.Body = fromUtf8(icalcomponent_get_description(event));
    icalproperty* status = icalcomponent_get_first_property(event, ICAL_STATUS_PROPERTY);
    item.Cancelled = status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    // An event without DTSTART has no times; an earlier reason is kept in preference to this one.
    if (!dtstart) {
        if (item.Unsupported.isEmpty())
            item.Unsupported = QStringLiteral("ohne Beginn (DTSTART)");
        return item;
    }
    // Only the first reason is kept; a zone problem does not overwrite damage.
    if (const QString zone = zoneProblem(dtstart); !zone.isEmpty() && item.Unsupported.isEmpty())
        item.Unsupported = zone;
    item.AllDayEvent = valueTime(dtstart).is_date;
    item.Start = propertyTime(dtstart);
    // DTEND wins over DURATION. For example, PT1H30M is 5400 seconds, which adds 0.0625 day.
    // Without either, an all-day event lasts one day and a timed one has zero length.
    if (icalproperty* dtend = icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY))
        item.End = propertyTime(dtend);
    else if (icalproperty* duration = icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY))
        item.End = item.Start + icaldurationtype_as_int(icalproperty_get_duration(duration)) / double(kSecondsPerDay);
    else
        item.End = item.AllDayEvent ? item.Start + 1 : item.Start;
    // The end is never before the start, even when DTEND or DURATION says otherwise.
    item.End = std::max(item.End, item.Start);
    icalcomponent* alarm = icalcomponent_get_first_component(event, ICAL_VALARM_COMPONENT);
    // Only the first VALARM's first TRIGGER is read. The lambda lets reminderMinutes resolve an
    // absolute trigger time through the file's zones.
    if (icalproperty* trigger = alarm ? icalcomponent_get_first_property(alarm, ICAL_TRIGGER_PROPERTY) : nullptr) {
        item.ReminderSet = true;
        item.ReminderMinutesBeforeStart =
            reminderMinutes(icalproperty_get_trigger(trigger), trigger, item.Start, item.End,
                            [this](icaltimetype t, const QByteArray& tzid) { return toLocal(t, tzid); });
    }
    item.LastModificationTime = stampOf(event, c.uid);
    return item;
}

// Builds the series' item from its master, or from the first override when there is no master, and
// adds recurrence and exceptions.
TAppointmentItem TICalFileCalendar::File::itemOf(const QString& uid, const Series& s)
{
    Component* head = s.master ? s.master : s.overrides.front();
    TAppointmentItem item = singleOf(*head);
    item.EntryID = uid;
    // Reasons are checked in order: a duplicate UID first, then a missing master, then the first
    // damaged override.
    if (!s.duplicate.isEmpty())
        item.Unsupported = s.duplicate;
    else if (!s.master)
        item.Unsupported = QStringLiteral("geänderter Termin ohne seine Serie (RECURRENCE-ID)");
    for (Component* o : s.overrides) {
        if (o->parsed)
            item.LastModificationTime = std::max(item.LastModificationTime, stampOf(o->parsed, uid));
        if (!o->damage.isEmpty() && item.Unsupported.isEmpty())
            item.Unsupported = QStringLiteral("ein geänderter Termin der Serie ist ") + o->damage;
    }
    // An item that is already unsupported, or whose head is unparsed, is returned without reading
    // any recurrence.
    if (!item.Unsupported.isEmpty() || !head->parsed)
        return item;

    icalcomponent* event = head->parsed;
    icalproperty* dtstart = icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY);
    const int rules = icalcomponent_count_properties(event, ICAL_RRULE_PROPERTY);
    // RDATE, EXRULE and more than one RRULE have no form in the pattern, so each makes the series
    // unsupported.
    if (icalcomponent_get_first_property(event, ICAL_RDATE_PROPERTY)) {
        item.Unsupported = QStringLiteral("zusätzliche Termine (RDATE)");
        return item;
    }
    if (icalcomponent_get_first_property(event, ICAL_EXRULE_PROPERTY)) {
        item.Unsupported = QStringLiteral("Ausnahmeregel (EXRULE)");
        return item;
    }
    if (rules > 1) {
        item.Unsupported = QStringLiteral("mehrere Wiederholungsregeln (RRULE)");
        return item;
    }
    // Without a rule the item is a single event; overrides of it have nothing to override.
    if (rules == 0) {
        if (!s.overrides.empty())
            item.Unsupported = QStringLiteral("geänderter Termin ohne Wiederholungsregel (RECURRENCE-ID)");
        return item;
    }
    icalproperty* rrule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY);
    const QString rule = ruleText(rrule);
    const icalrecurrencetype r = icalproperty_get_rrule(rrule);
    TRecurrencePattern p;
    p.StartTime = item.Start;
    p.EndTime = item.End;
    p.PatternStartDate = Trunc(item.Start);
    // patternOf fills p from the rule, or names why the rule does not fit the pattern; the text
    // then shows the rule with that reason.
    if (const QString misfit = patternOf(r, item.Start, p); !misfit.isEmpty()) {
        item.Unsupported = rule + " (" + misfit + ")";
        return item;
    }
    // With COUNT, every occurrence is walked to find the last one. For example, COUNT=3 weekly
    // from day 0 ends on day 14, taken as a local day.
    if (r.count > 0) {
        // The rule counts in the event's own zone.
        icalrecur_iterator* it = icalrecur_iterator_new(r, valueTime(dtstart));
        icaltimetype last = icaltime_null_time();
        for (icaltimetype t = it ? icalrecur_iterator_next(it) : icaltime_null_time(); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(it))
            last = t;
        if (it)
            icalrecur_iterator_free(it);
        p.PatternEndDate = validTime(last) ? Trunc(toLocal(last, tzidOf(dtstart))) : Trunc(item.Start);
        p.NoEndDate = false;
    } else if (!icaltime_is_null_time(r.until)) {
        const TDateTime until = validTime(r.until) ? toLocal(r.until, tzidOf(dtstart)) : item.Start;
        int last = Trunc(until);
        // An end before the occurrence's time of day leaves that day out.
        if (!icaltime_is_date(r.until) && !item.AllDayEvent && Frac(until) + 1e-9 < Frac(item.Start))
            --last;
        p.PatternEndDate = last;
        p.NoEndDate = false;
    }
    // Runs after the end date is known, because seriesOffZone's limit depends on it.
    if (const QString off = seriesOffZone(dtstart, r, p, item.Start); !off.isEmpty()) {
        item.Unsupported = off;
        return item;
    }
    // DTSTART must itself be an occurrence; otherwise the file would have one more occurrence than
    // the pattern.
    if (!p.OccursOnDay(item.Start)) {
        item.Unsupported = rule + " (Beginn ist kein Termin der Regel)";
        return item;
    }
    // Each EXDATE becomes a deleted exception at its local time.
    for (icalproperty* ex = icalcomponent_get_first_property(event, ICAL_EXDATE_PROPERTY); ex;
         ex = icalcomponent_get_next_property(event, ICAL_EXDATE_PROPERTY)) {
        TRecurrenceException e;
        e.Deleted = true;
        e.OriginalDate = propertyTime(ex);
        p.Exceptions.push_back(e);
    }
    for (Component* o : s.overrides) {
        icalproperty* rid = icalcomponent_get_first_property(o->parsed, ICAL_RECURRENCEID_PROPERTY);
        // A RANGE on RECURRENCE-ID changes every later occurrence too, which a single exception
        // cannot hold.
        if (icalproperty_get_first_parameter(rid, ICAL_RANGE_PARAMETER)) {
            item.Unsupported = QStringLiteral("Änderung ab einem Termin der Serie (RANGE)");
            return item;
        }
        TRecurrenceException e;
        e.OriginalDate = propertyTime(rid);
        icalproperty* status = icalcomponent_get_first_property(o->parsed, ICAL_STATUS_PROPERTY);
        // A cancelled override counts as deleted. Any other override carries its own item, whose
        // reasons are cleared because the series passed its checks above.
        e.Deleted = status && icalproperty_get_status(status) == ICAL_STATUS_CANCELLED;
        if (!e.Deleted) {
            auto changed = std::make_shared<TAppointmentItem>(singleOf(*o));
            changed->EntryID = uid;
            changed->Unsupported.clear();
            e.AppointmentItem = std::move(changed);
        }
        p.Exceptions.push_back(std::move(e));
    }
    item.GetRecurrencePattern() = std::move(p);
    return item;
}

// ---------------------------------------------------------------- writing items

Line TICalFileCalendar::File::timeLine(const char* name, TDateTime t, bool date)
{
    // Dates are written as VALUE=DATE, and timed values in UTC when the local zone is UTC.
    // Otherwise they are written with the local TZID when libical knows the zone, or as plain wall
    // clock when it does not.
    if (date)
        return lineOf(QByteArray(name) + ";VALUE=DATE:" + icaltime_as_ical_string(wallTime(Trunc(t), true)));
    if (localIsUtc)
        return lineOf(QByteArray(name) + ":" + icaltime_as_ical_string(utcTime(t)));
    if (localZone)
        return lineOf(QByteArray(name) + ";TZID=" + localTzid + ":" + icaltime_as_ical_string(wallTime(t, false)));
    // Deliberately: a local zone libical does not know is written as the
    // wall clock; a reader shows it as such, which is right where it lies.
    return lineOf(QByteArray(name) + ":" + icaltime_as_ical_string(wallTime(t, false)));
}

std::vector<Line> TICalFileCalendar::File::timeLines(const TAppointmentItem& item)
{
    std::vector<Line> lines;
    TDateTime start = item.Start, end = item.End;
    const TRecurrencePattern* p = item.RecurrencePattern();
    if (p) {
        // The first occurrence opens the series: a start the pattern skips
        // would be an extra occurrence in the file.
        const int first = p->FirstDay();
        // A pattern with no occurrence at all cannot be written.
        if (first < 0)
            throw Exception(QStringLiteral("Die Terminserie hat keinen Termin."));
        start = first + Frac(p->StartTime);
        end = start + (p->EndTime - p->StartTime);
        if (item.AllDayEvent)
            end = first + (allDayEnd(p->StartTime, p->EndTime) - Trunc(p->StartTime));
    }
    if (item.AllDayEvent) {
        lines.push_back(timeLine("DTSTART", start, true));
        lines.push_back(timeLine("DTEND", allDayEnd(start, end), true));
    } else {
        lines.push_back(timeLine("DTSTART", start, false));
        lines.push_back(timeLine("DTEND", std::max(end, start), false));
    }
    if (!p)
        return lines;
    QByteArray until;
    // An all-day series ends on the last date. A timed one ends at 23:59:59 of the last day, in
    // UTC when the zone is known and as wall clock otherwise, so the last day's occurrence is
    // kept.
    if (!p->NoEndDate) {
        const TDateTime last = Trunc(p->PatternEndDate);
        if (item.AllDayEvent)
            until = icaltime_as_ical_string(wallTime(last, true));
        else if (localIsUtc || localZone)
            until = icaltime_as_ical_string(utcTime(last + EncodeTime(23, 59, 59, 0)));
        else
            until = icaltime_as_ical_string(wallTime(last + EncodeTime(23, 59, 59, 0), false));
    }
    // Written as libical writes a rule, so another reader finds its usual form.
    lines.push_back(takeLine(icalproperty_new_rrule(icalrecurrencetype_from_string(ruleOf(*p, until).constData()))));
    // Each day gets at most one EXDATE. A timed EXDATE carries the series' start time, so it
    // matches that day's occurrence.
    std::set<int> written;
    for (const TRecurrenceException& e : p->Exceptions)
        if (e.Deleted && IsValidDateTime(e.OriginalDate) && written.insert(Trunc(e.OriginalDate)).second)
            lines.push_back(
                timeLine("EXDATE", Trunc(e.OriginalDate) + (item.AllDayEvent ? 0 : Frac(start)), item.AllDayEvent));
    return lines;
}

// The local zone's VTIMEZONE, added once to a file that lacks it.
void TICalFileCalendar::File::ensureLocalZone()
{
    // Does nothing when libical knows no local zone, or after the first call.
    if (!localZone || hasLocalZone)
        return;
    hasLocalZone = true;
    // A file that already has a VTIMEZONE for the local id keeps it, and none is added.
    if (const auto z = zones.constFind(localTzid); z != zones.constEnd() && z->inFile)
        return;
    icalcomponent* vtimezone = icalcomponent_new_clone(icaltimezone_get_component(localZone));
    // The TZID is set to Qt's id, the one timeLine writes in TZID parameters, so readers find this
    // zone by it.
    if (icalproperty* id = icalcomponent_get_first_property(vtimezone, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(id, localTzid.constData());
    auto c = std::make_unique<Component>();
    c->kind = "VTIMEZONE";
    for (const Line& l : splitLines(takeString(icalcomponent_as_ical_string_r(vtimezone))))
        c->lines.push_back(lineOf(l.text));
    icalcomponent_free(vtimezone);
    // Before the calendar's first component, else at its end.
    size_t at = entries.size();
    for (size_t i = 0; i < entries.size() && at == entries.size(); ++i)
        if (entries[i].calendar == 1 && (entries[i].component || partsOf(entries[i].line.text).name == "END"))
            at = i;
    // Parsed and registered like a zone read from the file, so later times in the local zone go
    // through it.
    parse(*c);
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{Line(), std::move(c), 1});
    addZone(entries[at].component->parsed);
}

// Replaces what the item says in the VEVENT; a property that did not
// change keeps its line as it was.
void TICalFileCalendar::File::writeMaster(Component& c, const TAppointmentItem& item, const TAppointmentItem* before)
{
    // The stamps are always renewed, so their old lines always go.
    std::set<QByteArray> drop{"LAST-MODIFIED", "DTSTAMP"};
    std::vector<Line> add;
    auto textLine = [](const char* name, const QString& text) {
        icalproperty* p = icalproperty_new(icalproperty_string_to_kind(name));
        const QByteArray utf8 = text.toUtf8();
        icalproperty_set_value(p, icalvalue_new_text(utf8.constData()));
        return takeLine(p);
    };
    // A text that did not change keeps its line, escaping and folding included; an empty new text
    // just removes the property.
    if (!before || before->Subject != item.Subject) {
        drop.insert("SUMMARY");
        if (!item.Subject.isEmpty())
            add.push_back(textLine("SUMMARY", item.Subject));
    }
    if (!before || before->Body != item.Body) {
        drop.insert("DESCRIPTION");
        if (!item.Body.isEmpty())
            add.push_back(textLine("DESCRIPTION", item.Body));
    }
    // Any change to times, all-day or pattern rewrites every time property together, since
    // DTSTART, DTEND, RRULE and EXDATE depend on each other.
    if (!before || !sameTime(before->Start, item.Start) || !sameTime(before->End, item.End) ||
        before->AllDayEvent != item.AllDayEvent ||
        !samePattern(before->RecurrencePattern(), item.RecurrencePattern())) {
        for (const char* name : {"DTSTART", "DTEND", "DURATION", "RRULE", "EXDATE"})
            drop.insert(name);
        // Only timed values use the local TZID, so only they need its VTIMEZONE.
        if (!item.AllDayEvent)
            ensureLocalZone();
        const std::vector<Line> times = timeLines(item);
        add.insert(add.end(), times.begin(), times.end());
    }
    const icaltimetype stamp = utcTime(clock());
    add.push_back(lineOf(QByteArray("LAST-MODIFIED:") + icaltime_as_ical_string(stamp)));
    add.push_back(lineOf(QByteArray("DTSTAMP:") + icaltime_as_ical_string(stamp)));

    std::vector<size_t> gone;
    // Only lines at the event's own level are dropped; the properties of its VALARMs stay.
    forOwnLines(c, [&](size_t i, const ContentLine& l) {
        if (drop.count(l.name))
            gone.push_back(i);
    });
    // Erasing from the back keeps the remaining indexes valid.
    for (auto it = gone.rbegin(); it != gone.rend(); ++it)
        c.lines.erase(c.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    // Before the first subcomponent, else before END.
    size_t at = c.lines.size() - 1;
    for (size_t i = 1; i + 1 < c.lines.size(); ++i)
        if (partsOf(c.lines[i].text).name == "BEGIN") {
            at = i;
            break;
        }
    c.lines.insert(c.lines.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
    // The alarms are touched only when the reminder changed, or for a new event.
    if (!before || before->ReminderSet != item.ReminderSet ||
        (item.ReminderSet && before->ReminderMinutesBeforeStart != item.ReminderMinutesBeforeStart))
        editReminder(c, item);
    // Re-parsed so parsed, UID and damage follow the edited lines.
    parse(c);
}

// The first VALARM takes the reminder's trigger; without a reminder every
// VALARM goes.
void TICalFileCalendar::File::editReminder(Component& c, const TAppointmentItem& item)
{
    // Only VALARMs directly in the event count; begin is set at each top-level BEGIN.
    std::vector<std::pair<size_t, size_t>> alarms;  // BEGIN and END line of each VALARM
    int depth = 0;
    size_t begin = 0;
    for (size_t i = 1; i + 1 < c.lines.size(); ++i) {
        const ContentLine l = partsOf(c.lines[i].text);
        if (l.name == "BEGIN" && depth++ == 0)
            begin = i;
        else if (l.name == "END" && --depth == 0 && l.value.trimmed().toUpper() == "VALARM")
            alarms.push_back({begin, i});
    }
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    // For example, 15 minutes gives -900 seconds, a trigger 15 minutes before the start. Negative
    // minutes count as 0.
    trigger.duration = icaldurationtype_from_int(-60 * std::max(item.ReminderMinutesBeforeStart, 0));
    const Line triggerLine = takeLine(icalproperty_new_trigger(trigger));
    if (!item.ReminderSet) {
        // Erasing from the last alarm backwards keeps the earlier pairs' indexes valid.
        for (auto it = alarms.rbegin(); it != alarms.rend(); ++it)
            c.lines.erase(c.lines.begin() + static_cast<std::ptrdiff_t>(it->first),
                          c.lines.begin() + static_cast<std::ptrdiff_t>(it->second + 1));
        return;
    }
    // With no VALARM, a DISPLAY alarm is added before END; its description is the subject, or a
    // fixed text when the subject is empty.
    if (alarms.empty()) {
        const QString text = item.Subject.isEmpty() ? QStringLiteral("Erinnerung") : item.Subject;
        const Line description = takeLine(icalproperty_new_description(text.toUtf8().constData()));
        const std::vector<Line> block{lineOf("BEGIN:VALARM"), lineOf("ACTION:DISPLAY"), description, triggerLine,
                                      lineOf("END:VALARM")};
        c.lines.insert(c.lines.end() - 1, block.begin(), block.end());
        return;
    }
    // The first VALARM keeps all its lines except its own TRIGGER, and the new trigger goes last
    // in it. Other VALARMs stay as they are.
    const auto [first, last] = alarms.front();
    std::vector<Line> kept;
    int inner = 0;
    for (size_t i = first + 1; i < last; ++i) {
        const ContentLine l = partsOf(c.lines[i].text);
        inner += l.name == "BEGIN" ? 1 : l.name == "END" ? -1 : 0;
        if (!(inner == 0 && l.name == "TRIGGER"))
            kept.push_back(c.lines[i]);
    }
    kept.push_back(triggerLine);
    c.lines.erase(c.lines.begin() + static_cast<std::ptrdiff_t>(first + 1),
                  c.lines.begin() + static_cast<std::ptrdiff_t>(last));
    c.lines.insert(c.lines.begin() + static_cast<std::ptrdiff_t>(first + 1), kept.begin(), kept.end());
}

// ---------------------------------------------------------------- the service

TICalFileCalendar::TICalFileCalendar(QString path, std::function<TDateTime()> clock)
    : path_(std::move(path)), clock_(std::move(clock))
{
}

TICalFileCalendar::~TICalFileCalendar() = default;

// Each method that needs the file calls this first; it throws when Connect has not succeeded.
void TICalFileCalendar::checkOpen() const
{
    if (!file_)
        throw Exception(QStringLiteral("Die Kalenderdatei \"%1\" ist nicht geöffnet.").arg(path_));
}

// Drops the in-memory state, including changes Flush has not written.
void TICalFileCalendar::Disconnect() { file_.reset(); }

bool TICalFileCalendar::Existed() const { return file_ && file_->existed; }

QString TICalFileCalendar::Identity() const
{
    return file_ ? QString::fromUtf8(file_->headerValue(kIdentityProperty)) : QString();
}

void TICalFileCalendar::SetIdentity(const QString& identity)
{
    checkOpen();
    // An unchanged identity leaves changed alone, so no write happens for it.
    if (identity == Identity())
        return;
    file_->setHeader(kIdentityProperty, identity.toUtf8());
    file_->changed = true;
}

int TICalFileCalendar::Stand() const { return file_ ? file_->headerValue(kStandProperty).toInt() : 0; }

// Hands over the collected messages and empties the log, so each message is taken once.
QStringList TICalFileCalendar::TakeLog()
{
    if (!file_)
        return {};
    QStringList lines;
    lines.swap(file_->log);
    return lines;
}

void TICalFileCalendar::Connect(bool mayCreate)
{
    // The previous state is dropped first; if reading throws below, the calendar stays unopened.
    Disconnect();
    auto file = std::make_unique<File>();
    file->path = path_;
    file->clock = clock_;
    file->findLocalZone();
    QFile f(path_);
    file->existed = f.exists();
    // A missing file is refused unless mayCreate is set. Otherwise an empty calendar is made in
    // memory and marked changed, so Flush creates the file.
    if (!file->existed) {
        if (!mayCreate)
            throw Exception(fileError(path_, QStringLiteral("fehlt.")));
        file->changed = true;
        for (const char* line : {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Quilmar//Kalender//DE", "END:VCALENDAR"})
            file->entries.push_back({lineOf(line), nullptr, 1});
        file_ = std::move(file);
        return;
    }
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(fileError(path_, QStringLiteral("kann nicht gelesen werden: ") + f.errorString()));
    // The bytes are kept so Flush can tell whether another program changed the file.
    file->onDisk = f.readAll();
    file->read(file->onDisk);
    file_ = std::move(file);
}

std::vector<TAppointmentItem> TICalFileCalendar::Find(TDateTime cutoff)
{
    checkOpen();
    std::vector<TAppointmentItem> found;
    // An item is kept when it is recurring or has rule lines, ends after cutoff, or is unsupported
    // with no end (End 0). Such an unreadable item is still reported.
    auto wanted = [&](const TAppointmentItem& item, const Component& c) {
        const bool rule = c.parsed && (icalcomponent_get_first_property(c.parsed, ICAL_RRULE_PROPERTY) ||
                                       icalcomponent_get_first_property(c.parsed, ICAL_RDATE_PROPERTY));
        return item.IsRecurring() || rule || item.End > cutoff || (!item.Unsupported.isEmpty() && item.End == 0);
    };
    for (const QString& uid : file_->order) {
        const auto it = file_->series.constFind(uid);
        if (it == file_->series.constEnd())
            continue;  // deleted by a save
        const Series& s = *it;
        TAppointmentItem item = file_->itemOf(uid, s);
        if (wanted(item, s.master ? *s.master : *s.overrides.front()))
            found.push_back(std::move(item));
    }
    for (Component* c : file_->anonymous) {
        TAppointmentItem item = file_->singleOf(*c);
        // Events without UID are listed with an empty id and always unsupported, so they are never
        // written.
        item.EntryID.clear();
        item.Unsupported = QStringLiteral("ohne UID");
        if (wanted(item, *c))
            found.push_back(std::move(item));
    }
    return found;
}

TLookupResult TICalFileCalendar::GetItemFromID(const QString& entryID, const QString& storeID, TAppointmentItem& item,
                                               QString& error)
{
    if (!file_) {
        error = QStringLiteral("Die Kalenderdatei \"%1\" ist nicht geöffnet.").arg(path_);
        return TLookupResult::Failed;
    }
    // Only ids of this file's path are looked up; another store is an error, not a miss.
    if (storeID != path_) {
        error = QStringLiteral("Unbekannte Kalenderdatei: ") + storeID;
        return TLookupResult::Failed;
    }
    if (entryID.isEmpty())
        return TLookupResult::NotFound;
    // The file's spelling is tried first, then the unescaped form libical reads.
    auto it = file_->series.constFind(entryID);
    if (it == file_->series.constEnd())
        if (const auto spelled = file_->unescaped.constFind(entryID); spelled != file_->unescaped.constEnd())
            it = file_->series.constFind(*spelled);
    if (it == file_->series.constEnd())
        return TLookupResult::NotFound;
    // A duplicate UID fails with its reason rather than answering one of the two events.
    if (!it->duplicate.isEmpty()) {
        error = it.key() + ": " + it->duplicate;
        return TLookupResult::Failed;
    }
    item = file_->itemOf(it.key(), *it);
    return TLookupResult::Found;
}

QString TICalFileCalendar::CannotHold(const TAppointmentItem& item) const
{
    // Every date the file would store is checked: start, end, the pattern's end and each
    // exception's date.
    std::vector<TDateTime> dates{item.Start, item.End};
    if (const TRecurrencePattern* p = item.RecurrencePattern()) {
        if (!p->NoEndDate)
            dates.push_back(p->PatternEndDate);
        for (const TRecurrenceException& e : p->Exceptions)
            dates.push_back(e.OriginalDate);
    }
    // Years 1 to kLastYear are accepted; an invalid date gets the text for "invalid" in place of a
    // date.
    for (TDateTime d : dates)
        if (!IsValidDateTime(d) || DateTimeToQDate(d).year() > kLastYear || DateTimeToQDate(d).year() < 1)
            return QStringLiteral("ein Datum nach dem Jahr %1 (%2) kann die Kalenderdatei nicht aufnehmen")
                .arg(kLastYear)
                .arg(IsValidDateTime(d) ? DateToStr(d) : QStringLiteral("ungültig"));
    return QString();
}

void TICalFileCalendar::Save(TAppointmentItem& item)
{
    checkOpen();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht geschrieben werden: ") + item.Unsupported);
    if (const QString why = CannotHold(item); !why.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht geschrieben werden: ") + why);
    // A new item gets a random UUID with a suffix as its id, written back into item.
    if (item.EntryID.isEmpty())
        item.EntryID = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@quilmar");
    File& f = *file_;
    auto found = f.series.find(item.EntryID);
    if (found != f.series.end() && !found->duplicate.isEmpty())
        throw Exception(item.EntryID + ": " + found->duplicate);
    // A new master is written when the UID has no series, or has only overrides; such a series
    // then gets its master.
    if (found == f.series.end() || !found->master) {
        auto c = std::make_unique<Component>();
        c->kind = "VEVENT";
        c->lines = {lineOf("BEGIN:VEVENT"), lineOf("UID:" + item.EntryID.toUtf8()), lineOf("END:VEVENT")};
        f.writeMaster(*c, item, nullptr);
        if (found == f.series.end()) {
            found = f.series.insert(item.EntryID, Series());
            f.order << item.EntryID;
        }
        found->master = c.get();
        f.addUnescaped(item.EntryID, *found);
        // The new event is appended, so serialize writes it at the end of the first calendar.
        f.appended.push_back(std::move(c));
    } else {
        Series& s = *found;
        // The item as the file has it now, so writeMaster rewrites only what differs.
        const TAppointmentItem before = f.itemOf(item.EntryID, s);
        f.writeMaster(*s.master, item, &before);
        // Changed occurrences stay as long as the series still has them.
        const TRecurrencePattern* p = item.RecurrencePattern();
        std::set<int> deleted;
        if (p)
            for (const TRecurrenceException& e : p->Exceptions)
                if (e.Deleted && IsValidDateTime(e.OriginalDate))
                    deleted.insert(Trunc(e.OriginalDate));
        std::vector<Component*> kept;
        for (Component* o : s.overrides) {
            const TDateTime rid =
                f.propertyTime(icalcomponent_get_first_property(o->parsed, ICAL_RECURRENCEID_PROPERTY));
            // An override stays when its day is still an occurrence and not deleted and, for timed
            // items, it keeps the series' time of day. Any other override is marked removed and
            // serialize skips it.
            const bool stays = p && p->OccursOnDay(rid) && !deleted.count(Trunc(rid)) &&
                               (item.AllDayEvent || sameTime(Frac(rid), Frac(p->StartTime)));
            o->removed = !stays;
            if (stays)
                kept.push_back(o);
        }
        s.overrides = kept;
    }
    f.changed = true;
    // The new modification time is the clock's now, read as UTC into local time.
    item.LastModificationTime = f.toLocal(utcTime(clock_()), QByteArray());
}

void TICalFileCalendar::Delete(const TAppointmentItem& item)
{
    checkOpen();
    if (!item.Unsupported.isEmpty())
        throw Exception(QStringLiteral("Der Termin kann nicht gelöscht werden: ") + item.Unsupported);
    File& f = *file_;
    const auto it = f.series.constFind(item.EntryID);
    // An empty id, or one without a series, cannot be deleted.
    if (it == f.series.constEnd() || item.EntryID.isEmpty())
        throw Exception(QStringLiteral("Der Termin ist nicht in der Kalenderdatei: ") + item.EntryID);
    if (!it->duplicate.isEmpty())
        throw Exception(item.EntryID + ": " + it->duplicate);
    // All the series' components are marked removed, and the series leaves the index. order keeps
    // the UID, and Find skips it.
    if (it->master)
        it->master->removed = true;
    for (Component* o : it->overrides)
        o->removed = true;
    f.series.erase(it);
    f.changed = true;
}

QString TICalFileCalendar::CannotWrite() const
{
    // Checks the file the write would replace, following a symbolic link.
    const QString target = targetOf(path_);
    if (QFileInfo(target).isDir())
        return fileError(path_, QStringLiteral("kann nicht geschrieben werden: An ihrer Stelle liegt ein Ordner."));
    if (QFileInfo::exists(target) && !mayWrite(target))
        return fileError(path_, QStringLiteral("ist schreibgeschützt."));
    // The folder must be writable, since the temporary is created there and renamed.
    const QString folder = QFileInfo(target).absolutePath();
    if (!mayWrite(folder))
        return fileError(path_, QStringLiteral("kann nicht geschrieben werden: Der Ordner \"%1\" ist schreibgeschützt.")
                                    .arg(QDir::toNativeSeparators(folder)));
    return QString();
}

void TICalFileCalendar::Flush()
{
    checkOpen();
    File& f = *file_;
    // Nothing is written while no change is pending.
    if (!f.changed)
        return;
    if (const QString why = CannotWrite(); !why.isEmpty())
        throw Exception(why);
    // Deliberately: a file another program changed since it was read is
    // left as that program wrote it; the next run reads its changes.
    QFile now(targetOf(path_));
    // The file counts as unchanged when its existence matches what Connect saw and, if it existed,
    // its bytes equal onDisk.
    const bool same =
        now.exists() == f.existed && (!f.existed || (now.open(QIODevice::ReadOnly) && now.readAll() == f.onDisk));
    now.close();
    if (!same)
        throw Exception(fileError(path_, QStringLiteral("wurde während des Abgleichs von einem anderen Programm "
                                                        "geändert und wird nicht überschrieben.")));
    // The counter goes up by one for each write; a missing or non-number value counts as 0, so the
    // first write gives 1.
    const QByteArray stand = f.headerValue(kStandProperty);
    f.setHeader(kStandProperty, QByteArray::number(stand.toInt() + 1));
    const QByteArray data = f.serialize();
    if (const QString error = replaceFile(path_, data); !error.isEmpty()) {
        // When writing fails, the counter is restored, so a later retry raises it only once: a
        // counter that was absent is removed again, otherwise the old value is written back.
        if (stand.isEmpty()) {
            for (auto it = f.entries.begin(); it != f.entries.end(); ++it)
                if (!it->component && it->calendar == 1 && partsOf(it->line.text).name == kStandProperty) {
                    f.entries.erase(it);
                    break;
                }
        } else {
            f.setHeader(kStandProperty, stand);
        }
        throw Exception(fileError(path_, QStringLiteral("kann nicht geschrieben werden: ") + error));
    }
    // The written bytes become the reference for the next Flush's comparison.
    f.onDisk = data;
    f.changed = false;
    f.existed = true;
}
