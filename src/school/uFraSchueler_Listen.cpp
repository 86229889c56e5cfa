// The tab "Listen" of the students page: the check lists of the current
// class or group, the marks of the current list's students in one column at
// a time, the column's date, and new, deleted and printed lists.

#include "school/uFraSchueler.h"

#include "core/uDmMain.h"
#include "core/uFrmDatum.h"
#include "core/uMain.h"
#include "platform/ComCtrls.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"
#include "school/uListGrid.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Runs a routine on a double click of the watched widget.
class DblClickWatcher : public QObject {
public:
    // Parented to the watched widget, the watcher is deleted with it, so the object created in
    // BuildListenTab needs no owner.
    DblClickWatcher(QWidget* watched, std::function<void()> dblClick) : QObject(watched), dblClick_(std::move(dblClick))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only a left-button double click is handled; every other event returns false and reaches
        // the widget as usual.
        if (event->type() != QEvent::MouseButtonDblClick ||
            static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        Application->Guard(dblClick_);
        // Returning true keeps the double click from the widget itself.
        return true;
    }

private:
    std::function<void()> dblClick_;
};

// The button gets no caption here; BindListenTab sets its action, and the caption comes with it.
TButton* actionButton(QWidget* parent, QBoxLayout* row, const char* name)
{
    auto* b = new TButton(parent, name, QString());
    row->addWidget(b);
    return b;
}

}  // namespace

void TFraSchueler::BuildListenTab(QWidget* page, QBoxLayout* selectors)
{
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(selectors);

    auto* head = new QHBoxLayout;
    layout->addLayout(head);
    auto* uebersicht = new QGroupBox(QString::fromUtf8("Übersicht"), page);
    uebersicht->setObjectName("gbUebersicht");
    auto* uebersichtLayout = new QVBoxLayout(uebersicht);
    // The list overview and the information box share the top row 3:2; the students' grid below
    // gets stretch 2.
    dbgListentext = ListGrid(uebersicht, "dbgListentext",
                             {{"KG", "Klasse"}, {"Art", "Art"}, {"Text", "Liste"}, {"Archiv", "Archiv"}});
    uebersichtLayout->addWidget(dbgListentext, 1);
    auto* listButtons = new QHBoxLayout;
    btnNeueListe = actionButton(uebersicht, listButtons, "btnNeueListe");
    btnDelListe = actionButton(uebersicht, listButtons, "btnDelListe");
    listButtons->addStretch();
    uebersichtLayout->addLayout(listButtons);
    head->addWidget(uebersicht, 3);

    auto* information = new QGroupBox("Information", page);
    information->setObjectName("gbInformation");
    auto* informationLayout = new QVBoxLayout(information);
    dbtInfoMarke = new TDBText(information, "dbtInfoMarke");
    dbtInfoMarke->SetDataField("InfoMarke");
    dbtInfoMarke->setWordWrap(true);
    informationLayout->addWidget(dbtInfoMarke);
    informationLayout->addWidget(new QLabel("Details:", information));
    dbmListe = new TDBMemo(information, "dbmListe");
    dbmListe->SetDataField("Anmerkung");
    informationLayout->addWidget(dbmListe, 1);
    head->addWidget(information, 2);

    auto* spalte = new QHBoxLayout;
    spalte->addWidget(new QLabel("Spalte:", page));
    udFlag = new TSpinEdit(page, "udFlag");
    udFlag->SetMinValue(0);
    // The column runs from 0 to kListeSpalteMax; it also indexes dm.ListeDaten in
    // btnListendatumClick.
    udFlag->SetMaxValue(kListeSpalteMax);
    spalte->addWidget(udFlag);
    // btnListendatumClick compares the list's info text with this same text before it takes a date
    // stored for the column.
    lbDate = new QLabel("* * *", page);
    lbDate->setObjectName("lbDate");
    lbDate->setMinimumWidth(80);
    lbDate->setAlignment(Qt::AlignCenter);
    lbDate->setFrameShape(QFrame::StyledPanel);
    spalte->addWidget(lbDate);
    btnListendatum = new TButton(page, "btnListendatum", "Datum...");
    btnListendatum->OnClick = [this] { btnListendatumClick(); };
    spalte->addWidget(btnListendatum);
    spalte->addStretch();
    btnPrevListe = actionButton(page, spalte, "btnPrevListe");
    btnPrintListe = actionButton(page, spalte, "btnPrintListe");
    layout->addLayout(spalte);

    dbgListen = new TDBGrid(page, "dbgListen");
    AddGridColumns(dbgListen,
                   {{"Gesname", "Name"}, {"SummeA", "Summe A"}, {"MarkeA", "A"}, {"SummeB", "Summe B"}, {"Info", "B"}});
    dbgListen->SetReadOnly(true);
    // The marks cannot be edited in place; a double click toggles them through dbgListenDblClick.
    dbgListen->SetOptions((dbgListen->Options() & ~dgEditing) | dgAlwaysShowSelection);
    dbgListen->OnDblClick = [this](QObject*) { Application->Guard([this] { dbgListenDblClick(); }); };
    layout->addWidget(dbgListen, 2);

    // ShowListe sets this value from the data module, which fires OnChange again. The comparison
    // stops that echo from calling SetListeSpalte for the column it already has. The null check
    // covers changes made before the data module exists.
    udFlag->OnChange = [this] {
        if (dmSchule && udFlag->Value() != dmSchule->GetListeSpalte())
            Application->Guard([this] { udFlagClick(); });
    };
    // A double click on the date label opens the same date dialog as the button.
    new DblClickWatcher(lbDate, [this] { btnListendatumClick(); });
}

// Dereferences dmSchule, so it must run after the data module exists and after BuildListenTab has
// created the widgets.
void TFraSchueler::BindListenTab()
{
    TdmSchule& dm = *dmSchule;
    dbgListentext->SetDataSource(&dm.dsListentext);
    dbgListen->SetDataSource(&dm.dsquListen);
    dbtInfoMarke->SetDataSource(&dm.dsListentext);
    dbmListe->SetDataSource(&dm.dsListentext);
    btnNeueListe->SetAction(dm.acNeueListe);
    btnDelListe->SetAction(dm.acDelListe);
    btnPrevListe->SetAction(dm.acPrevListe);
    btnPrintListe->SetAction(dm.acPrintListe);
    // From here on the data module calls ShowListe whenever the list changes, so the spin box and
    // date follow it.
    dm.OnListeChange = [this] { ShowListe(); };
}

// The column and its date as the list has them.
void TFraSchueler::ShowListe()
{
    const int p = dmSchule->GetListeSpalte();
    if (udFlag->Value() != p)
        udFlag->SetValue(p);
    lbDate->setText(dmSchule->GetListeInfoText());
}

void TFraSchueler::udFlagClick() { dmSchule->SetListeSpalte(udFlag->Value()); }

void TFraSchueler::btnListendatumClick()
{
    TdmSchule& dm = *dmSchule;
    // With no open or non-empty list there is no column to date, and the dialog is not shown.
    if (!dm.ADOListentext.Active() || dm.ADOListentext.IsEmpty())
        return;
    const uint16_t shown = dm.ListeDaten[dm.GetListeSpalte()];
    // Today is proposed unless the column holds a stored date and the info text is not "* * *".
    TDateTime date = Date();
    if (!ListWordEmpty(shown) && dm.GetListeInfoText() != "* * *")
        TryEncodeDate(ListWordYear(shown), ListWordMonth(shown), ListWordDay(shown), date);
    // A cancelled dialog leaves the stored date unchanged.
    if (!ChooseDate(date))
        return;
    dm.SetListeDatum(date);
}

// The mark of the column the user double-clicked, found by its field.
void TFraSchueler::dbgListenDblClick()
{
    const TField* field = dbgListen->SelectedField();
    // There is no field when no column is selected.
    if (!field)
        return;
    // Column MarkeA toggles the A mark and column Info, headed B, the B mark. Every other column,
    // such as the name, ignores the double click.
    if (field->FieldName() == "MarkeA")
        dmSchule->ToggleMarke(false);
    else if (field->FieldName() == "Info")
        dmSchule->ToggleMarke(true);
}
