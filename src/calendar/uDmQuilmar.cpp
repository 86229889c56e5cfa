#include "calendar/uDmQuilmar.h"

#include "core/uDmMain.h"

TdmQuilmar* dmQuilmar = nullptr;

TdmQuilmar::TdmQuilmar()
{
    dmQuilmar = this;
    setObjectName("dmQuilmar");
    ADQ.SetConnection(&dmMain->ADOConn);
}

std::vector<TRasterEintrag> TdmQuilmar::LoadRaster()
{
    ADQ.Close();
    ADQ.SQL.SetText(" SELECT Bezeichnung, DT1, DT2 FROM Params WHERE PTyp=:PTyp ORDER BY DT1 ");
    ADQ.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
    ADQ.Open();
    std::vector<TRasterEintrag> rows;
    for (; !ADQ.Eof(); ADQ.Next())
        rows.push_back({ADQ.Fields()[0]->AsString(), Frac(ADQ.Fields()[1]->AsFloat()),
                        Frac(ADQ.Fields()[2]->AsFloat())});
    ADQ.Close();
    return rows;
}

void TdmQuilmar::SaveRaster(const std::vector<TRasterEintrag>& rows)
{
    TADOTransaction t(dmMain->ADOConn);
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" DELETE FROM Params WHERE PTyp=:PTyp ");
    q.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
    q.ExecSQL();
    q.SQL.SetText(" INSERT INTO Params (PTyp,Bezeichnung,DT1,DT2) VALUES (:PTyp,:Bezeichnung,:DT1,:DT2) ");
    for (const TRasterEintrag& row : rows) {
        q.Parameters.ParamByName("PTyp")->Value = int(ptRaster);
        q.Parameters.ParamByName("Bezeichnung")->Value = row.Bezeichnung;
        q.Parameters.ParamByName("DT1")->Value = row.Von;
        q.Parameters.ParamByName("DT2")->Value = row.Bis;
        q.ExecSQL();
    }
    t.Commit();
}

int TdmQuilmar::FeiertagMark(TDateTime day)
{
    ADQ.Close();
    ADQ.SQL.SetText(" SELECT DT1,DT2,PTyp FROM Params WHERE (PTyp=2 OR PTyp=3)  AND DT1<=:D1 AND DT2>=:D2  ");
    ADQ.Parameters.ParamByName("D1")->Value = double(Trunc(day));
    ADQ.Parameters.ParamByName("D2")->Value = double(Trunc(day));
    ADQ.Open();
    int mark = 0;
    if (!ADQ.IsEmpty())
        mark = ADQ.FieldByName("PTyp")->AsInteger() == ptFerien ? 2 : 1;
    ADQ.Close();
    return mark;
}
