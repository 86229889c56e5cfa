#include "school/uGruppeNeu.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

QString jahrName(int JID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT Bezeichnung FROM Params WHERE PID=" + IntToStr(JID) + " ");
    q.Open();
    return q.IsEmpty() ? QString() : q.Fields()[0]->AsString();
}

int countOf(const QString& sql)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(sql);
    q.Open();
    return q.Fields()[0]->AsInteger();
}

}  // namespace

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
    btnOK->setText(KID_ < 1 ? "Anlegen" : "Speichern");
    updateCaption();
}

void TFrmGruppeNeu::updateCaption()
{
    const QString kind = cbGruppe->isChecked() ? "Gruppe" : "Klasse";
    SetCaption(jahrName(JID_) + ": " + (KID_ < 1 ? "Neue " + kind + " anlegen" : kind + " bearbeiten"));
}

bool TFrmGruppeNeu::save()
{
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
        TADOQuery q(&dmMain->ADOConn);
        if (KID_ < 1) {
            q.SQL.SetText(" INSERT INTO Klassen (JID,Kurz,Lang,Gruppe,Flags)  VALUES(:JID,:Kurz,:Lang,:Gruppe,0) ");
            q.Parameters.ParamByName("JID")->Value = JID_;
            q.Parameters.ParamByName("Gruppe")->Value = cbGruppe->isChecked();
        } else {
            q.SQL.SetText(" UPDATE Klassen SET Kurz=:Kurz, Lang=:Lang  WHERE KID=:KID ");
            q.Parameters.ParamByName("KID")->Value = KID_;
        }
        q.Parameters.ParamByName("Kurz")->Value = edKurz->text();
        q.Parameters.ParamByName("Lang")->Value = edLang->text();
        q.ExecSQL();
        dmMain->RefreshGruppenCombos();
    } catch (const std::exception& e) {
        MessageDlg("Die Klasse/Gruppe konnte nicht angelegt/editiert werden.\r\n" + ExceptionMessage(e), mtError,
                   {mbOK});
        return false;
    }
    return true;
}

bool NeueKlasse(bool gruppe, int JID)
{
    // A class belongs to a school year; one stored without a year could
    // never be chosen again.
    if (JID < 1 && dmMain->GetAktJahrID() < 1) {
        MessageDlg("Klassen und Gruppen gehören zu einem Schuljahr. Bitte legen Sie zuerst ein Schuljahr an "
                   "(Einstellungen, \"Neues Jahr...\").",
                   mtInformation, {mbOK});
        return false;
    }
    TFrmGruppeNeu dialog;
    if (JID > 0)
        dialog.SetJID(JID);
    dialog.cbGruppe->setChecked(gruppe);
    if (dialog.ShowModal() != mrOk)
        return false;
    dmMain->RefreshLists(ptAlle);
    return true;
}

bool EditKlasse(int KID)
{
    TADOQuery q(&dmMain->ADOConn);
    q.SQL.SetText(" SELECT * FROM Klassen WHERE KID=" + IntToStr(KID) + " ");
    q.Open();
    if (q.IsEmpty())
        return false;
    TFrmGruppeNeu dialog;
    dialog.SetJID(q.FieldByName("JID")->AsInteger());
    dialog.cbGruppe->setChecked(q.FieldByName("Gruppe")->AsBoolean());
    dialog.edKurz->setText(q.FieldByName("Kurz")->AsString());
    dialog.edLang->setText(q.FieldByName("Lang")->AsString());
    dialog.SetKID(KID);
    if (dialog.ShowModal() != mrOk)
        return false;
    dmMain->RefreshLists(ptAlle);
    return true;
}

bool DeleteKlasse(int KID)
{
    const QString kid = IntToStr(KID);
    if (countOf(" SELECT COUNT(*) FROM Klassen WHERE KID=" + kid + " ") == 0)
        return false;
    for (const char* table : {" SELECT COUNT(*) FROM Termine WHERE KID=", " SELECT COUNT(*) FROM Gruppen WHERE KID=",
                              " SELECT COUNT(*) FROM Listentext WHERE KGID="}) {
        if (countOf(table + kid + " ") > 0) {
            MessageDlg("Klasse kann nicht gelöscht werden. Detaildatensätze vorhanden.", mtError, {mbOK});
            return false;
        }
    }
    dmMain->ADOConn.Execute(" DELETE FROM Klassen WHERE KID=" + kid + " ");
    dmMain->RefreshLists(ptAlle);
    return true;
}
