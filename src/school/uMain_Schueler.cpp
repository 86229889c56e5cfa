// The students page of the main window.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "platform/ExtCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// Adds a label, read as UTF-8, and a named combo at least 90 pixels wide to row, in that order;
// both are owned by parent.
QComboBox* labelledCombo(QWidget* parent, QBoxLayout* row, const char* label, const char* name)
{
    row->addWidget(new QLabel(QString::fromUtf8(label), parent));
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(90);
    row->addWidget(c);
    return c;
}
}  // namespace

// Builds a class combo above a page control with eleven tabs, then puts combos on tabs chosen by
// index: 4 Fehlzeiten, 5 Gruppen, 6 Listen, 7 Klassenzuordnung and 8 Übungen. These indices follow
// the order of the tab table, so reordering it moves controls onto other tabs.
void TFrmMain::BuildSchuelerPage()
{
    auto* layout = new QVBoxLayout(tsSchueler);
    auto* top = new QHBoxLayout;
    cbKlasse0 = labelledCombo(tsSchueler, top, "Klasse:", "cbKlasse0");
    top->addStretch();
    layout->addLayout(top);
    pcSchueler = new TPageControl(tsSchueler, "pcSchueler");
    layout->addWidget(pcSchueler, 1);
    const char* tabs[][2] = {{"tsStamm", "Stammdaten"},    {"tsAdressen", "Adressen"},
                             {"tsNotizen", "Notizen"},      {"tsVerbal", "Verbal"},
                             {"tsFehl", "Fehlzeiten"},      {"tsGruppen", "Gruppen"},
                             {"tsListen", "Listen"},        {"tsZuordnung", "Klassenzuordnung"},
                             {"tsUebungen", "Übungen"},     {"tsService", "Service"},
                             {"tsDebug", "Debug"}};
    for (const auto& t : tabs)
        new TTabSheet(pcSchueler, t[0], QString::fromUtf8(t[1]));
    pcSchueler->OnChange = [this] { pcSchuelerChange(); };

    auto* fehl = new QHBoxLayout(pcSchueler->Pages(4));
    cbKlasseFehl = labelledCombo(pcSchueler->Pages(4), fehl, "Klasse:", "cbKlasseFehl");
    cbSchuelerFehl = labelledCombo(pcSchueler->Pages(4), fehl, "Schüler/in", "cbSchuelerFehl");
    fehl->addStretch();
    auto* gruppen = new QHBoxLayout(pcSchueler->Pages(5));
    cbKlasse03 = labelledCombo(pcSchueler->Pages(5), gruppen, "Klasse:", "cbKlasse03");
    cbGruppe03 = labelledCombo(pcSchueler->Pages(5), gruppen, "Gruppe:", "cbGruppe03");
    gruppen->addStretch();
    auto* listen = new QHBoxLayout(pcSchueler->Pages(6));
    cbKlasse6 = labelledCombo(pcSchueler->Pages(6), listen, "Klasse:", "cbKlasse6");
    cbGruppe6 = labelledCombo(pcSchueler->Pages(6), listen, "Klasse/Gruppe:", "cbGruppe6");
    cbGruppen6 = labelledCombo(pcSchueler->Pages(6), listen, "Gruppe:", "cbGruppen6");
    listen->addStretch();
    auto* zuordnung = new QHBoxLayout(pcSchueler->Pages(7));
    cbKlassenA = labelledCombo(pcSchueler->Pages(7), zuordnung, "Von:", "cbKlassenA");
    cbAbgemeldetA = new QCheckBox("Abgemeldet", pcSchueler->Pages(7));
    cbAbgemeldetA->setObjectName("cbAbgemeldetA");
    zuordnung->addWidget(cbAbgemeldetA);
    cbJahreB = labelledCombo(pcSchueler->Pages(7), zuordnung, "Nach:", "cbJahreB");
    // The empty label makes this combo the second part of "Nach:", right after the year combo.
    cbKlassenB = labelledCombo(pcSchueler->Pages(7), zuordnung, "", "cbKlassenB");
    cbAbgemeldetB = new QCheckBox("Abg.", pcSchueler->Pages(7));
    cbAbgemeldetB->setObjectName("cbAbgemeldetB");
    zuordnung->addWidget(cbAbgemeldetB);
    zuordnung->addStretch();
    auto* uebungen = new QHBoxLayout(pcSchueler->Pages(8));
    cbKlGrL = labelledCombo(pcSchueler->Pages(8), uebungen, "Klasse/Gruppe:", "cbKlGrL");
    cbTyp0 = labelledCombo(pcSchueler->Pages(8), uebungen, "Leistungstyp:", "cbTyp0");
    uebungen->addStretch();
    // These detail controls are not built here, so their pointers are set to null.
    dbedFamname = nullptr;
    panImage = nullptr;
    DBImage = nullptr;
    dbgSchueler = nullptr;
    dbnSchueler = nullptr;
}

// Closes ADOSchueler2 on each change of tab and updates the caption; nothing happens while dmMain
// does not exist.
void TFrmMain::pcSchuelerChange()
{
    if (!dmMain)
        return;
    dmMain->ADOSchueler2.Close();
    UpdateCaption();
}

// The sort order is taken from the chosen menu item's Tag.
void TFrmMain::mnSortClick(QAction* item) { dmMain->SetSchuelerSort(Tag(item)); }

// Checks only the items whose Tag equals the current SchuelerSort and unchecks the others.
void TFrmMain::mn_SortClick()
{
    for (QAction* item : mn_Sort->actions())
        item->setChecked(Tag(item) == dmMain->SchuelerSort);
}

void TFrmMain::cbKlassenAChange() {}
void TFrmMain::cbKlassenBChange() {}
void TFrmMain::cbJahreBChange() {}
void TFrmMain::FitPicture() {}
