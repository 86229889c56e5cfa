// The performance chart's part of the grade book's data module: a student's grades
// of the school year with their subject and type names, the year-part total
// grades, the names of subjects and grade types, and the chart itself.

#include "grades/uDmNoten.h"

#include "core/uSettings.h"
#include "grades/uLeistungsGraph.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QComboBox>
#include <cmath>
#include <optional>
#include <set>

namespace {

const QString kSchuelerNotenSql = QStringLiteral(
    "SELECT n.*,ng.*,\r\n"
    "  p1.Bezeichnung AS Fach, p2.Bezeichnung as LTyp\r\n"
    "FROM Noten n, Notengruppen ng, Params p1, Params p2\r\n"
    "WHERE \r\n"
    " n.NGID=ng.NGID AND n.SID=:SID AND ng.JID=:JID AND ng.FID=:FID\r\n"
    "  AND ng.TypID>0 AND n.Wert>0 AND n.Deleted=0\r\n"
    "  AND p1.PID=ng.FID AND p2.PID=ng.TypID \r\n"
    "ORDER BY ng.TypID, ng.Datum");

const QString kSchuelerAlleNotenSql = QStringLiteral(
    "SELECT n.*,ng.*,\r\n"
    "  p1.Bezeichnung AS Fach, p2.Bezeichnung as LTyp\r\n"
    "FROM Noten n, Notengruppen ng, Params p1, Params p2\r\n"
    "WHERE n.NGID=ng.NGID AND n.SID=:SID AND ng.JID=:JID\r\n"
    "  AND ng.TypID>0 AND n.Wert>0  AND n.Deleted=0\r\n"
    "  AND p1.PID=ng.FID AND p2.PID=ng.TypID\r\n"
    "ORDER BY ng.FID, ng.Datum");

// The school-year and year-part line is set when the student list opens; the
// bits of the grade-list mode that give the year part.
constexpr int kSemnotenJahr = 3;
constexpr int kSemnotenJSubMask = 15;
// Deliberately: a deleted total grade is left out; it printed in the final
// grades as if it were in force.
const QString kSemnotenSql = QStringLiteral(
    "SELECT n.Wert, n.Flags, ng.JID, ng.JSubID, ng.FID,  n.SID \r\n"
    "FROM Noten n, Notengruppen ng\r\n"
    "WHERE n.NGID=ng.NGID  AND n.SID=:SID AND ng.TypID=0 AND n.Deleted=0\r\n"
    " ");

// A grade as its list shows it: the value with its tendency sign.
QString noteMitTendenz(TDataSet& ds)
{
    const int flags = ds.FieldByName("Flags")->AsInteger();
    QString text = FloatToStrX(ds.FieldByName("Wert")->AsFloat());
    if (flags & nfPlus)
        text += u'+';
    else if (flags & nfMinus)
        text += u'-';
    return text;
}

// The text of the item whose object is ID in the first combo of a list.
QString itemTextOf(const std::vector<QComboBox*>& combos, int ID)
{
    if (combos.empty())
        return QString();
    const int index = ComboIndexOfObject(combos.front(), ID);
    return index >= 0 ? combos.front()->itemText(index) : QString();
}

// The texts of the first combo of a list by their objects; the first item
// of an object names it, as ComboIndexOfObject finds it.
QHash<int, QString> itemTexts(const std::vector<QComboBox*>& combos)
{
    QHash<int, QString> texts;
    if (combos.empty())
        return texts;
    const QComboBox* combo = combos.front();
    for (int i = 0; i < combo->count(); ++i) {
        const QVariant data = combo->itemData(i);
        bool ok = false;
        const int id = data.toInt(&ok);
        if (ok && data == QVariant(id) && !texts.contains(id))
            texts.insert(id, combo->itemText(i));
    }
    return texts;
}

}  // namespace

void TdmNoten::createLeistungDataSets()
{
    ADOquSchuelerNoten.SetName("ADOquSchuelerNoten");
    ADOquSchuelerAlleNoten.SetName("ADOquSchuelerAlleNoten");
    ADOquSemnoten.SetName("ADOquSemnoten");
    ADOquSemnoten.SQL.SetText(kSemnotenSql);
    ADOquSemnoten.AddField("EffWert", ftString, fkCalculated, 10);
    ADOquSemnoten.OnCalcFields = [](TDataSet* ds) { ds->FieldByName("EffWert")->SetAsString(noteMitTendenz(*ds)); };
    nurLesbareFaecher(ADOquSemnoten, "FID");
    ADOquFachList.SetName("ADOquFachList");
    ADOquFachList.SQL.SetText("SELECT PID, Bezeichnung FROM Params WHERE PTyp=:PTyp AND Disabled=0 ORDER BY Sort");
    ADOquFachList.Parameters.ParamByName("PTyp")->Value = ptFach;
    nurLesbareFaecher(ADOquFachList, "PID");
    for (TADOQuery* q : {&ADOquSchuelerNoten, &ADOquSchuelerAlleNoten}) {
        setupSchuelerNoten(*q, q == &ADOquSchuelerAlleNoten);
        q->AddField("TypGewicht", ftFloat, fkCalculated);
        q->AddField("strNote", ftString, fkCalculated, 10);
        q->OnCalcFields = [this](TDataSet* ds) {
            ds->FieldByName("TypGewicht")
                ->SetAsFloat(GetTypGewicht(dmMain->GetAktKlGrID(), ds->FieldByName("FID")->AsInteger(),
                                           ds->FieldByName("TypID")->AsInteger()));
            ds->FieldByName("strNote")->SetAsString(noteMitTendenz(*ds));
        };
    }
}

// Deliberately: grades, shown or printed, reach only whom may read their
// subject in the current class or group. Listing all subjects used to show
// every subject's grades to a teacher with rights on one of them, and the
// printed overviews and final grades showed them to a teacher with none.
void TdmNoten::nurLesbareFaecher(TADOQuery& q, const char* fachFeld)
{
    auto lesbar = std::make_shared<std::optional<std::set<int>>>();
    q.BeforeOpen = [before = std::move(q.BeforeOpen), lesbar](TDataSet* ds) {
        if (before)
            before(ds);
        *lesbar = dmMain->readableSubjects();
    };
    q.OnFilterRecord = [lesbar, fachFeld](TDataSet* ds, bool& accept) {
        accept = !*lesbar || (*lesbar)->count(ds->FieldByName(fachFeld)->AsInteger()) > 0;
    };
    q.SetFiltered(true);
}

void TdmNoten::setupSchuelerNoten(TADOQuery& q, bool alleFaecher)
{
    q.SQL.SetText(alleFaecher ? kSchuelerAlleNotenSql : kSchuelerNotenSql);
    q.BeforeOpen = [&q](TDataSet*) { q.Parameters.ParamByName("JID")->Value = dmMain->GetAktJahrID(); };
    nurLesbareFaecher(q, "FID");
}

TADOQuery& TdmNoten::OpenNotenliste(int SID, int FID)
{
    TADOQuery& q = FID < 0 ? ADOquSchuelerAlleNoten : ADOquSchuelerNoten;
    dsNotenliste.SetDataSet(&q);
    q.Close();
    q.Parameters.ParamByName("SID")->Value = SID;
    if (FID >= 0)
        q.Parameters.ParamByName("FID")->Value = FID;
    q.Open();
    return q;
}

void TdmNoten::LoadLeistungsNoten(TDataSet& ds, std::vector<std::shared_ptr<TNote>>& list)
{
    const bool reformiert = dmMain->IsReformiert();
    const TNotenSpalten noten(ds);
    const TNotengruppenSpalten gruppen(ds);
    const TNotengruppeNamen namen = GetNotengruppeNamen();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        auto note = std::make_shared<TNote>();
        note->LoadWithGruppe(ds, noten, gruppen);
        if (!TNote::IsValid(*note, reformiert, Maxnote))
            continue;
        SetNotengruppeNamen(*note, namen);
        list.push_back(std::move(note));
    }
    ds.First();
}

TJahresteile TdmNoten::GetJahresteile()
{
    TJahresteile teile;
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText("SELECT DVon, DBis FROM JSub WHERE JID=:JID ORDER BY JSub");
    q.Parameters.ParamByName("JID")->Value = dmMain->GetAktJahrID();
    q.Open();
    for (; !q.Eof(); q.Next()) {
        teile.Von.push_back(static_cast<int>(std::trunc(q.FieldByName("DVon")->AsFloat())));
        teile.Bis.push_back(static_cast<int>(std::trunc(q.FieldByName("DBis")->AsFloat())));
    }
    return teile;
}

QString TdmNoten::GetFachNameByID(int ID) { return itemTextOf(dmMain->FaecherCombos, ID); }

QString TdmNoten::GetLTypNameByID(int ID) { return itemTextOf(dmMain->LTypenCombos, ID); }

void TdmNoten::SetNotengruppeNamen(TNote& note)
{
    const TNotengruppe& g = note.GetNotengruppe();
    note.SetFachText(GetFachNameByID(g.FID));
    note.SetTypText(GetLTypNameByID(g.TypID));
}

TdmNoten::TNotengruppeNamen TdmNoten::GetNotengruppeNamen()
{
    return {itemTexts(dmMain->FaecherCombos), itemTexts(dmMain->LTypenCombos)};
}

void TdmNoten::SetNotengruppeNamen(TNote& note, const TNotengruppeNamen& namen)
{
    const TNotengruppe& g = note.GetNotengruppe();
    note.SetFachText(namen.Faecher.value(g.FID));
    note.SetTypText(namen.Typen.value(g.TypID));
}

void TdmNoten::DrawLeistungsuebersicht(int SID, int FID, const TRect& rect, TCanvas& canvas)
{
    LeistungsNoten.clear();
    // A query of its own, so the list the performance page shows stays put.
    TADOQuery q(&dmMain->ADOConn);
    setupSchuelerNoten(q, FID < 0);
    q.Parameters.ParamByName("SID")->Value = SID;
    if (FID >= 0)
        q.Parameters.ParamByName("FID")->Value = FID;
    q.Open();
    LoadLeistungsNoten(q, LeistungsNoten);
    q.Close();

    QString title = QStringLiteral("Leistungsübersicht: ");
    if (SID > 0)
        title += dmSchule->GetSchuelerNameByID(SID);
    TLeistungsGraph graph(canvas, rect, GetJahresteile(), Maxnote, dmMain->IsReformiert());
    graph.Draw(title, LeistungsNoten, FID < 0, TMonatsnamen::Lang);
}

// The reports read the students' total grades beside the student list: those
// of the current year and of the year part the grade-list mode names.
void TdmNoten::setSemnotenJahr()
{
    const QString semnoten =
        "AND ng.JID=" + IntToStr(dmMain->GetAktJahrID()) + " AND ng.JSubID=" + IntToStr(NListModus & kSemnotenJSubMask);
    if (ADOquSemnoten.SQL.Strings(kSemnotenJahr) != semnoten)
        ADOquSemnoten.SQL.SetStrings(kSemnotenJahr, semnoten);
}
