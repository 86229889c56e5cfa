// Rights of the logged-in user on the current class-or-group and subject.

#include "core/uDmMain.h"

#include "core/uUtils.h"

void TdmMain::wireRights()
{
    ADORechte.SetName("ADORechte");
    ADORechte.SetTableName("Rechte");
    ADOquKFRechte.SetName("ADOquKFRechte");
    ADOquKFRechte.SQL.SetText("SELECT *\r\nFROM Rechte\r\nWHERE PrID=:PrID AND KID=:KID AND FID=:FID");
    ADOquKFRechte.BeforeOpen = [this](TDataSet*) {
        if (!ADOPersonen.Active())
            return;
        ADOquKFRechte.Parameters.ParamByName("PrID")->Value = GetAktPersonID();
        ADOquKFRechte.Parameters.ParamByName("KID")->Value = GetAktKlGrID();
        ADOquKFRechte.Parameters.ParamByName("FID")->Value = GetAktFachID();
    };
}

void TdmMain::ReopenKFRechte()
{
    if (!ADOConn.Connected())
        return;
    ADOquKFRechte.Close();
    ADOquKFRechte.Open();
}

// Administrators and the teacher of the current class or group; the caller
// has made sure that somebody is logged in.
bool TdmMain::readsAll()
{
    if (ADOPersonen.FieldByName("IsAdmin")->AsBoolean())
        return true;
    return ADOPersonen.FieldByName("KID")->AsInteger() == GetAktKlGrID() && GetAktKlGrID() > 0;
}

bool TdmMain::hasRight(const char* field)
{
    if (!LoggedIn || !ADOPersonen.Active() || ADOPersonen.IsEmpty())
        return false;
    if (readsAll())
        return true;
    if (!ADOquKFRechte.Active() || ADOquKFRechte.IsEmpty())
        return false;
    return ADOquKFRechte.FieldByName(field)->AsBoolean();
}

std::optional<std::set<int>> TdmMain::readableSubjects()
{
    std::set<int> subjects;
    if (!LoggedIn || !ADOPersonen.Active() || ADOPersonen.IsEmpty())
        return subjects;
    if (readsAll())
        return std::nullopt;
    TADOQuery q(&ADOConn);
    q.SQL.SetText("SELECT FID FROM Rechte WHERE PrID=:PrID AND KID=:KID AND Lesen=TRUE");
    q.Parameters.ParamByName("PrID")->Value = GetAktPersonID();
    q.Parameters.ParamByName("KID")->Value = GetAktKlGrID();
    q.Open();
    for (; !q.Eof(); q.Next())
        subjects.insert(q.FieldByName("FID")->AsInteger());
    return subjects;
}

bool TdmMain::CanRead() { return hasRight("Lesen"); }
bool TdmMain::CanWrite() { return hasRight("Schreiben"); }

namespace {
// The rights a stored row gives, as the bits SetRechte takes.
int rechteFlags(const TDataSet& row)
{
    if (row.IsEmpty())
        return 0;
    if (row.FieldByName("Schreiben")->AsBoolean())
        return 6;
    return row.FieldByName("Lesen")->AsBoolean() ? 2 : 0;
}
}  // namespace

// Deliberately: with the rights as the user saw them, they are written only
// while they are still stored so. Another copy of the program on the same
// file may have given or taken a right meanwhile; the change of the other
// right, written from what was shown, would undo it.
bool TdmMain::SetRechte(int PrID, int KID, int FID, int Flags, std::optional<int> shown)
{
    const QString where =
        " WHERE PrID=" + IntToStr(PrID) + " AND KID=" + IntToStr(KID) + " AND FID=" + IntToStr(FID) + " ";
    TADOTransaction t(ADOConn);
    TADOQuery q(&ADOConn);
    q.SQL.SetText(" SELECT * FROM Rechte" + where);
    q.Open();
    const bool exists = !q.IsEmpty();
    if (shown && rechteFlags(q) != (HasFlag(*shown, 4) ? 6 : *shown & 2))
        throw ERowChanged();
    q.Close();
    const bool schreiben = HasFlag(Flags, 4);
    const bool lesen = schreiben || HasFlag(Flags, 2);
    const QString L = lesen ? "TRUE" : "FALSE";
    const QString S = schreiben ? "TRUE" : "FALSE";
    if (exists && !lesen) {
        ADOConn.Execute(" DELETE FROM Rechte" + where);
        t.Commit();
        return false;
    }
    if (exists)
        ADOConn.Execute(" UPDATE Rechte SET Lesen=" + L + ", Schreiben=" + S + where);
    else if (lesen)
        ADOConn.Execute(" INSERT INTO Rechte (PrID,KID,FID,Lesen,Schreiben)  VALUES (" + IntToStr(PrID) + "," +
                        IntToStr(KID) + "," + IntToStr(FID) + "," + L + "," + S + ") ");
    t.Commit();
    return true;
}
