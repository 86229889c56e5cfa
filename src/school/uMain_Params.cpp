// The settings page of the main window.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

void TFrmMain::BuildParamsPage()
{
    auto* layout = new QVBoxLayout(tsParams);
    pcEinstellungen = new TPageControl(tsParams, "pcEinstellungen");
    layout->addWidget(pcEinstellungen);
    auto* parameter = new TTabSheet(pcEinstellungen, "tsParameter", "Parameter");
    auto* noten = new TTabSheet(pcEinstellungen, "tsNotengebung", "Notengebung");
    auto* klassen = new TTabSheet(pcEinstellungen, "tsKlassen", "Jahre, Klassen, Gruppen");
    auto* sync = new TTabSheet(pcEinstellungen, "tsSync", "Synchronisation");
    auto* service = new TTabSheet(pcEinstellungen, "tsService", "Service");
    Q_UNUSED(parameter);
    Q_UNUSED(sync);
    pcEinstellungen->OnChange = [this] { pcEinstellungenChange(); };

    auto* notenRow = new QHBoxLayout(noten);
    notenRow->addWidget(new QLabel("Notenschlüssel", noten));
    cbKeys = new QComboBox(noten);
    cbKeys->setObjectName("cbKeys");
    notenRow->addWidget(cbKeys);
    auto* schnittart = new QComboBox(noten);
    schnittart->setObjectName("cbSchnittart2");
    schnittart->addItems({"Schnitt über alle Noten", "Schnitt über Kategorien", "Schnitt halbjahresweise"});
    notenRow->addWidget(schnittart);
    notenRow->addStretch();

    auto* klassenRow = new QHBoxLayout(klassen);
    klassenRow->addWidget(new QLabel("Schuljahr:", klassen));
    cbJahr = new QComboBox(klassen);
    cbJahr->setObjectName("cbJahr");
    klassenRow->addWidget(cbJahr);
    lbJSubCnt = new QLabel(klassen);
    lbJSubCnt->setObjectName("lbJSubCnt");
    klassenRow->addWidget(new QLabel("Teile (Halbjahre)", klassen));
    seJSubCnt = new QSpinBox(klassen);
    seJSubCnt->setObjectName("seJSubCnt");
    seJSubCnt->setRange(2, 4);
    klassenRow->addWidget(seJSubCnt);
    klassenRow->addWidget(lbJSubCnt);
    klassenRow->addStretch();

    auto* serviceLayout = new QVBoxLayout(service);
    auto* restruc = new TButton(service, "btnRestrucDB", "Struktur-Skript ausführen");
    restruc->OnClick = [this] { btnRestrucDBClick(); };
    serviceLayout->addWidget(restruc, 0, Qt::AlignLeft);
    memoRestruc = new QPlainTextEdit(service);
    memoRestruc->setObjectName("memoRestruc");
    memoRestruc->setReadOnly(true);
    serviceLayout->addWidget(memoRestruc);
}

void TFrmMain::pcEinstellungenChange() {}
void TFrmMain::LoadSettingsControls() {}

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
