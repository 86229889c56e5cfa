// The settings page's tab of school years, classes, groups and year parts.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

// Builds the year row: a year combo, a spin box for 2 to 4 year parts, and a label placed after it
// that UpdateJSub fills with the part count applied.
void TFrmMain::BuildKlassenTab()
{
    auto* klassenRow = new QHBoxLayout(tsKlassen);
    klassenRow->addWidget(new QLabel("Schuljahr:", tsKlassen));
    cbJahr = new QComboBox(tsKlassen);
    cbJahr->setObjectName("cbJahr");
    klassenRow->addWidget(cbJahr);
    lbJSubCnt = new QLabel(tsKlassen);
    lbJSubCnt->setObjectName("lbJSubCnt");
    klassenRow->addWidget(new QLabel("Teile (Halbjahre)", tsKlassen));
    seJSubCnt = new QSpinBox(tsKlassen);
    seJSubCnt->setObjectName("seJSubCnt");
    seJSubCnt->setRange(2, 4);
    klassenRow->addWidget(seJSubCnt);
    klassenRow->addWidget(lbJSubCnt);
    klassenRow->addStretch();
}

// Makes the JSub rows of the current year match the n parts of the spin box: rows above n are
// deleted and missing parts 1 to n inserted. A new part starts and ends on the DBis of the last
// existing part before it, or today before any. For example, with part 1 ending on date d and n=3,
// parts 2 and 3 are inserted with DVon=DBis=d. ADOJSub is then reopened.
void TFrmMain::UpdateJSub()
{
    const int n = seJSubCnt->value();
    const QString year = IntToStr(dmMain->GetAktJahrID());
    TADOQuery& q = dmMain->ADOQuery;
    q.Close();
    q.SQL.SetText(" DELETE FROM JSub WHERE JID=" + year + " AND JSub>" + IntToStr(n) + " ");
    q.ExecSQL();
    TDateTime von = Date(), bis = Date();
    for (int i = 1; i <= n; ++i) {
        q.Close();
        q.SQL.SetText(" SELECT * FROM JSub WHERE JID=" + year + " AND JSub=" + IntToStr(i) + " ");
        q.Open();
        if (!q.IsEmpty()) {
            von = bis = Trunc(q.FieldByName("DBis")->AsDateTime());
        } else {
            q.Close();
            q.SQL.SetText(" INSERT INTO JSub (JID,JSub,DVon,DBIs) VALUES (" + year + "," + IntToStr(i) + "," +
                          DateToSQL(von) + "," + DateToSQL(bis) + ") ");
            q.ExecSQL();
        }
    }
    q.Close();
    dmMain->ADOJSub.Close();
    dmMain->ADOJSub.Open();
    lbJSubCnt->setText(IntToStr(n));
}
