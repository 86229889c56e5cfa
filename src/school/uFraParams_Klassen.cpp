// The settings page's tab of school years, classes, groups and year parts,
// and the main window's class, group and year actions.

#include "school/uFraParams.h"

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "core/uUtils.h"
#include "platform/DBGrids.h"
#include "school/uDmSchule.h"
#include "school/uEditHJ.h"
#include "school/uGruppeNeu.h"
#include "school/uListGrid.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The Tag of the groups grid: a new class-or-group made there is a group.
constexpr int kGruppenTag = 20;

// Runs a routine whenever the watched widget is shown.
class ShowWatcher : public QObject {
public:
    // The watcher is parented to the watched widget, so Qt deletes it together with that widget
    // and no other owner is needed.
    ShowWatcher(QWidget* watched, std::function<void()> shown) : QObject(watched), shown_(std::move(shown))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Every Show event runs the routine, not only the first, through Application->Guard;
        // returning false lets the widget still handle the event itself.
        if (event->type() == QEvent::Show)
            Application->Guard(shown_);
        return false;
    }

private:
    std::function<void()> shown_;
};

// Each button is named after its action without the action's first two characters, e.g.
// "acDelJahr" gives "btnDelJahr"; the closing stretch keeps the buttons packed to the left, and
// the caller adds the returned row to its layout.
QHBoxLayout* buttonRow(QWidget* parent, std::initializer_list<TAction*> actions)
{
    auto* row = new QHBoxLayout;
    for (TAction* action : actions) {
        auto* button = new TButton(parent, "btn" + action->objectName().mid(2), action->Caption());
        button->SetAction(action);
        row->addWidget(button);
    }
    row->addStretch();
    return row;
}

}  // namespace

void TFraParams::BuildKlassenTab()
{
    // Each action is owned by the main window, and its OnExecute calls the given member function
    // on this page, e.g. acKGNeu runs acKGNeuExecute.
    auto action = [this](const char* name, const char* caption, const char* category, void (TFraParams::*run)()) {
        auto* a = new TAction(FrmMain, name, QString::fromUtf8(caption), category);
        a->OnExecute = [this, run] { (this->*run)(); };
        return a;
    };
    acKGNeu = action("acKGNeu", "Neue Klasse/Gruppe...", "Gruppe", &TFraParams::acKGNeuExecute);
    acGNeu = action("acGNeu", "Neue Gruppe anlegen...", "Gruppe", &TFraParams::acGNeuExecute);
    acKGEdit = action("acKGEdit", "Klasse/Gruppe bearbeiten...", "Gruppe", &TFraParams::acKGEditExecute);
    acGEdit = action("acGEdit", "Aktuelle Gruppe bearbeiten...", "Gruppe", &TFraParams::acGEditExecute);
    acKGDelete = action("acKGDelete", "Klasse/Gruppe löschen...", "Gruppe", &TFraParams::acKGDeleteExecute);
    acGDelete = action("acGDelete", "Gruppe löschen...", "Gruppe", &TFraParams::acGDeleteExecute);
    acHJplus = action("acHJplus", "Jahresteil hinzufügen", "Jahre", &TFraParams::acHJplusExecute);
    acHJMinus = action("acHJMinus", "Jahresteil wegnehmen", "Jahre", &TFraParams::acHJMinusExecute);
    acHJEdit = action("acHJEdit", "Jahreseinteilung bearbeiten...", "Jahre", &TFraParams::acHJEditExecute);
    acDelJahr = action("acDelJahr", "Schuljahr löschen", "Param", &TFraParams::acDelJahrExecute);
    // The menu holds acKGNeu alone; popKGPopup copies the Tag of the grid it opens over into that
    // action, so the one entry makes a group over dbgGruppen and a class over dbgKlassen.
    popKG = new TPopupMenu(FrmMain, "popKG");
    popKG->addAction(acKGNeu);
    popKG->OnPopup = [this] { popKGPopup(); };

    auto* layout = new QVBoxLayout(tsKlassen);
    auto* yearRow = new QHBoxLayout;
    yearRow->addWidget(new QLabel("Schuljahr:", tsKlassen));
    cbJahr = new QComboBox(tsKlassen);
    cbJahr->setObjectName("cbJahr");
    yearRow->addWidget(cbJahr);
    btnNeuesJahr = new TButton(tsKlassen, "btnNeuesJahr", "Neues Jahr...");
    btnNeuesJahr->OnClick = [this] { btnNeuesJahrClick(); };
    yearRow->addWidget(btnNeuesJahr);
    yearRow->addLayout(buttonRow(tsKlassen, {acDelJahr}));
    layout->addLayout(yearRow);

    auto* lists = new QGridLayout;
    lists->addWidget(new QLabel("Klassen", tsKlassen), 0, 0);
    dbgKlassen = ListGrid(tsKlassen, "dbgKlassen", {{"Kurz", "Kurz"}, {"Lang", "Bezeichnung"}});
    lists->addWidget(dbgKlassen, 1, 0);
    auto* klassenButtons = buttonRow(tsKlassen, {acKGEdit, acKGDelete});
    // The classes' own "new" button: the shared action makes a class when its
    // Tag is not the groups' one.
    auto* neueKlasse = new TButton(tsKlassen, "btnKNeu", "Neue Klasse anlegen...");
    // The Tag is reset before Execute because a Tag of kGruppenTag left by the menu over the
    // groups grid would otherwise make this button create a group.
    neueKlasse->OnClick = [this] {
        acKGNeu->SetTag(0);
        acKGNeu->Execute();
    };
    klassenButtons->insertWidget(0, neueKlasse);
    lists->addLayout(klassenButtons, 2, 0);
    lists->addWidget(new QLabel("Gruppen", tsKlassen), 0, 1);
    dbgGruppen = ListGrid(tsKlassen, "dbgGruppen", {{"Kurz", "Kurz"}, {"Lang", "Bezeichnung"}});
    // popKGPopup reads this Tag when the menu opens over this grid, and acKGNeuExecute compares it
    // with kGruppenTag.
    SetTag(dbgGruppen, kGruppenTag);
    lists->addWidget(dbgGruppen, 1, 1);
    lists->addLayout(buttonRow(tsKlassen, {acGNeu, acGEdit, acGDelete}), 2, 1);
    popKG->AttachTo(dbgKlassen);
    popKG->AttachTo(dbgGruppen);

    auto* partsRow = new QHBoxLayout;
    partsRow->addWidget(new QLabel("Teile (Halbjahre)", tsKlassen));
    auto* parts = new TSpinEdit(tsKlassen, "seJSubCnt");
    // The bounds 2 and 4 are the same limits that acHJplusExecute and acHJMinusExecute keep.
    parts->SetMinValue(2);
    parts->SetMaxValue(4);
    seJSubCnt = parts;
    partsRow->addWidget(seJSubCnt);
    lbJSubCnt = new QLabel(tsKlassen);
    lbJSubCnt->setObjectName("lbJSubCnt");
    partsRow->addWidget(lbJSubCnt);
    partsRow->addStretch();
    lists->addLayout(partsRow, 3, 0, 1, 2);
    dbgJSub = ListGrid(tsKlassen, "dbgJSub",
                       {{"JSub", "Nr."}, {"DVon", "Datum - Von"}, {"DBis", "Datum - Bis"}, {"Gewicht", "Gewicht"}});
    lists->addWidget(dbgJSub, 4, 0, 1, 2);
    lists->addLayout(buttonRow(tsKlassen, {acHJplus, acHJMinus, acHJEdit}), 5, 0, 1, 2);
    layout->addLayout(lists, 1);

    // The data module is created after the main window: the grids find their
    // data sources when the tab first shows.
    new ShowWatcher(tsKlassen, [this] {
        // A show before the data module exists binds nothing; the binding is tried again on each
        // later show, and it is repeated on every show once dmMain is set.
        if (!dmMain)
            return;
        dbgKlassen->SetDataSource(&dmMain->dsKlassen);
        dbgGruppen->SetDataSource(&dmMain->dsGruppen);
        dbgJSub->SetDataSource(&dmMain->dsJSub);
    });
}

// ---------------------------------------------------------------- classes and groups

void TFraParams::popKGPopup() { acKGNeu->SetTag(Tag(popKG->PopupComponent)); }

// A Tag equal to kGruppenTag makes a group, and any other Tag makes a class; both are made in the
// current year.
void TFraParams::acKGNeuExecute() { NeueKlasse(acKGNeu->Tag() == kGruppenTag, dmMain->GetAktJahrID()); }
void TFraParams::acGNeuExecute() { NeueKlasse(true, dmMain->GetAktJahrID()); }
void TFraParams::acKGEditExecute() { EditKlasse(dmMain->GetAktKlGrID()); }
void TFraParams::acGEditExecute() { EditKlasse(dmMain->GetAktGruppeID()); }
void TFraParams::acKGDeleteExecute() { DeleteKlasse(dmMain->GetAktKlGrID()); }
void TFraParams::acGDeleteExecute() { DeleteKlasse(dmMain->GetAktGruppeID()); }

// ---------------------------------------------------------------- school years and their parts

void TFraParams::btnNeuesJahrClick()
{
    // A PID of zero or below ends the click without creating a year.
    const int PID = EditParam(ptJahr, -1);
    if (PID <= 0)
        return;
    dmSchule->NeuesJahr(PID);
    // The first year of a new database is the one the user works in next.
    if (dmMain->GetAktJahrID() < 1)
        dmMain->SetAktJahr(PID);
}

void TFraParams::acDelJahrExecute()
{
    // With no current year (ID below 1), the short-circuit ends before the confirmation is asked.
    const int year = dmMain->GetAktJahrID();
    if (year < 1 || MessageDlg("Alle Daten des aktuellen Schuljahres (Klassen, Noten) werden gelöscht. Weitermachen?",
                               mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // Only exceptions derived from std::exception are caught and shown with their text; any other
    // kind passes on to the caller.
    try {
        dmSchule->DeleteJahr(year);
    } catch (const std::exception& e) {
        MessageDlg("Das Schuljahr konnte nicht gelöscht werden; es ist unverändert.\r\n" + ExceptionMessage(e), mtError,
                   {mbOK});
    }
}

void TFraParams::acHJplusExecute()
{
    // At the maximum of 4 the value stays as it is, but UpdateJSub still runs and writes the same
    // count again.
    if (seJSubCnt->value() < 4)
        seJSubCnt->setValue(seJSubCnt->value() + 1);
    UpdateJSub();
}

void TFraParams::acHJMinusExecute()
{
    // At the minimum of 2 the value stays as it is, and UpdateJSub still writes the unchanged
    // count.
    if (seJSubCnt->value() > 2)
        seJSubCnt->setValue(seJSubCnt->value() - 1);
    UpdateJSub();
}

// Deliberately: the parts are not rewritten before the editor opens; opening
// and cancelling it must leave every part, its dates and weight as stored.
void TFraParams::acHJEditExecute()
{
    TFrmEditHJ dialog;
    dialog.ShowModal();
}

void TFraParams::ShowJSubCount()
{
    // Without a data module the count is taken as 0; the label shows the count read, and the box
    // shows whatever value it accepts.
    const int count = dmMain ? dmMain->GetHJCount() : 0;
    seJSubCnt->setValue(count);
    lbJSubCnt->setText(IntToStr(count));
}

void TFraParams::UpdateJSub()
{
    // The box's value is what gets stored. With no current year, nothing is written and the label
    // keeps its old text.
    const int n = seJSubCnt->value();
    const int jid = dmMain->GetAktJahrID();
    if (jid < 1)
        return;
    dmSchule->UpdateJSub(jid, n);
    lbJSubCnt->setText(IntToStr(n));
}
