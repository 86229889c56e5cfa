/*
 * Edits the holiday rows of Params, filtered to PTyp 2 and 3, through bound edits, a radio group,
 * a grid and a navigator that all share one data source. The table is opened each time the window
 * is shown and closed when it is hidden. New rows default to a holiday period dated today, a
 * single holiday is forced to end on its start day before each post, and a pending edit is posted
 * or dropped before the window may close.
 */
#include "calendar/uFrmFerien.h"

#include "calendar/uDmQuilmar.h"
#include "core/uDmMain.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TFormOnDemand<TFrmFerien> FrmFerien;

namespace {

// Creates a data-aware edit of type Edit bound to one field of source; the default gives a plain
// bound edit, while TDBDateEdit is passed for the two date fields.
template <class Edit = TDBEdit>
Edit* boundEdit(QWidget* parent, TDataSource* source, const char* name, const char* field)
{
    auto* edit = new Edit(parent, name);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    return edit;
}

}  // namespace

TFrmFerien::TFrmFerien()
{
    FrmFerien = this;
    setObjectName("FrmFerien");
    SetCaption("Quilmar Ferien und Feiertage");
    ADOParams.SetConnection(&dmMain->ADOConn);
    ADOParams.SetName("ADOParams");
    ADOParams.SetTableName("Params");
    // PTyp 2 and 3 are the two values rgTyp stores, so the table shows holiday periods and single
    // holidays and no other parameter rows.
    ADOParams.SetFilter("PTyp=2 OR PTyp=3");
    ADOParams.SetFiltered(true);
    // Sorting by start date descending puts the newest entries at the top of the grid.
    ADOParams.SetIndexFieldNames("DT1 DESC");
    ADOParams.OnNewRecord = [this](TDataSet*) { ADOParamsNewRecord(); };
    ADOParams.BeforePost = [this](TDataSet*) { ADOParamsBeforePost(); };
    dsParams.SetDataSet(&ADOParams);

    auto* layout = new QVBoxLayout(Client());
    auto* top = new QHBoxLayout;
    auto* fields = new QFormLayout;
    edBezeichnung = boundEdit(Client(), &dsParams, "edBezeichnung", "Bezeichnung");
    fields->addRow("Bezeichnung", edBezeichnung);
    edDT1 = boundEdit<TDBDateEdit>(Client(), &dsParams, "edDT1", "DT1");
    fields->addRow("Datum (Beginn)", edDT1);
    edDT2 = boundEdit<TDBDateEdit>(Client(), &dsParams, "edDT2", "DT2");
    fields->addRow("Datum (Ende)", edDT2);
    edAnmerkung = new TDBMemo(Client(), "edAnmerkung");
    edAnmerkung->SetDataSource(&dsParams);
    edAnmerkung->SetDataField("Anmerkung");
    edAnmerkung->setMaximumHeight(60);
    fields->addRow("Anmerkung", edAnmerkung);
    top->addLayout(fields, 1);
    auto* right = new QVBoxLayout;
    rgTyp = new TDBRadioGroup(Client(), "rgTyp", "Feiertag / Ferien");
    rgTyp->SetItems({"Feiertag", "Ferien"});
    // Values pair with items by position: choosing "Feiertag" writes 3 to PTyp and "Ferien" writes
    // 2, both inside the filter.
    rgTyp->SetValues({"3", "2"});
    rgTyp->SetDataSource(&dsParams);
    rgTyp->SetDataField("PTyp");
    right->addWidget(rgTyp);
    btnClose2 = new TButton(Client(), "btnClose2", "Schließen");
    btnClose2->OnClick = [this] { Close(); };
    right->addWidget(btnClose2);
    right->addStretch(1);
    top->addLayout(right);
    layout->addLayout(top);

    DBGrid1 = new TDBGrid(Client(), "DBGrid1");
    DBGrid1->SetDataSource(&dsParams);
    layout->addWidget(DBGrid1, 1);
    auto* bottom = new QHBoxLayout;
    DBNavigator1 = new TDBNavigator(Client(), "DBNavigator1");
    DBNavigator1->SetDataSource(&dsParams);
    bottom->addWidget(DBNavigator1);
    bottom->addStretch(1);
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    btnClose->OnClick = [this] { Close(); };
    // Escape closes the window, as it closes the other dialogs.
    btnClose->SetCancel(true);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    OnShow = [this] { Application->Guard([this] { FormShow(); }); };
    OnHide = [this] { FormHide(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(640, 480);
}

void TFrmFerien::FormShow()
{
    ADOParams.Open();
    // Bookkeeping columns are hidden from the grid; FindField gives null for a column the table
    // lacks, which the if skips, whereas DT1 and DT2 below are looked up with FieldByName.
    for (const char* hidden : {"PID", "Sort", "Flags", "Disabled", "Modified", "PalmID", "PTyp"})
        if (TField* f = ADOParams.FindField(hidden))
            f->SetVisible(false);
    ADOParams.FieldByName("DT1")->SetDisplayLabel("Beginn");
    ADOParams.FieldByName("DT2")->SetDisplayLabel("Ende");
}

void TFrmFerien::FormHide() { ADOParams.Close(); }

void TFrmFerien::FormCloseQuery(bool& canClose)
{
    // Without a pending edit the window closes at once.
    if (!ADOParams.IsEditing())
        return;
    try {
        ADOParams.Post();
    } catch (const std::exception&) {
        // When the post fails, Yes drops the pending change and lets the window close, while No
        // keeps the window open with the edit intact.
        if (MessageDlg("Geänderte Daten konnten nicht gespeichert werden. Trotzdem schließen?", mtError,
                       {mbYes, mbNo}) == mrYes)
            ADOParams.Cancel();
        else
            canClose = false;
    }
}

void TFrmFerien::ADOParamsNewRecord()
{
    // A new row starts as a holiday period that begins and ends today, and focus moves to its name
    // so typing can start at once.
    ADOParams.FieldByName("PTyp")->SetAsInteger(ptFerien);
    ADOParams.FieldByName("DT1")->SetAsDateTime(Date());
    ADOParams.FieldByName("DT2")->SetAsDateTime(Date());
    edBezeichnung->setFocus();
}

void TFrmFerien::ADOParamsBeforePost()
{
    // A single holiday covers one day, so whatever end date was typed is overwritten with the
    // start date.
    if (ADOParams.FieldByName("PTyp")->AsInteger() == ptFeiertag)
        ADOParams.FieldByName("DT2")->SetAsDateTime(ADOParams.FieldByName("DT1")->AsDateTime());
    // Modified is stamped on every post, both for new rows and for changed rows.
    ADOParams.FieldByName("Modified")->SetAsDateTime(Now());
}
