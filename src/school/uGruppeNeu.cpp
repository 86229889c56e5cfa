/*
 * Shows a modal dialog that creates a class or group of a school year, or edits the names of one
 * that exists; NeueKlasse and EditKlasse open it and DeleteKlasse deletes without it. KID_ below 1
 * means a new row. The dialog checks and saves only when it is closed with OK, through
 * dmSchule->SaveKlasse, which also gets the row as it was first shown. After a successful dialog
 * both functions refresh every list with ptAlle.
 */
#include "school/uGruppeNeu.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

// A new dialog proposes the current school year; SetJID or ShowKlasse can replace it.
TFrmGruppeNeu::TFrmGruppeNeu() : JID_(dmMain->GetAktJahrID())
{
    setObjectName("FrmGruppeNeu");
    SetCaption("Neue Gruppe");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    edKurz = new QLineEdit(Client());
    edKurz->setObjectName("edKurz");
    edLang = new QLineEdit(Client());
    edLang->setObjectName("edLang");
    cbGruppe = new QCheckBox("Gruppe", Client());
    cbGruppe->setObjectName("cbGruppe");
    form->addRow("Kurzbezeichnung (5)", edKurz);
    form->addRow("Lange Bezeichnung (30)", edLang);
    form->addRow(QString(), cbGruppe);
    layout->addLayout(form);
    btnOK = MakeOkButton(Client(), "Anlegen");
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));
    QObject::connect(cbGruppe, &QCheckBox::toggled, this, [this] { updateCaption(); });
    // Only closing with OK saves. A failed save sets canClose to false, so the dialog stays open
    // for a correction.
    OnCloseQuery = [this](bool& canClose) {
        if (ModalResult() == mrOk)
            canClose = save();
    };
    updateCaption();
    resize(340, 150);
}

void TFrmGruppeNeu::SetJID(int JID)
{
    JID_ = JID;
    updateCaption();
}

void TFrmGruppeNeu::SetKID(int KID)
{
    KID_ = KID;
    // An edit keeps the row's kind and year.
    cbGruppe->setEnabled(KID_ < 1);
    // Shows whether the dialog will create a new row or save an existing one.
    btnOK->setText(KID_ < 1 ? "Anlegen" : "Speichern");
    updateCaption();
}

void TFrmGruppeNeu::ShowKlasse(int KID, const TdmSchule::TKlasse& klasse)
{
    // shown_ keeps the row as loaded and is passed to SaveKlasse with the new values. SetKID comes
    // last so the enabled state and the caption match the final KID.
    shown_ = klasse;
    SetJID(klasse.JID);
    cbGruppe->setChecked(klasse.Gruppe);
    edKurz->setText(klasse.Kurz);
    edLang->setText(klasse.Lang);
    SetKID(KID);
}

void TFrmGruppeNeu::updateCaption()
{
    const QString kind = cbGruppe->isChecked() ? "Gruppe" : "Klasse";
    // For example, KID_ 0 with Gruppe checked gives the year's name followed by ": Neue Gruppe
    // anlegen".
    SetCaption(dmSchule->GetJahrNameByID(JID_) + ": " +
               (KID_ < 1 ? "Neue " + kind + " anlegen" : kind + " bearbeiten"));
}

bool TFrmGruppeNeu::save()
{
    // A name of spaces only counts as empty. The length checks below measure the untrimmed text,
    // so spaces count toward KurzMax.
    if (edKurz->text().trimmed().isEmpty()) {
        MessageDlg("Die Klasse/Gruppe muss wenigstens einen kurzen Namen bekommen.", mtError, {mbOK});
        return false;
    }
    if (edKurz->text().length() > KurzMax) {
        MessageDlg("Die Kurzbezeichnung darf höchstens " + IntToStr(KurzMax) + " Zeichen lang sein.", mtError, {mbOK});
        return false;
    }
    if (edLang->text().length() > LangMax) {
        MessageDlg("Die lange Bezeichnung darf höchstens " + IntToStr(LangMax) + " Zeichen lang sein.", mtError,
                   {mbOK});
        return false;
    }
    try {
        dmSchule->SaveKlasse(KID_, shown_, {JID_, cbGruppe->isChecked(), edKurz->text(), edLang->text()});
    } catch (const ERowChanged&) {
        // The names as the other copy stored them are shown before the user
        // is told; the user saves again from there or cancels. A class the
        // other copy deleted closes the dialog.
        const std::optional<TdmSchule::TKlasse> stored = dmSchule->GetKlasse(KID_);
        if (stored)
            ShowKlasse(KID_, *stored);
        MessageDlg(ERowChanged::Text(), mtError, {mbOK});
        // If the row still exists, this returns false and the dialog stays open showing the
        // reloaded names. A deleted row yields true and the dialog closes.
        return !stored;
    } catch (const std::exception& e) {
        MessageDlg("Die Klasse/Gruppe konnte nicht angelegt/editiert werden.\r\n" + ExceptionMessage(e), mtError,
                   {mbOK});
        // Any other error keeps the dialog open with its entries intact.
        return false;
    }
    return true;
}

bool NeueKlasse(bool gruppe, int JID)
{
    // A class belongs to a school year; one stored without a year could
    // never be chosen again.
    if (JID < 1 && dmMain->GetAktJahrID() < 1) {
        MessageDlg(
            "Klassen und Gruppen gehören zu einem Schuljahr. Bitte legen Sie zuerst ein Schuljahr an "
            "(Einstellungen, \"Neues Jahr...\").",
            mtInformation, {mbOK});
        return false;
    }
    TFrmGruppeNeu dialog;
    // A JID below 1 keeps the current year proposed by the constructor; the check above ensures
    // that year exists.
    if (JID > 0)
        dialog.SetJID(JID);
    dialog.cbGruppe->setChecked(gruppe);
    if (dialog.ShowModal() != mrOk)
        return false;
    // Runs only after a successful save, so a cancelled dialog refreshes nothing.
    dmMain->RefreshLists(ptAlle);
    return true;
}

bool EditKlasse(int KID)
{
    const std::optional<TdmSchule::TKlasse> klasse = dmSchule->GetKlasse(KID);
    // A KID with no stored row returns false and shows no dialog.
    if (!klasse)
        return false;
    TFrmGruppeNeu dialog;
    dialog.ShowKlasse(KID, *klasse);
    if (dialog.ShowModal() != mrOk)
        return false;
    dmMain->RefreshLists(ptAlle);
    return true;
}

bool DeleteKlasse(int KID)
{
    switch (dmSchule->DeleteKlasse(KID)) {
    case TdmSchule::kdDetails:
        // Rows that still depend on the class block the delete; the user is told, and nothing
        // changes.
        MessageDlg("Klasse kann nicht gelöscht werden. Detaildatensätze vorhanden.", mtError, {mbOK});
        return false;
    // A class that no longer exists returns false without a message.
    case TdmSchule::kdFehlt: return false;
    case TdmSchule::kdGeloescht: return true;
    }
    // Reached only for a result the switch does not name.
    return false;
}
