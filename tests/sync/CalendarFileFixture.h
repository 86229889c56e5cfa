#pragma once
// The exchange through its iCalendar file, in Vienna: files as other
// calendar programs write them, edited between runs as their users do.

#include "support/LocalZone.h"
#include "sync/SyncFixture.h"

#include <QFile>
#include <libical/ical.h>

class CalendarFileTest : public SyncTest {
protected:
    LocalZone zone{"Europe/Vienna"};

    void SetUp() override
    {
        SyncTest::SetUp();
        dmSync->Service = nullptr;
    }
    QString File() const { return TdmSync::CalendarFileName(); }
    void WriteFile(const QByteArray& text)
    {
        QFile f(File());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray FileText()
    {
        QFile f(File());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QByteArray Unfolded() { return FileText().replace("\r\n ", ""); }
    // The calendar program changes the file's text.
    void EditFile(const QByteArray& from, const QByteArray& to)
    {
        QByteArray text = FileText();
        ASSERT_TRUE(text.contains(from)) << from.constData();
        WriteFile(text.replace(from, to));
    }

    static QByteArray Calendar(const QByteArray& components)
    {
        return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Anderer Hersteller//Kalender//DE\r\n" + components +
               "END:VCALENDAR\r\n";
    }
    static QByteArray Event(const QByteArray& uid, const QByteArray& summary, const QByteArray& lines)
    {
        return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20091020T080000Z\r\nLAST-MODIFIED:20091020T080000Z\r\n" +
               "SUMMARY:" + summary + "\r\n" + lines + "END:VEVENT\r\n";
    }
    // A run whose summary names what it passed over: its text.
    QString RunPassingOver()
    {
        dialogs->Answer("Diese Termine wurden nicht abgeglichen:", mrOk);
        Run();
        return dialogs->Messages.empty() ? QString() : dialogs->Messages.back().Text;
    }
    // The rows that are not deleted with that description.
    int Alive(const QString& description)
    {
        return Count("SELECT COUNT(*) FROM Termine WHERE Deleted=0 AND Description='" + description + "'");
    }
};
