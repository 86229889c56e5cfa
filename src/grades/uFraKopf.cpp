// The selector rows above the grade book's pages of the main window: grade
// list, correction aid and performance overview. The main block registers
// their selectors with the data module.

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "grades/USkala.h"
#include "grades/uDmNoten.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFraLeistung.h"
#include "grades/uFraNoten.h"
#include "grades/uObjects.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// The label is added only when it is given and not empty. The box gets its object name and a
// minimum width, 110 unless the caller passes another value, and it is returned so the caller can
// keep it and fill it.
QComboBox* combo(QWidget* parent, QHBoxLayout* row, const char* label, const char* name, int width = 110)
{
    if (label && *label)
        row->addWidget(new QLabel(QString::fromUtf8(label), parent));
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(width);
    row->addWidget(c);
    return c;
}

}  // namespace

// Builds a panel with two rows: the first selects class or group, subject and default date, the
// second holds the deleted-grades box, the kind of average and the upper-school box. The grid
// follows under the same layout.
void TFraNoten::buildTop()
{
    auto* layout = new QVBoxLayout(tsNoten);
    auto* top = new TPanel(tsNoten, "panNotenTop");
    top->SetBevelOuter(bvNone);
    auto* rows = new QVBoxLayout(top);
    auto* row = new QHBoxLayout;
    auto* row2 = new QHBoxLayout;
    rows->addLayout(row);
    rows->addLayout(row2);
    cbKGN = combo(top, row, "Klasse/Gruppe:", "cbKGN");
    cbFN = combo(top, row, "Fach:", "cbFN", 140);
    row->addWidget(new QLabel("Vorgabedatum:", top));
    dtVorgabe = new TDateTimePicker(top, "dtVorgabe");
    dtVorgabe->setToolTip("Vorgabedatum");
    row->addWidget(dtVorgabe);
    row->addStretch();
    // No member keeps this box; it is reachable only as a child of the panel under the object name
    // cbShowDeleted.
    auto* deleted = new QCheckBox("Gelöschte Noten", top);
    deleted->setObjectName("cbShowDeleted");
    deleted->setToolTip("Gelöschte Noten anzeigen");
    row2->addWidget(deleted);
    cbSchnittArt = combo(top, row2, "Schnittart", "cbSchnittArt", 160);
    cbSchnittArt->addItems({"Schnitt über alle Noten", "Schnitt über Kategorien", "Schnitt halbjahresweise"});
    cbSchnittArt->setToolTip("Berechnungsart für Notenschnitte");
    cbReformiert = new QCheckBox("Reformierte Oberstufe", top);
    cbReformiert->setObjectName("cbReformiert");
    cbReformiert->setToolTip("Reformierte Oberstufe");
    row2->addWidget(cbReformiert);
    row2->addStretch();
    layout->addWidget(top);
    // BuildNotenGrid receives this layout, so the grid goes below the panel.
    BuildNotenGrid(tsNoten, layout);
}

// The first row selects class or group, subject and test, and the second holds date, remark and
// key.
void TFraKorrektur::buildTop()
{
    auto* layout = new QVBoxLayout(tsKorrektur);
    auto* top = new TPanel(tsKorrektur, "panKorrTop");
    top->SetBevelOuter(bvNone);
    auto* rows = new QVBoxLayout(top);
    auto* first = new QHBoxLayout;
    auto* row = new QHBoxLayout;
    rows->addLayout(first);
    rows->addLayout(row);
    cbKlGrKorr = combo(top, first, "Klasse/Gruppe:", "cbKlGrKorr");
    cbFachKorr = combo(top, first, "Fach:", "cbFachKorr", 140);
    cbArbeit = combo(top, first, "Arbeit:", "cbArbeit", 180);
    first->addStretch();
    dtKorr = new TDateTimePicker(top, "dtKorr");
    row->addWidget(dtKorr);
    // Like the deleted-grades box, this edit is held by no member and has only its object name.
    auto* remark = new QLineEdit(top);
    remark->setObjectName("edAnmerkung");
    row->addWidget(remark);
    cbSchluessel = combo(top, row, "Schlüssel:", "cbSchluessel", 140);
    row->addStretch();
    layout->addWidget(top);
    // A stretch factor of 1 gives the matrix all the height the panel does not need.
    sgMatrix = new TMatrix(tsKorrektur, "sgMatrix");
    layout->addWidget(sgMatrix, 1);
    // This is called last, once sgMatrix and every selector already exist.
    BuildKorrektur();
}

void TFraLeistung::buildTop()
{
    auto* layout = new QVBoxLayout(tsLeistung);
    auto* top = new TPanel(tsLeistung, "Panel3");
    top->SetBevelOuter(bvNone);
    auto* row = new QHBoxLayout(top);
    cbGruppeL = combo(top, row, "Klasse/Gruppe:", "cbGruppeL");
    cbFachL = combo(top, row, "Fach:", "cbFachL", 140);
    cbSchueler = combo(top, row, "Schüler/in:", "cbSchueler", 200);
    cbAlleNoten = new QCheckBox("Alle Fächer", top);
    cbAlleNoten->setObjectName("cbAlleNoten");
    row->addWidget(cbAlleNoten);
    row->addStretch();
    layout->addWidget(top);
    // BuildLeistungPage is given the layout so that its content goes below the single selector
    // row.
    BuildLeistungPage(layout);
}
