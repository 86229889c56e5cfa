/*
 * Manages the program's users and their read and write rights per class and subject. A read-only
 * grid and navigator browse the Personen table. One tab edits the current user's names, password
 * and admin flag, and the password must match a separate repeat field before any post. A second
 * tab shows that user's Rechte rows as the detail of the user, and sets the class-teacher class.
 * Rights change through two combos and two check boxes: a click passes the new and the previously
 * shown bits to dmMain->SetRechte and posts WM_RECHTESYNC, whose handler reopens the rights and
 * shows what is stored. The Syncing flag keeps these programmatic updates out of the click and
 * data-change handlers.
 */
#include "school/UUser.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/ComCtrls.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/StdCtrls.h"
#include "platform/db/DataSetKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFormOnDemand<TfrmUser> frmUser;

namespace {

// The user who can never be deleted nor lose the administrator's rights.
const QString kAdmin = QStringLiteral("Admin");

// A width of zero or less leaves the column at the grid's default width.
void addColumn(TDBGrid* grid, const QString& field, const QString& title, int width = -1)
{
    TColumn* column = grid->Columns().Add();
    column->SetFieldName(field);
    column->SetTitle(title);
    if (width > 0)
        column->SetWidth(width);
}

int comboKey(const QComboBox* combo) { return ComboObject(combo, combo->currentIndex()); }

void selectKey(QComboBox* combo, int key)
{
    // A key of zero or less leaves the selection as it is, so a rights row without a class or
    // subject does not clear the choice.
    if (key > 0)
        combo->setCurrentIndex(ComboIndexOfObject(combo, key));
}

// Sets a flag for the lifetime of a scope and gives back its old value.
class FlagScope {
public:
    // Each scope restores the value it found, so with nested scopes the flag stays set until the
    // outermost one ends.
    explicit FlagScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

}  // namespace

TfrmUser::TfrmUser()
{
    frmUser = this;
    setObjectName("frmUser");
    SetCaption("Benutzerverwaltung");
    // The tables and data sources are set up before the controls that bind to them are built.
    wireTables();

    auto* layout = new QVBoxLayout(Client());
    auto* body = new QHBoxLayout;
    dgUser = new TDBGrid(Client(), "dgUser");
    dgUser->SetDataSource(&dsUser);
    dgUser->SetReadOnly(true);
    addColumn(dgUser, "Username", "Benutzername", 100);
    addColumn(dgUser, "Gesname", "Name", 130);
    addColumn(dgUser, "Klasse", "Klasse", 45);
    body->addWidget(dgUser, 2);
    PCUser = new TPageControl(Client(), "PCUser");
    tsUser = new TTabSheet(PCUser, "tsUser", "Benutzer");
    tsRights = new TTabSheet(PCUser, "tsRights", "Rechte");
    // Opening the rights tab rereads the open rights table so that rights changed elsewhere show.
    // Application->Guard reports any error instead of letting it leave the handler.
    PCUser->OnChange = [this] {
        if (PCUser->ActivePage() == tsRights && ADOURechte.Active())
            Application->Guard([this] { ADOURechte.Refresh(); });
    };
    body->addWidget(PCUser, 3);
    layout->addLayout(body);
    buildUserTab();
    buildRightsTab();

    auto* bottom = new QHBoxLayout;
    dbnUser = new TDBNavigator(Client(), "dbnUser");
    dbnUser->SetDataSource(&dsUser);
    bottom->addWidget(dbnUser);
    bottom->addStretch();
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    // The button and Escape both close with mrOk, and FormCloseQuery first posts any pending user
    // edit.
    btnClose->ModalResult = mrOk;
    btnClose->SetCancel(true);
    bottom->addWidget(btnClose);
    layout->addLayout(bottom);

    OnShow = TApplication::Guarded([this] { FormShow(); });
    OnHide = TApplication::Guarded([this] { FormHide(); });
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    // WParam carries the class key and LParam the subject key. Because the message is posted, the
    // resync runs after the click handler has returned.
    OnMessage(WM_RECHTESYNC, [this](TMessage& m) { WMRechteSync(m); });
    // The combos are filled here and again on every show.
    dmMain->AssignKlGrItems(cbUKlGr);
    dmMain->AssignFaecherItems(cbUFach);
    resize(760, 460);
}

TfrmUser::~TfrmUser()
{
    if (frmUser == this)
        frmUser = nullptr;
}

void TfrmUser::wireTables()
{
    for (TADOTable* t : {&ADOUser, &ADOURechte, &ADOUKlassen, &ADOUKV, &ADOUFaecher})
        t->SetConnection(&dmMain->ADOConn);
    ADOUKlassen.SetName("ADOUKlassen");
    ADOUKlassen.SetTableName("Klassen");
    // This second view of Klassen, sorted by Sort and then Kurz, lists the classes for the
    // class-teacher combo. FormShow narrows it to rows with Gruppe=0 of the current year.
    ADOUKV.SetName("ADOUKV");
    ADOUKV.SetTableName("Klassen");
    ADOUKV.SetIndexFieldNames("Sort;Kurz");
    dsUKV.SetDataSet(&ADOUKV);
    ADOUFaecher.SetName("ADOUFaecher");
    ADOUFaecher.SetTableName("Params");
    // Only Params rows of the subject type serve as the subject lookup.
    ADOUFaecher.SetFilter(" PTyp=" + IntToStr(ptFach) + " ");
    ADOUFaecher.SetFiltered(true);

    ADOUser.SetName("ADOUser");
    ADOUser.SetTableName("Personen");
    ADOUser.SetIndexFieldNames("PrID");
    // The calculated full name is the family name, a space, then the first name, in up to 81
    // characters.
    ADOUser.AddField("Gesname", ftString, fkCalculated, 81);
    ADOUser.OnCalcFields = [](TDataSet* ds) {
        ds->FieldByName("Gesname")->SetAsString(ds->FieldByName("Famname")->AsString() + " " +
                                                ds->FieldByName("Vorname")->AsString());
    };
    addLookup(ADOUser, "Klasse", ADOUKlassen, "KID", "KID", "Kurz", 5);
    // A new user starts without admin rights and with class key 0. The repeat field is cleared so
    // that it must match the password typed for the new user.
    ADOUser.OnNewRecord = [this](TDataSet* ds) {
        ds->FieldByName("IsAdmin")->SetAsBoolean(false);
        ds->FieldByName("KID")->SetAsInteger(0);
        edPwd2->clear();
    };
    // The name as it was before editing lets BeforePost recognise a rename of Admin.
    ADOUser.BeforeEdit = [this](TDataSet* ds) { storedUsername_ = ds->FieldByName("Username")->AsString(); };
    ADOUser.BeforePost = [this](TDataSet*) { ADOUserBeforePost(); };
    // Abort cancels the deletion of the Admin user. Every other user can be deleted.
    ADOUser.BeforeDelete = [](TDataSet* ds) {
        if (ds->FieldByName("Username")->AsString() == kAdmin)
            Abort();
    };
    dsUser.SetDataSet(&ADOUser);
    // A null field signals a move to another record or a state change rather than a single field
    // edit. Only then are the repeat field and the admin lock refreshed.
    dsUser.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsUserDataChange();
    };

    ADOURechte.SetName("ADOURechte");
    ADOURechte.SetTableName("Rechte");
    ADOURechte.SetIndexFieldNames("PrID;KID;FID");
    // The rights follow the current user through PrID, so the grid always lists just that user's
    // rows.
    ADOURechte.SetMasterSource(&dsUser);
    ADOURechte.SetMasterFields("PrID");
    for (const char* name : {"Lesen", "Schreiben"})
        ADOURechte.AddField(name, ftBoolean, fkData)->SetDisplayValues("JA;NEIN");
    addLookup(ADOURechte, "Klasse", ADOUKlassen, "KID", "KID", "Kurz", 5);
    addLookup(ADOURechte, "Fach", ADOUFaecher, "FID");
    dsURechte.SetDataSet(&ADOURechte);
    dsURechte.OnDataChange = [this](TDataSource*, TField* f) {
        if (!f)
            dsURechteDataChange();
    };
}

void TfrmUser::buildUserTab()
{
    auto* form = new QFormLayout(tsUser);
    dbedUsername = new TDBEdit(tsUser, "dbedUsername");
    dbedPasswort = new TDBEdit(tsUser, "dbedPasswort");
    dbedPasswort->setEchoMode(QLineEdit::Password);
    edPwd2 = new QLineEdit(tsUser);
    edPwd2->setObjectName("edPwd2");
    edPwd2->setEchoMode(QLineEdit::Password);
    dbedVorname = new TDBEdit(tsUser, "dbedVorname");
    dbedFamname = new TDBEdit(tsUser, "dbedFamname");
    dbcbIsAdmin = new TDBCheckBox(tsUser, "dbcbIsAdmin", "Administratorrechte");
    for (auto [edit, field] : {std::pair{dbedUsername, "Username"},
                               {dbedPasswort, "Passwort"},
                               {dbedVorname, "Vorname"},
                               {dbedFamname, "Famname"}}) {
        edit->SetDataSource(&dsUser);
        edit->SetDataField(field);
    }
    dbcbIsAdmin->SetDataSource(&dsUser);
    dbcbIsAdmin->SetDataField("IsAdmin");
    form->addRow("Benutzername", dbedUsername);
    form->addRow("Kennwort:", dbedPasswort);
    // The repeat field is unbound. dsUserDataChange fills it with the stored password while
    // browsing, and BeforePost compares the two.
    form->addRow("&Wiederholung", edPwd2);
    form->addRow("Vorname", dbedVorname);
    form->addRow("Familienname", dbedFamname);
    form->addRow(QString(), dbcbIsAdmin);
}

void TfrmUser::buildRightsTab()
{
    auto* layout = new QVBoxLayout(tsRights);
    auto* who = new QHBoxLayout;
    dbtUsername = new TDBText(tsRights, "dbtUsername");
    dbtUsername->SetDataSource(&dsUser);
    dbtUsername->SetDataField("Username");
    dbtGesname = new TDBText(tsRights, "dbtGesname");
    dbtGesname->SetDataSource(&dsUser);
    dbtGesname->SetDataField("Gesname");
    who->addWidget(dbtUsername);
    who->addWidget(dbtGesname, 1);
    layout->addLayout(who);

    auto* kv = new QHBoxLayout;
    kv->addWidget(new QLabel("Klassenvorstand:", tsRights));
    dblcKlasse = new TDBLookupComboBox(tsRights, "dblcKlasse");
    dblcKlasse->SetDataSource(&dsUser);
    dblcKlasse->SetDataField("KID");
    // The combo stores the user's KID and lists the classes of ADOUKV.
    dblcKlasse->SetListSource(&dsUKV);
    dblcKlasse->SetKeyField("KID");
    dblcKlasse->SetListField("Kurz");
    kv->addWidget(dblcKlasse);
    btnDelKV = new TButton(tsRights, "btnDelKV", "Löschen");
    btnDelKV->OnClick = [this] { btnDelKVClick(); };
    kv->addWidget(btnDelKV);
    kv->addStretch();
    layout->addLayout(kv);

    layout->addWidget(new QLabel("Übersicht eingetragene Berechtigungen", tsRights));
    dgRights = new TDBGrid(tsRights, "dgRights");
    dgRights->SetDataSource(&dsURechte);
    dgRights->SetReadOnly(true);
    addColumn(dgRights, "Klasse", "Klasse");
    addColumn(dgRights, "Fach", "Fach");
    addColumn(dgRights, "Lesen", "Lesen");
    addColumn(dgRights, "Schreiben", "Schreiben");
    layout->addWidget(dgRights, 1);

    auto* edit = new QGroupBox("Berechtigungen bearbeiten", tsRights);
    auto* row = new QHBoxLayout(edit);
    cbUKlGr = new QComboBox(edit);
    cbUKlGr->setObjectName("cbUKlGr");
    cbUFach = new QComboBox(edit);
    cbUFach->setObjectName("cbUFach");
    cbLesen = new QCheckBox("Leserechte", edit);
    cbLesen->setObjectName("cbLesen");
    cbSchreiben = new QCheckBox("Schreibrechte", edit);
    cbSchreiben->setObjectName("cbSchreiben");
    for (QWidget* w : std::initializer_list<QWidget*>{cbUKlGr, cbUFach, cbLesen, cbSchreiben})
        row->addWidget(w);
    layout->addWidget(edit);
    // QComboBox::activated fires only on a choice by the user, so the selectKey calls made in code
    // do not trigger it.
    for (QComboBox* combo : {cbUKlGr, cbUFach})
        ConnectGuarded(combo, qOverload<int>(&QComboBox::activated), this, [this] { cbUKlGrFachChange(); });
    for (QCheckBox* box : {cbLesen, cbSchreiben})
        ConnectGuarded(box, &QCheckBox::clicked, this, [this, box] { RechteClick(box); });
}

// ---------------------------------------------------------------- showing and closing

void TfrmUser::FormShow()
{
    // Classes and subjects may have changed since the last time.
    dmMain->AssignKlGrItems(cbUKlGr);
    dmMain->AssignFaecherItems(cbUFach);
    ADOUKV.Close();
    ADOUKV.SetFilter(" Gruppe=0 and JID=" + IntToStr(dmMain->GetAktJahrID()) + " ");
    ADOUKV.SetFiltered(true);
    // Lookup sources open before the users and rights that look them up, and the users open before
    // the rights that follow them as master.
    for (TADOTable* t : {&ADOUKlassen, &ADOUKV, &ADOUFaecher, &ADOUser, &ADOURechte}) {
        t->Close();
        t->Open();
    }
    // The window opens on the logged-in person.
    ADOUser.Locate("PrID", dmMain->GetAktPersonID());
    KlasseFachChange();
}

void TfrmUser::FormHide()
{
    // The tables close in reverse order of opening, details before their masters.
    for (TADOTable* t : {&ADOURechte, &ADOUser, &ADOUFaecher, &ADOUKV, &ADOUKlassen})
        t->Close();
    // The logged-in user's own row and rights may have changed here.
    if (dmMain->ADOPersonen.Active())
        dmMain->ADOPersonen.Refresh();
    // ReopenKFRechte rereads the effective rights, which may have changed in this window.
    dmMain->ReopenKFRechte();
}

void TfrmUser::FormCloseQuery(bool& canClose)
{
    // A pending edit is posted before closing. If the post throws, for example from BeforePost's
    // checks, the error is shown and the window stays open.
    if (!ADOUser.IsEditing())
        return;
    try {
        ADOUser.Post();
    } catch (const std::exception& e) {
        Application->HandleException(e);
        canClose = false;
    }
}

// ---------------------------------------------------------------- users

void TfrmUser::dsUserDataChange()
{
    if (!ADOUser.Active())
        return;
    const bool has = !ADOUser.IsEmpty();
    // While browsing, the repeat field takes the stored password, so an unchanged record passes
    // BeforePost's comparison.
    if (ADOUser.State() == dsBrowse)
        edPwd2->setText(has ? ADOUser.FieldByName("Passwort")->AsString() : QString());
    // The admin box is locked for PrID 1 and for the user named Admin.
    dbcbIsAdmin->SetReadOnly(has && (ADOUser.FieldByName("PrID")->AsInteger() == 1 ||
                                     ADOUser.FieldByName("Username")->AsString() == kAdmin));
}

// Without "Admin" no start can log in, so its name stays: typing a new
// user's details over its record (the window opens on it) is refused with a
// word on how a new user is made.
void TfrmUser::ADOUserBeforePost()
{
    // Example: editing Admin's record and typing Meier as the name shows the message and aborts
    // the post, so the record stays in edit.
    if (ADOUser.State() == dsEdit && storedUsername_ == kAdmin &&
        ADOUser.FieldByName("Username")->AsString() != kAdmin) {
        MessageDlg(
            "Der Benutzer \"Admin\" kann nicht umbenannt werden.\r\n"
            "Einen neuen Benutzer legen Sie mit \"+\" an; \"Abbrechen\" stellt den Namen wieder her.",
            mtError, {mbOK});
        Abort();
    }
    // Any other post goes through only if the password equals the repeat field. Two empty fields
    // also match.
    if (ADOUser.FieldByName("Passwort")->AsString() == edPwd2->text())
        return;
    MessageDlg("Ungültige Wiederholung des Kennwortes.", mtError, {mbOK});
    Abort();
}

void TfrmUser::btnDelKVClick()
{
    if (!ADOUser.Active() || ADOUser.IsEmpty())
        return;
    // Clearing the class-teacher class stores KID 0 and posts at once, which runs BeforePost's
    // checks.
    if (ADOUser.State() == dsBrowse)
        ADOUser.Edit();
    ADOUser.FieldByName("KID")->SetAsInteger(0);
    ADOUser.Post();
}

// ---------------------------------------------------------------- rights

int TfrmUser::chosenKID() const { return comboKey(cbUKlGr); }
int TfrmUser::chosenFID() const { return comboKey(cbUFach); }

int TfrmUser::userPrID() const
{
    // The result is -1 while no saved user is current, because an inserted record has no PrID to
    // attach rights to.
    if (!ADOUser.Active() || ADOUser.IsEmpty() || ADOUser.State() == dsInsert)
        return -1;
    return ADOUser.FieldByName("PrID")->AsInteger();
}

void TfrmUser::KlasseFachChange()
{
    const int kid = chosenKID(), fid = chosenFID();
    // The boxes are enabled only when a class, a subject and a saved user are all chosen.
    const bool chosen = kid > 0 && fid > 0 && userPrID() > 0;
    cbLesen->setEnabled(chosen);
    cbSchreiben->setEnabled(chosen);
    // Syncing stays set while the boxes change, so dsURechteDataChange and RechteClick ignore
    // those changes.
    FlagScope syncing(Syncing);
    bool lesen = false, schreiben = false;
    // The stored bits show only when the current rights row matches the chosen class and subject.
    // Otherwise both boxes are unchecked, which is also how a missing right looks.
    if (chosen && ADOURechte.Active() && !ADOURechte.IsEmpty() && ADOURechte.FieldByName("KID")->AsInteger() == kid &&
        ADOURechte.FieldByName("FID")->AsInteger() == fid) {
        lesen = ADOURechte.FieldByName("Lesen")->AsBoolean();
        schreiben = ADOURechte.FieldByName("Schreiben")->AsBoolean();
    }
    cbLesen->setChecked(lesen);
    cbSchreiben->setChecked(schreiben);
}

void TfrmUser::cbUKlGrFachChange()
{
    if (ADOURechte.Active())
        ADOURechte.Locate("PrID;KID;FID", QVariantList{userPrID(), chosenKID(), chosenFID()});
    KlasseFachChange();
}

void TfrmUser::dsURechteDataChange()
{
    // Row moves caused by this form's own Locate and reopen are ignored.
    if (Syncing)
        return;
    if (ADOURechte.Active() && !ADOURechte.IsEmpty()) {
        // Picking a row in the rights grid selects its class and subject in the combos.
        selectKey(cbUKlGr, ADOURechte.FieldByName("KID")->AsInteger());
        selectKey(cbUFach, ADOURechte.FieldByName("FID")->AsInteger());
    }
    KlasseFachChange();
}

void TfrmUser::RechteClick(QCheckBox* sender)
{
    const int kid = chosenKID(), fid = chosenFID(), prid = userPrID();
    if (Syncing || kid < 1 || fid < 1 || prid < 1)
        return;
    // For the user's own class-teacher class nothing is stored, and the resync undoes the click.
    if (kid == ADOUser.FieldByName("KID")->AsInteger()) {
        MessageDlg("Der Klassenvorstand hat für die eigene Klasse alle Lese- und Schreibrechte.", mtInformation,
                   {mbOK});
        PostMessage(Handle(), WM_RECHTESYNC, kid, fid);
        return;
    }
    bool lesen = cbLesen->isChecked();
    bool schreiben = cbSchreiben->isChecked();
    // The rights as shown before the click.
    const int shown = ((sender == cbLesen) != lesen ? 2 : 0) | ((sender == cbSchreiben) != schreiben ? 4 : 0);
    if (sender == cbSchreiben && schreiben && !lesen) {
        // Writing needs reading: the read right comes with it.
        lesen = true;
        FlagScope syncing(Syncing);
        cbLesen->setChecked(true);
    } else if (sender == cbLesen && !lesen && schreiben) {
        // If the user declines, the resync restores the boxes. If the user agrees, the write right
        // is cleared along with the read right.
        if (MessageDlg("Das Leserecht kann nur gelöscht werden, wenn auch das Schreibrecht gelöscht wird. "
                       "Beide Rechte löschen?",
                       mtConfirmation, {mbYes, mbNo}) != mrYes) {
            PostMessage(Handle(), WM_RECHTESYNC, kid, fid);
            return;
        }
        schreiben = false;
    }
    // The boxes show the rights as stored, also when another copy of the
    // program changed them meanwhile and the user is told.
    PostMessage(Handle(), WM_RECHTESYNC, kid, fid);
    // Bit 2 is read and bit 4 is write. Example: checking Schreiben while Lesen is already checked
    // gives new bits 6, and the shown value flips Schreiben back, giving 2.
    dmMain->SetRechte(prid, kid, fid, (lesen ? 2 : 0) | (schreiben ? 4 : 0), shown);
}

// Reads the rights again and shows the stored state of the chosen class and
// subject; the choice in the two boxes stays.
void TfrmUser::WMRechteSync(TMessage& msg)
{
    // A message that arrives after the window has hidden finds the user table closed and does
    // nothing.
    if (!ADOUser.Active())
        return;
    Application->Guard([&] {
        {
            // Syncing covers the reopen and the Locate, so their data changes do not put another
            // row's keys into the combos. The keys are then set from the message.
            FlagScope syncing(Syncing);
            ADOURechte.Close();
            ADOURechte.Open();
            ADOURechte.Locate("PrID;KID;FID",
                              QVariantList{userPrID(), static_cast<int>(msg.WParam), static_cast<int>(msg.LParam)});
        }
        selectKey(cbUKlGr, static_cast<int>(msg.WParam));
        selectKey(cbUFach, static_cast<int>(msg.LParam));
        KlasseFachChange();
    });
}
