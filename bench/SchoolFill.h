#pragma once
// A school year of classes, tests, grades and appointments written straight
// into a database through SQLite, for the benchmarks that need a school of
// some size: each class gets its students, each subject 6 tests per class
// and 18 grades of their own per student, and the year 30 weekly lessons
// and some single appointments.

#include "grades/uObjects.h"
#include "platform/SysUtils.h"

#include <initializer_list>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace bench {

// A prepared statement, bound and run for each row.
class Insert {
public:
    Insert(sqlite3* db, const char* sql) : db_(db) { sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
    ~Insert() { sqlite3_finalize(st_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;
    // The row's values by place; a place given a text before is passed over.
    Insert& operator()(std::initializer_list<double> values)
    {
        int i = 1;
        for (double v : values) {
            if (!(texts_ & (1u << i)))
                sqlite3_bind_double(st_, i, v);
            ++i;
        }
        sqlite3_step(st_);
        sqlite3_reset(st_);
        texts_ = 0;
        return *this;
    }
    // A text for parameter i of the next row.
    Insert& text(int i, const std::string& s)
    {
        sqlite3_bind_text(st_, i, s.c_str(), -1, SQLITE_TRANSIENT);
        texts_ |= 1u << i;
        return *this;
    }
    int LastID() const { return static_cast<int>(sqlite3_last_insert_rowid(db_)); }

private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    unsigned texts_ = 0;
};

struct SchoolShape {
    int classes = 20, perClass = 25, classesPerGrade = 4, tests = 6, free = 18, singles = 1000;
};

// The year starting in autumn of year, with JID already in Params: its year
// parts, classes (students firstSID and on, perClass to a class, already in
// Schueler), grades and appointments, in one transaction. Returns the first
// class.
inline int FillSchoolYear(sqlite3* db, const SchoolShape& shape, int year, int JID, const std::vector<int>& faecher,
                          const std::vector<int>& typen, int firstSID)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    Insert jsub(db, "INSERT INTO JSub (JID, JSub, DVon, DBis, Gewicht) VALUES (?1, ?2, ?3, ?4, 1)");
    jsub({double(JID), 1, EncodeDate(year, 9, 1), EncodeDate(year + 1, 1, 31)});
    jsub({double(JID), 2, EncodeDate(year + 1, 2, 1), EncodeDate(year + 1, 7, 9)});
    Insert klasse(db, "INSERT INTO Klassen (JID, Kurz, Lang, Gruppe, Flags, Sort) VALUES (?1, ?2, '', 0, 0, ?3)");
    Insert gruppe(db, "INSERT INTO Gruppen (SID, KID) VALUES (?1, ?2)");
    Insert test(db,
                "INSERT INTO Notengruppen (JID, JSubID, FID, TypID, STypID, Gewicht, NGFlags, Datum, KGID, "
                "Bezeichnung) VALUES (?1, ?2, ?3, ?4, 0, 1, ?5, ?6, ?7, 'SA')");
    Insert note(db, "INSERT INTO Noten (SID, NGID, Flags, Wert, Deleted) VALUES (?1, ?2, 0, ?3, 0)");
    const int types = static_cast<int>(typen.size()), subjects = static_cast<int>(faecher.size());
    int first = 0;
    for (int k = 0; k < shape.classes; ++k) {
        klasse.text(2, std::to_string(k / shape.classesPerGrade + 5) +
                           char('a' + k % shape.classesPerGrade))({double(JID), 0, double(k + 1)});
        const int KID = klasse.LastID();
        if (k == 0)
            first = KID;
        const int classSID = firstSID + k * shape.perClass;
        for (int s = 0; s < shape.perClass; ++s)
            gruppe({double(classSID + s), double(KID)});
        for (const int FID : faecher) {
            for (int t = 0; t < shape.tests; ++t) {
                const int part = t % 2 + 1;
                const double datum = EncodeDate(part == 1 ? year : year + 1, part == 1 ? 10 : 3, 1 + t);
                test({double(JID), double(part), double(FID), double(typen[t % types]), double(ngfArbeit), datum,
                      double(KID)});
                const int NGID = test.LastID();
                for (int s = 0; s < shape.perClass; ++s)
                    note({double(classSID + s), double(NGID), double(1 + (s + t) % 5)});
            }
            for (int s = 0; s < shape.perClass; ++s)
                for (int i = 0; i < shape.free; ++i) {
                    const int part = i % 2 + 1;
                    const double datum = EncodeDate(part == 1 ? year : year + 1, part == 1 ? 11 : 4, 1 + i);
                    test({double(JID), double(part), double(FID), double(typen[i % types]), 0, datum, 0});
                    note({double(classSID + s), double(test.LastID()), double(1 + (s + i) % 5)});
                }
        }
    }
    Insert termin(db,
                  "INSERT INTO Termine (Beginn, Ende, KID, FID, Description, Flags, RepeatType, RepeatEndDate, "
                  "RepeatFreq, RepeatOn, NumOfExceptions, Stpl, Deleted, Archived) VALUES (?1, ?2, ?3, ?4, "
                  "'Stunde', 36, ?5, ?6, 1, ?7, 0, ?8, 0, 0)");
    const double monday = EncodeDate(year, 9, 7);
    for (int i = 0; i < 30; ++i) {
        const int weekday = i % 5;
        const double beginn = monday + weekday + (8 + i / 5) / 24.0;
        termin({beginn, beginn + 50.0 / 1440, double(first + i % shape.classes), double(faecher[i % subjects]), 2,
                EncodeDate(year + 1, 7, 9), double(1 << (weekday + 1)), 1});
    }
    for (int i = 0; i < shape.singles; ++i) {
        const double beginn = monday + (i * 7919) % 300 + (7 + i % 12) / 24.0;
        termin({beginn, beginn + (15 + i % 165) / 1440.0, 0, 0, 0, 0, 0, 0});
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    return first;
}

}  // namespace bench
