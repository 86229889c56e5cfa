/*
 * Builds the dialog that edits one unit of the time grid: a name and two masked time fields. The
 * setters write times as hh:nn and the getters parse the typed text back through StrToTime.
 * FormCloseQuery runs the same parse before an OK close, so a caller reading GetDT1 and GetDT2
 * after mrOk reads times that have already parsed once.
 */
#include "calendar/uFrmEditRaster.h"

#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QLineEdit* timeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Deliberately: the hour's first digit is optional, so "8:00" is a time
    // as well as "08:00".
    edit->setInputMask("90:99;_");
    return edit;
}

// Underscores are the mask's blank character, so they are stripped and the text trimmed before
// parsing; a partly empty field reaches StrToTime as shorter text and fails there if it is no
// time.
TDateTime timeOf(const QLineEdit* edit) { return StrToTime(edit->text().remove(u'_').trimmed()); }

}  // namespace

TFrmEditRaster::TFrmEditRaster()
{
    setObjectName("FrmEditRaster");
    SetCaption("Eintrag bearbeiten");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    edBEzeichnung = new QLineEdit("Einheit X", Client());
    edBEzeichnung->setObjectName("edBEzeichnung");
    form->addRow("Bezeichnung", edBEzeichnung);
    edDT1 = timeEdit(Client(), "edDT1");
    form->addRow("Von", edDT1);
    edDT2 = timeEdit(Client(), "edDT2");
    form->addRow("Bis", edDT2);
    layout->addLayout(form);
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(260, 140);
}

QString TFrmEditRaster::GetBezeichnung() const { return edBEzeichnung->text(); }
TDateTime TFrmEditRaster::GetDT1() const { return timeOf(edDT1); }
TDateTime TFrmEditRaster::GetDT2() const { return timeOf(edDT2); }
void TFrmEditRaster::SetBezeichnung(const QString& name) { edBEzeichnung->setText(name); }
void TFrmEditRaster::SetDT1(TDateTime time) { edDT1->setText(FormatDateTime("hh:nn", time)); }
void TFrmEditRaster::SetDT2(TDateTime time) { edDT2->setText(FormatDateTime("hh:nn", time)); }

// Deliberately: a time that is none keeps the dialog open with a message,
// so the grid never receives text that cannot be stored.
void TFrmEditRaster::FormCloseQuery(bool& canClose)
{
    // Only an OK close is checked; cancelling or closing the window skips validation, so a broken
    // time never blocks leaving the dialog.
    if (ModalResult() != mrOk)
        return;
    for (QLineEdit* edit : {edDT1, edDT2}) {
        try {
            // A field the mask does not accept yet, for example with a required digit still
            // missing, throws here so that it shares the single message path with a failed parse.
            if (!edit->hasAcceptableInput())
                throw EConvertError(edit->displayText());
            // The result is discarded; only whether the parse throws matters, which catches a time
            // the mask accepts but StrToTime rejects.
            timeOf(edit);
        } catch (const EConvertError&) {
            MessageDlg("Ungültige Uhrzeit: \"" + edit->displayText() +
                           "\".\r\nBitte eine Zeit zwischen 00:00 und 23:59 eingeben.",
                       mtError, {mbOK});
            edit->setFocus();
            canClose = false;
            return;
        }
    }
}
