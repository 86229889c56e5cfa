#pragma once
// The calendar window as the teacher opens it from the main window, on a
// school year with the class 4b and the subjects Mathematik and Deutsch;
// today is Sunday 1 November 2009.

#include "calendar/CalendarTest.h"
#include "calendar/uCalendar.h"
#include "calendar/uDmQuilmar.h"
#include "calendar/uEditTermin.h"
#include "calendar/uTermine.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "platform/ActnList.h"
#include "platform/Menus.h"

#include <QAction>
#include <QTest>

class CalendarWindowTest : public CalendarProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ExecOnFile(cal::SchoolYear4b());
        StartCalendar();
    }
    void StartCalendar() override
    {
        CalendarProgramTest::StartCalendar();
        dmMain->SetAktJahr(501);
    }
    void Restart()
    {
        StopProgram();
        StartCalendar();
    }

    // "Terminplanung" in the main window's menu "Funktion".
    TFrmCalendar* Open()
    {
        auto* item = FrmMain->findChild<QAction*>("mnTermin");
        EXPECT_NE(item, nullptr);
        item->trigger();
        ProcessPendingMessages();
        EXPECT_NE(FrmCalendar, nullptr);
        return FrmCalendar;
    }

    int Store(TTermin& t)
    {
        EXPECT_EQ(dmQuilmar->SaveTermin(t), srOK);
        return t.TID;
    }
    int Single(TDateTime beginn, TDateTime ende, const QString& text, int flags = tfDescription)
    {
        auto t = cal::Box(beginn, ende, text);
        t->Flags = flags;
        return Store(*t);
    }
    // A weekly series from its first day on the weekdays `on` (bit 0 Sunday).
    int Weekly(TDateTime beginn, TDateTime ende, int on, const QString& text, int flags = tfDescription | tfSerie)
    {
        auto t = cal::Box(beginn, ende, text);
        t->Flags = flags;
        t->RepeatType = rtWeekly;
        t->RepeatOn = on;
        return Store(*t);
    }

    // The day view of a date in the window; fails when none shows it.
    TTag* Day(TDateTime date)
    {
        TTag* tag = FrmCalendar->TagOf(date);
        EXPECT_NE(tag, nullptr) << DateToStr(date).toStdString();
        return tag;
    }
    // A day's boxes as "text hh:nn-hh:nn" ("text ToDo" for a task).
    static QStringList Texts(TTag* tag)
    {
        QStringList out;
        for (const auto& t : tag->Daten().Termine)
            out << t->Text().replace("\r\n", "|") + " " +
                       (t->NoTime ? QString("ToDo")
                                  : FormatDateTime("hh:nn", t->Beginn) + "-" + FormatDateTime("hh:nn", t->Ende));
        return out;
    }
    // Where a box lies in its day; the day is drawn first, which places the boxes.
    static QPoint PointOf(TTag* tag, int index)
    {
        tag->grab();
        const TRect r = tag->Daten().At(index)->BoundsRect;
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    }
    static void RightClick(TTag* tag, QPoint p) { QTest::mouseClick(tag, Qt::RightButton, {}, p); }
    // A double click begins with a press, as the mouse sends it.
    static void DoubleClick(TTag* tag, QPoint p)
    {
        QTest::mouseClick(tag, Qt::LeftButton, {}, p);
        QTest::mouseDClick(tag, Qt::LeftButton, {}, p);
    }
    // The y of a time of day on a day's scale.
    static int YOf(TTag* tag, double hours)
    {
        TCanvas measure;
        const int header = tag->Ansicht().HeaderHeight(measure);
        const double P = tag->Ansicht().PixelsPerDay(tag->height(), header);
        return int(Round((hours / 24 - tag->Ansicht().StartTime) * P)) + tag->Ansicht().BorderWidth + header + 1;
    }
    // The editor opens next; act fills it and clicks.
    void InEditor(std::function<void(TFrmEditTermin&)> act)
    {
        dialogs->OnForm("FrmEditTermin", [act](TForm& f) { act(dynamic_cast<TFrmEditTermin&>(f)); });
    }
    QVariant Column(int TID, const QString& column)
    {
        return Value(QString("SELECT %1 FROM Termine WHERE TID=%2").arg(column).arg(TID));
    }
};
