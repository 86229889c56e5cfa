/*
 * Runs the whole program in tests against an in-memory calendar and a clock the test drives. Start
 * replaces the clock with a lambda that returns the member now, and points dmSync's Service at the
 * fixture's calendar. Tests move time with Later and run an exchange with Run or FailingRun. They
 * then check the database through the local helpers and the calendar through Item, HasItem and
 * AddItem. Restart stops and starts the program but keeps now and the calendar's items, because
 * both are fixture members.
 */
#pragma once
// The running program with the exchange pointed at a calendar in memory;
// the clock stands at Monday 2 November 2009, 12:00 and moves when told.

#include "calendar/CalendarTest.h"
#include "calendar/uDmQuilmar.h"
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/CalendarService.h"
#include "platform/Forms.h"
#include "sync/uDmSync.h"

#include <QDateTime>

class SyncTest : public ProgramTest {
protected:
    // The clock lambda reads this value on every call, so changing it through Later changes what
    // the program sees without setting the clock again.
    QDateTime now{QDate(2009, 11, 2), QTime(12, 0)};
    // A fixture member, so its items survive Restart; Start points dmSync->Service back at it
    // after each StartProgram.
    TMemoryCalendar calendar;

    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    void TearDown() override
    {
        // Removes the lambda that captures this before the base teardown runs, so the clock no
        // longer reads this fixture's now.
        SetClock({});
        ProgramTest::TearDown();
    }
    void Start()
    {
        StartProgram();
        SetClock([this] { return now; });
        // The debug form is created only when none exists, so Restart does not create a second
        // one.
        if (!FrmDebug)
            Application->CreateForm(FrmDebug);
        // Set after StartProgram on every start, which is why Restart goes through Start and not
        // only StartProgram.
        dmSync->Service = &calendar;
    }
    void Restart()
    {
        StopProgram();
        Start();
    }
    // Example: at 12:00 a call with the default moves now to 12:10.
    void Later(int minutes = 10) { now = now.addSecs(minutes * 60); }
    TDateTime Jetzt() const { return QDateTimeToDateTime(now); }

    void Run()
    {
        // Time moves before and after the exchange: from 12:00 the run sees 12:10 and ends with
        // now at 12:20, so a Touch after it is stamped later than the run.
        Later();
        dmSync->SyncOutlook();
        Later();
    }

    // A run that must end with an error: the message the user reads.
    QString FailingRun()
    {
        Later();
        try {
            dmSync->SyncOutlook();
        } catch (const Exception& e) {
            return e.Message;
        }
        // Reached only when SyncOutlook returned normally; records a non-fatal failure and returns
        // an empty message.
        ADD_FAILURE() << "the run reported no error";
        return QString();
    }

    // ---- the local side
    int Store(TTermin& t)
    {
        // EXPECT lets the test go on after a failed save and prints LastError; the TID returned is
        // whatever t holds after SaveTermin.
        EXPECT_EQ(dmQuilmar->SaveTermin(t), srOK) << dmQuilmar->LastError.toStdString();
        return t.TID;
    }
    int Single(TDateTime beginn, TDateTime ende, const QString& text)
    {
        auto t = cal::Box(beginn, ende, text);
        // Overwrites the flags Box set, leaving only tfDescription.
        t->Flags = tfDescription;
        return Store(*t);
    }
    std::unique_ptr<TTermin> Weekly(TDateTime beginn, TDateTime ende, int on, const QString& text)
    {
        auto t = cal::Box(beginn, ende, text);
        t->Flags = tfDescription | tfSerie;
        t->RepeatType = rtWeekly;
        t->RepeatOn = on;
        // Not saved; the caller can change it further and then pass it to Store.
        return t;
    }
    // The row as the calendar reads it.
    std::unique_ptr<TTermin> Row(int TID)
    {
        auto t = std::make_unique<TTermin>();
        t->TID = TID;
        dmQuilmar->LoadTermin(*t);
        return t;
    }
    QVariant Field(int TID, const QString& column)
    {
        return Value(QString("SELECT %1 FROM Termine WHERE TID=%2").arg(column).arg(TID));
    }
    int TIDOf(const QString& description)
    {
        return Value("SELECT TID FROM Termine WHERE Description='" + description + "'").toInt();
    }
    QVariant OTValue(const QString& sql)
    {
        TADOQuery q(&dmMain->ADOOutlkConn);
        q.SQL.SetText(sql);
        q.Open();
        // A null QVariant when the query returns no rows, else the first column of the first row.
        return q.IsEmpty() ? QVariant() : q.Fields()[0]->AsVariant();
    }

    // ---- the calendar side, as its user changes it
    TAppointmentItem& Item(const QString& subject)
    {
        // A linear search over the map; with duplicate subjects the first in map order is
        // returned.
        for (auto& [id, item] : calendar.Items)
            if (item.Subject == subject)
                return item;
        ADD_FAILURE() << "kein Termin " << subject.toStdString();
        // One static object shared by every failed lookup, so the returned reference stays valid,
        // and writes to it last across calls.
        static TAppointmentItem none;
        return none;
    }
    bool HasItem(const QString& subject)
    {
        for (const auto& [id, item] : calendar.Items)
            if (item.Subject == subject)
                return true;
        return false;
    }
    TAppointmentItem& AddItem(const QString& subject, TDateTime start, TDateTime end)
    {
        TAppointmentItem item;
        item.Subject = subject;
        item.Start = start;
        item.End = end;
        // Saves through a full connect, save, flush and disconnect session. The returned reference
        // is the copy in Items under the EntryID that item holds after Save, so later edits
        // through it change the calendar itself.
        calendar.Connect(false);
        calendar.Save(item);
        calendar.Flush();
        calendar.Disconnect();
        return calendar.Items[item.EntryID];
    }
    // The user changed the item in the calendar now.
    void Touch(TAppointmentItem& item) { item.LastModificationTime = Jetzt(); }

    // The lines the debug form created in Start currently shows.
    QStringList Log() const { return FrmDebug->Lines(); }
};
