// Files as other calendar programs and servers write them: what the
// exchange takes, what it passes over and tells, and what it keeps as the
// file had it.

#include "sync/CalendarFileFixture.h"

#include <set>

namespace {

using cal::D;
using cal::H;

// Valid files with empty values and lines an earlier libical program wrote:
// taken whole, and written back with those lines as they were.
TEST_F(CalendarFileTest, EmptyValuesAndStoredLibraryErrorsAreForeignContentNotDamage)
{
    struct Case {
        const char* what;
        QByteArray lines;
    };
    const Case cases[] = {
        {"leerer Ort und leere Beschreibung", "LOCATION:\r\nDESCRIPTION:\r\n"},
        {"leere Kategorien und X-Eigenschaft", "CATEGORIES:\r\nX-APPLE-TRAVEL-ADVISORY-BEHAVIOR:\r\n"},
        {"gespeicherter Fehler",
         "X-LIC-ERROR;X-LIC-ERRORTYPE=VALUE-PARSE-ERROR:No value for LOCATION property. Removing entire "
         "property:\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray file = Calendar(
            Event("leer@web", "Sprechtag", "DTSTART:20091104T090000Z\r\nDTEND:20091104T100000Z\r\n" + c.lines) +
            Event("voll@web", "Konferenz", "DTSTART:20091105T130000Z\r\nDTEND:20091105T140000Z\r\n"));
        WriteFile(file);
        Run();
        ASSERT_EQ(Alive("Sprechtag"), 1);
        EXPECT_EQ(Alive("Konferenz"), 1);
        EXPECT_TRUE(Row(TIDOf("Sprechtag"))->Notes.isEmpty());

        auto t = Row(TIDOf("Sprechtag"));
        t->Lines = QStringList{"Sprechtag 4b"};
        Store(*t);
        Run();
        const QByteArray text = Unfolded();
        EXPECT_TRUE(text.contains("SUMMARY:Sprechtag 4b\r\n"));
        EXPECT_TRUE(text.contains(c.lines)) << text.constData();
        EXPECT_EQ(text.count("X-LIC-ERROR"), file.count("X-LIC-ERROR")) << text.constData();

        dmMain->ADOConn.Execute("DELETE FROM Termine");
        dmMain->ADOOutlkConn.Execute("DELETE FROM OT");
        LastSyncTime = 0;
    }
}

// Each series the appointments cannot hold is passed over, named once to
// the user with its first date and the reason, and never changed.
TEST_F(CalendarFileTest, SeriesThatCannotBeTakenAreNamedToTheUserWithDateAndReason)
{
    struct Case {
        QByteArray uid, summary, lines;
        const char* told;  // the line of the summary
    };
    const Case cases[] = {
        {"setpos", "Zweiter Montag", "DTSTART:20091109T100000\r\nRRULE:FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2\r\n",
         "\"Zweiter Montag\" vom 09.11.2009: FREQ=MONTHLY;BYDAY=MO;BYSETPOS=2 (Auswahl nach Position (BYSETPOS))"},
        {"tage", "Zahltag", "DTSTART:20091102T100000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=2,16\r\n",
         "\"Zahltag\" vom 02.11.2009: FREQ=MONTHLY;BYMONTHDAY=2,16 (mehrere oder vom Monatsende gezählte "
         "Monatstage (BYMONTHDAY))"},
        {"stunde", "Pausenaufsicht", "DTSTART:20091102T100000\r\nRRULE:FREQ=HOURLY;COUNT=3\r\n",
         "\"Pausenaufsicht\" vom 02.11.2009: FREQ=HOURLY;COUNT=3 (Wiederholung öfter als täglich)"},
        {"rdate", "Elternabend", "DTSTART:20091102T180000\r\nRDATE:20091203T180000\r\n",
         "\"Elternabend\" vom 02.11.2009: zusätzliche Termine (RDATE)"},
        {"zwei", "Aufsicht", "DTSTART:20091102T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nRRULE:FREQ=WEEKLY;BYDAY=TH\r\n",
         "\"Aufsicht\" vom 02.11.2009: mehrere Wiederholungsregeln (RRULE)"},
        {"intervall", "Lehrerrat", "DTSTART:20091102T150000\r\nRRULE:FREQ=MONTHLY;INTERVAL=2\r\n",
         "\"Lehrerrat\" vom 02.11.2009: Wiederholung nur jedes 2. Mal; das Programm kann das nur bei wöchentlichen "
         "Serien"},
        {"beginn", "Sport", "DTSTART:20091103T100000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n",
         "\"Sport\" vom 03.11.2009: FREQ=WEEKLY;BYDAY=MO (Beginn ist kein Termin der Regel)"},
    };
    QByteArray events;
    for (const Case& c : cases)
        events += Event(c.uid, c.summary, c.lines);
    events +=
        "BEGIN:VEVENT\r\nDTSTAMP:20091020T080000Z\r\nSUMMARY:Ohne Kennung\r\nDTSTART:20091106T100000\r\n"
        "END:VEVENT\r\n";
    events += Event("gut", "Konferenz", "DTSTART:20091105T140000\r\nDTEND:20091105T150000\r\n");
    WriteFile(Calendar(events));
    const QByteArray before = FileText();

    const QString told = RunPassingOver();
    for (const Case& c : cases) {
        EXPECT_TRUE(told.contains("- " + QString::fromUtf8(c.told))) << c.told << "\n" << told.toStdString();
        EXPECT_EQ(TIDOf(QString::fromUtf8(c.summary)), 0) << c.told;
    }
    EXPECT_TRUE(told.contains("- \"Ohne Kennung\" vom 06.11.2009: ohne UID")) << told.toStdString();
    EXPECT_EQ(TIDOf("Ohne Kennung"), 0);
    EXPECT_EQ(Alive("Konferenz"), 1);
    // The file took the calendar's identity; what was passed over is as it was.
    QByteArrayList lines = FileText().split('\n');
    lines.removeIf([](const QByteArray& l) { return l.startsWith("X-QUILMAR-"); });
    EXPECT_EQ(lines.join('\n'), before);

    // Told once: unchanged, they are not named again.
    const size_t shown = dialogs->Messages.size();
    Run();
    EXPECT_EQ(dialogs->Messages.size(), shown);
}

// A series in another zone, or in UTC, is taken only where every
// occurrence shows at the same local time and weekday; a zone whose
// VTIMEZONE stops after some years goes on with the system's zone.
TEST_F(CalendarFileTest, SeriesOfOtherZonesAreTakenOnlyWhereTheyKeepTheirLocalTimeAndDay)
{
    // A generator that wrote the transitions of three years only.
    const QByteArray shortZone =
        "BEGIN:VTIMEZONE\r\nTZID:W. Europe Standard Time\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20081026T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20090329T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20091025T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
        "BEGIN:DAYLIGHT\r\nDTSTART:20100328T020000\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nEND:DAYLIGHT\r\n"
        "BEGIN:STANDARD\r\nDTSTART:20101031T030000\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nEND:STANDARD\r\n"
        "END:VTIMEZONE\r\n";
    WriteFile(Calendar(
        shortZone +
        Event("chicago", "Videokonferenz",
              "DTSTART;TZID=America/Chicago:20091102T100000\r\nDTEND;TZID=America/Chicago:20091102T110000\r\n"
              "RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=30\r\n") +
        Event("sydney", "Partnerschule",
              "DTSTART;TZID=Australia/Sydney:20091103T090000\r\nDTEND;TZID=Australia/Sydney:20091103T100000\r\n"
              "RRULE:FREQ=WEEKLY;BYDAY=TU,WE,TH,FR\r\n") +
        Event("utc", "Frühdienst",
              "DTSTART:20091102T080000Z\r\nDTEND:20091102T090000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n") +
        Event("berlin", "Konferenz",
              "DTSTART;TZID=W. Europe Standard Time:20091102T140000\r\n"
              "DTEND;TZID=W. Europe Standard Time:20091102T153000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n") +
        Event("sommer", "Sommerfest",
              "DTSTART;TZID=W. Europe Standard Time:20250701T140000\r\n"
              "DTEND;TZID=W. Europe Standard Time:20250701T170000\r\n")));
    const QString told = RunPassingOver();
    for (const char* line : {"- \"Videokonferenz\" vom 02.11.2009: Serie in der Zeitzone America/Chicago: der Termin "
                             "vom 15.03.2010 beginnt hier um 16:00 statt um 17:00",
                             "- \"Partnerschule\" vom 02.11.2009: Serie in der Zeitzone Australia/Sydney: der Termin "
                             "vom 03.11.2009 fällt hier auf den 02.11.2009",
                             "- \"Frühdienst\" vom 02.11.2009: Serie in der Zeitzone UTC: der Termin vom 29.03.2010 "
                             "beginnt hier um 10:00 statt um 09:00"})
        EXPECT_TRUE(told.contains(QString::fromUtf8(line))) << line << "\n" << told.toStdString();
    for (const char* passed : {"Videokonferenz", "Partnerschule", "Frühdienst"})
        EXPECT_EQ(TIDOf(QString::fromUtf8(passed)), 0) << passed;
    EXPECT_NEAR(Field(TIDOf("Sommerfest"), "Beginn").toDouble(), D(2025, 7, 1) + H(14), 1e-6)
        << "after the VTIMEZONE's last year, the system's zone of that name";

    // The occurrences libical finds in the file are those the calendar
    // shows, at 14:00 on each day, over the change to summer time and after
    // the zone's last written year.
    const auto konferenz = Row(TIDOf("Konferenz"));
    EXPECT_NEAR(Frac(konferenz->Beginn), H(14), 1e-6);
    icalcomponent* file = icalparser_parse_string(FileText().constData());
    icalcomponent* event = nullptr;
    for (icalcomponent* e = icalcomponent_get_first_component(file, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(file, ICAL_VEVENT_COMPONENT))
        if (QByteArray(icalcomponent_get_uid(e)) == "berlin")
            event = e;
    ASSERT_NE(event, nullptr);
    icaltimezone* berlin = icaltimezone_get_builtin_timezone("Europe/Berlin");
    icalrecur_iterator* it = icalrecur_iterator_new(
        icalproperty_get_rrule(icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)),
        icalproperty_get_dtstart(icalcomponent_get_first_property(event, ICAL_DTSTART_PROPERTY)));
    std::set<int> read;
    for (icaltimetype t = icalrecur_iterator_next(it); t.year < 2013; t = icalrecur_iterator_next(it)) {
        t.zone = nullptr;
        const TDateTime local =
            QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, berlin)));
        EXPECT_NEAR(Frac(local), H(14), 1e-6) << DateToStr(local).toStdString();
        read.insert(Trunc(local));
    }
    icalrecur_iterator_free(it);
    icalcomponent_free(file);
    std::set<int> shown;
    for (int d = Trunc(D(2009, 11, 1)); d < Trunc(D(2013, 1, 1)); ++d)
        if (konferenz->OccursOn(d))
            shown.insert(d);
    EXPECT_EQ(read, shown);
}

// A local appointment goes with the local zone's TZID and its VTIMEZONE:
// another reader finds the same moment, also one that honours the file's
// X-WR-TIMEZONE.
TEST_F(CalendarFileTest, AppointmentsAreWrittenInTheLocalZoneNeverAsFloatingTimes)
{
    WriteFile(Calendar("X-WR-TIMEZONE:Asia/Tokyo\r\n"));
    Single(D(2010, 7, 1) + H(10), D(2010, 7, 1) + H(11), "Zeugniskonferenz");
    auto serie = Weekly(D(2009, 11, 2) + H(8), D(2009, 11, 2) + H(8.75), 1 << 1, "Mathematik 4b");
    serie->RepeatEndDate = D(2010, 6, 28);
    Store(*serie);
    Run();

    const QByteArray text = Unfolded();
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Vienna:20100701T100000\r\n")) << text.constData();
    EXPECT_TRUE(text.contains("DTSTART;TZID=Europe/Vienna:20091102T080000\r\n"));
    EXPECT_TRUE(text.contains("UNTIL=20100628T215959Z"));
    EXPECT_TRUE(text.contains("BEGIN:VTIMEZONE\r\nTZID:Europe/Vienna\r\n"));
    icalcomponent* file = icalparser_parse_string(text.constData());
    int timed = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(file, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(file, ICAL_VEVENT_COMPONENT)) {
        icalproperty* start = icalcomponent_get_first_property(e, ICAL_DTSTART_PROPERTY);
        icalparameter* tzid = icalproperty_get_first_parameter(start, ICAL_TZID_PARAMETER);
        ASSERT_NE(tzid, nullptr) << "no floating time";
        icaltimezone* zone = icalcomponent_get_timezone(file, icalparameter_get_tzid(tzid));
        ASSERT_NE(zone, nullptr) << "the file has the zone";
        icaltimetype t = icalproperty_get_dtstart(start);
        t.zone = nullptr;
        const QString summary = QString::fromUtf8(icalcomponent_get_summary(e));
        const TDateTime local =
            QDateTimeToDateTime(QDateTime::fromSecsSinceEpoch(icaltime_as_timet_with_zone(t, zone)));
        EXPECT_NEAR(local, Row(TIDOf(summary))->Beginn, 1e-6) << summary.toStdString();
        ++timed;
    }
    icalcomponent_free(file);
    EXPECT_EQ(timed, 2);
}

// A changed occurrence stays changed in the file after the series is
// renamed here, and its appointment stays when the series then changes
// there.
TEST_F(CalendarFileTest, ChangedOccurrencesSurviveAnEditOfTheirSeriesOnEitherSide)
{
    auto override = [](const char* day, const QByteArray& lines) {
        return "BEGIN:VEVENT\r\nUID:serie@web\r\nRECURRENCE-ID:" + QByteArray(day) +
               "T100000\r\nDTSTAMP:20091020T080000Z\r\nLAST-MODIFIED:20091020T080000Z\r\n" + lines + "END:VEVENT\r\n";
    };
    const QByteArray alarm = "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\n";
    WriteFile(Calendar(
        Event("serie@web", "Projektwoche",
              "DTSTART:20091102T100000\r\nDTEND:20091102T110000\r\nRRULE:FREQ=DAILY;COUNT=6\r\n" + alarm) +
        override("20091103",
                 "SUMMARY:Projektwoche (verschoben)\r\nDTSTART:20091103T140000\r\nDTEND:20091103T150000\r\n" + alarm) +
        override("20091104",
                 "SUMMARY:Projektwoche (ohne Alarm)\r\nDTSTART:20091104T100000\r\nDTEND:20091104T110000\r\n") +
        override("20091105",
                 "SUMMARY:Projektwoche (Alarm)\r\nDTSTART:20091105T100000\r\nDTEND:20091105T110000\r\n"
                 "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n")));
    Run();
    const QStringList changed{"Projektwoche (verschoben)", "Projektwoche (ohne Alarm)", "Projektwoche (Alarm)"};
    for (const QString& c : changed)
        ASSERT_EQ(Alive(c), 1) << c.toStdString();

    auto serie = Row(TIDOf("Projektwoche"));
    serie->Lines = QStringList{"Projektwoche 4b"};
    Store(*serie);
    Run();
    const QByteArray text = Unfolded();
    EXPECT_EQ(text.count("RECURRENCE-ID"), 3) << text.constData();
    EXPECT_FALSE(text.contains("EXDATE")) << text.constData();
    EXPECT_TRUE(text.contains("SUMMARY:Projektwoche 4b\r\n"));

    // libical's own expansion: six occurrences, three of them changed.
    icalcomponent* file = icalparser_parse_string(text.constData());
    int occurrences = 0;
    for (icalcomponent* e = icalcomponent_get_first_component(file, ICAL_VEVENT_COMPONENT); e;
         e = icalcomponent_get_next_component(file, ICAL_VEVENT_COMPONENT))
        if (icalproperty* rrule = icalcomponent_get_first_property(e, ICAL_RRULE_PROPERTY)) {
            icalrecur_iterator* it =
                icalrecur_iterator_new(icalproperty_get_rrule(rrule), icalcomponent_get_dtstart(e));
            for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                 t = icalrecur_iterator_next(it))
                ++occurrences;
            icalrecur_iterator_free(it);
        }
    icalcomponent_free(file);
    EXPECT_EQ(occurrences, 6);

    Later();
    EditFile("SUMMARY:Projektwoche 4b\r\n", "SUMMARY:Projektwoche 4c\r\n");
    EditFile("LAST-MODIFIED:20091102", "LAST-MODIFIED:20091103");
    Run();
    EXPECT_EQ(Alive("Projektwoche 4c"), 1);
    for (const QString& c : changed)
        EXPECT_EQ(Alive(c), 1) << c.toStdString();
}

// An id is written back byte for byte as read, so the pair finds its item
// again: a bare CR inside a UID, a UID with an escape libical does not know.
TEST_F(CalendarFileTest, IdsAreWrittenBackAsReadAndThePairsKeepFindingTheirItems)
{
    const QByteArray cr = "UID:a\rb@web\r\n", escape = "UID:\\qabc@web\r\n";
    WriteFile(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//T//T//DE\r\n"
        "BEGIN:VEVENT\r\n" +
        cr +
        "DTSTAMP:20091020T080000Z\r\nSUMMARY:Eins\r\nDTSTART:20091104T100000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\n" +
        escape +
        "DTSTAMP:20091020T080000Z\r\nSUMMARY:Zwei\r\nDTSTART:20091105T100000\r\n"
        "END:VEVENT\r\nEND:VCALENDAR\r\n");
    Run();
    for (const char* name : {"Eins", "Zwei"}) {
        auto t = Row(TIDOf(name));
        t->Lines = QStringList{QString(name) + " geändert"};
        Store(*t);
    }
    Run();
    Run();
    const QByteArray text = FileText();
    EXPECT_TRUE(text.contains(cr));
    EXPECT_TRUE(text.contains(escape));
    EXPECT_EQ(text.count("BEGIN:VEVENT"), 2);
    EXPECT_EQ(Alive("Eins geändert"), 1);
    EXPECT_EQ(Alive("Zwei geändert"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Termine"), 2);
}

// A called-off event is no appointment: not imported, and a paired one is
// deleted here while it stays in the file.
TEST_F(CalendarFileTest, CancelledEventsAreNotImportedAndDeleteTheirPairedAppointment)
{
    WriteFile(Calendar(Event("abgesagt", "Wandertag", "STATUS:CANCELLED\r\nDTSTART;VALUE=DATE:20091110\r\n") +
                       Event("fest", "Schulfest", "DTSTART:20091113T150000\r\nDTEND:20091113T180000\r\n")));
    Run();
    EXPECT_EQ(TIDOf("Wandertag"), 0);
    const int fest = TIDOf("Schulfest");
    ASSERT_GT(fest, 0);

    Later();
    EditFile("SUMMARY:Schulfest\r\n", "SUMMARY:Schulfest\r\nSTATUS:CANCELLED\r\n");
    EditFile("UID:fest\r\nDTSTAMP:20091020T080000Z\r\nLAST-MODIFIED:20091020T080000Z",
             "UID:fest\r\nDTSTAMP:20091102T130000Z\r\nLAST-MODIFIED:20091102T130000Z");
    const QByteArray before = FileText();
    Run();
    EXPECT_TRUE(Field(fest, "Deleted").toBool());
    Run();
    EXPECT_EQ(FileText(), before) << "the called-off event stays in the file as it is";
}

// An item of the file that cannot be read (a date libical read as zeros, a
// stamp of day 0) is passed over and told, never fatal to the run.
TEST_F(CalendarFileTest, DamagedItemsOfTheFileArePassedOverAndToldNeverFatal)
{
    WriteFile(Calendar(
        Event("alt", "Ausflug", "DTSTART:00000000T000000\r\nDTEND:00000000T000000\r\n") +
        "BEGIN:VEVENT\r\nUID:stempel\r\nDTSTAMP:20251200T101010Z\r\nSUMMARY:Lesung\r\nDTSTART:20091112T190000\r\n"
        "END:VEVENT\r\n"));
    const QString told = RunPassingOver();
    EXPECT_TRUE(told.contains("- \"Ausflug\" (ohne Datum): nicht lesbar: DTSTART, DTEND")) << told.toStdString();
    EXPECT_EQ(Alive("Lesung"), 1);
    EXPECT_TRUE(Log().join('\n').contains("UID stempel: Zeitstempel nicht lesbar: 20251200T101010Z"));
    EXPECT_EQ(FileText().count("00000000T000000"), 2) << "the damaged item stays as it was";
}

// An appointment the file cannot hold (after the year 3000, which libical
// writes as zeros) is refused at the save and told; the run goes on, and
// the next run still reads the file.
TEST_F(CalendarFileTest, AnAppointmentTheFileCannotHoldIsToldAndTheExchangeGoesOn)
{
    Single(D(3001, 5, 4) + H(10), D(3001, 5, 4) + H(11), "Zeitkapsel");
    Single(D(2009, 11, 4) + H(10), D(2009, 11, 4) + H(11), "Elternsprechtag");
    const QString told = RunPassingOver();
    EXPECT_TRUE(
        told.contains("- \"Zeitkapsel\" vom 04.05.3001: nicht in den Kalender geschrieben: ein Datum nach dem "
                      "Jahr 3000 (04.05.3001) kann die Kalenderdatei nicht aufnehmen"))
        << told.toStdString();
    const QByteArray text = FileText();
    EXPECT_TRUE(text.contains("SUMMARY:Elternsprechtag"));
    EXPECT_FALSE(text.contains("Zeitkapsel"));
    EXPECT_FALSE(text.contains("00000000"));

    auto t = Row(TIDOf("Elternsprechtag"));
    t->Lines = QStringList{"Elternsprechtag 4b"};
    Store(*t);
    Run();
    EXPECT_TRUE(FileText().contains("SUMMARY:Elternsprechtag 4b"));
}

}  // namespace
