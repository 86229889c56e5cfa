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

// Creates the settings tabs first; each Build*Tab call then lays out its controls on one of them.
void TFrmMain::BuildParamsPage()
{
    auto* layout = new QVBoxLayout(tsParams);
    pcEinstellungen = new TPageControl(tsParams, "pcEinstellungen");
    layout->addWidget(pcEinstellungen);
    tsParameter = new TTabSheet(pcEinstellungen, "tsParameter", "Parameter");
    tsNotengebung = new TTabSheet(pcEinstellungen, "tsNotengebung", "Notengebung");
    tsKlassen = new TTabSheet(pcEinstellungen, "tsKlassen", "Jahre, Klassen, Gruppen");
    tsSync = new TTabSheet(pcEinstellungen, "tsSync", "Synchronisation");
    auto* service = new TTabSheet(pcEinstellungen, "tsService", "Service");
    // A change of tab calls pcEinstellungenChange, whose body is empty.
    pcEinstellungen->OnChange = [this] { pcEinstellungenChange(); };
    BuildParameterTab();
    BuildNotengebungTab();
    BuildKlassenTab();
    BuildSyncTab();

    // The Service tab holds the structure script button, which calls btnRestrucDBClick, above a
    // read-only text area.
    auto* serviceLayout = new QVBoxLayout(service);
    auto* restruc = new TButton(service, "btnRestrucDB", "Struktur-Skript ausführen");
    restruc->OnClick = [this] { btnRestrucDBClick(); };
    serviceLayout->addWidget(restruc, 0, Qt::AlignLeft);
    memoRestruc = new QPlainTextEdit(service);
    memoRestruc->setObjectName("memoRestruc");
    memoRestruc->setReadOnly(true);
    serviceLayout->addWidget(memoRestruc);
}

void TFrmMain::BuildParameterTab() {}

// A grading-key combo and an averaging-method combo, whose items are the three methods, in one
// row.
void TFrmMain::BuildNotengebungTab()
{
    auto* notenRow = new QHBoxLayout(tsNotengebung);
    notenRow->addWidget(new QLabel("Notenschlüssel", tsNotengebung));
    cbKeys = new QComboBox(tsNotengebung);
    cbKeys->setObjectName("cbKeys");
    notenRow->addWidget(cbKeys);
    auto* schnittart = new QComboBox(tsNotengebung);
    schnittart->setObjectName("cbSchnittart2");
    schnittart->addItems({"Schnitt über alle Noten", "Schnitt über Kategorien", "Schnitt halbjahresweise"});
    notenRow->addWidget(schnittart);
    notenRow->addStretch();
}

void TFrmMain::BuildSyncTab() {}

void TFrmMain::pcEinstellungenChange() {}
void TFrmMain::LoadSettingsControls() {}
