#pragma once
// The calendar's statements of a day as SQLite reads them (after the Jet
// translation): the single appointments of the day, and the series that
// may occur on it. ?1 is the day, ?2 the day after.

inline constexpr const char* kDaySinglesSql =
    "SELECT t.*, k.Kurz, p.Bezeichnung, (SELECT COUNT(*) FROM UPL u WHERE u.TID=t.TID) "
    "FROM (Termine t LEFT JOIN Klassen k ON t.KID=k.KID) LEFT JOIN Params p ON t.FID=p.PID "
    "WHERE t.RepeatType=0 AND t.Beginn>?1-1 AND t.Beginn<?2 AND t.Ende>?1 AND t.Deleted=0 AND t.Archived=0 "
    "UNION ALL SELECT t.*, k.Kurz, p.Bezeichnung, (SELECT COUNT(*) FROM UPL u WHERE u.TID=t.TID) "
    "FROM (Termine t LEFT JOIN Klassen k ON t.KID=k.KID) LEFT JOIN Params p ON t.FID=p.PID "
    "WHERE t.RepeatType=0 AND likelihood(t.Ende-t.Beginn>1, 0.001) AND +t.Beginn<=?1-1 AND t.Ende>?1 "
    "AND t.Deleted=0 AND t.Archived=0 ORDER BY Beginn";

inline constexpr const char* kDaySeriesSql =
    "SELECT t.*, k.Kurz, p.Bezeichnung, (SELECT COUNT(*) FROM UPL u WHERE u.TID=t.TID) "
    "FROM (Termine t LEFT JOIN Klassen k ON t.KID=k.KID) LEFT JOIN Params p ON t.FID=p.PID "
    "WHERE +t.Beginn<?2 AND t.Deleted=0 AND t.RepeatType>0 AND t.Archived=0 AND "
    "(t.RepeatEndDate=0 OR t.RepeatEndDate>=?1) ORDER BY +t.Beginn";
