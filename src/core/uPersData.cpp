/*
 * Edits the logged-in person's names and title directly in the current row of dmMain->ADOPersonen.
 * Each keystroke writes its field, the show handler loads the row into the edits, and closing
 * posts what was written. FrmPersData points to the first instance while it lives.
 */
#include "core/uPersData.h"

#include "core/uDmMain.h"
#include "platform/StdCtrls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TFormOnDemand<TFrmPersData> FrmPersData;

TFrmPersData::TFrmPersData()
{
    // Only the first live instance is registered; a second leaves the pointer alone, and the
    // destructor clears it only for its own instance.
    if (!FrmPersData)
        FrmPersData = this;
    setObjectName("FrmPersData");
    SetCaption("QM: Personendaten");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* form = new QFormLayout;
    // Each edit writes straight into the current person's row.
    auto bound = [this, form](const char* name, const char* field) {
        auto* ed = new QLineEdit(Client());
        ed->setObjectName(name);
        form->addRow(field, ed);
        QObject::connect(ed, &QLineEdit::textEdited, this, [field](const QString& text) {
            Application->Guard([&] {
                TADOTable& person = dmMain->ADOPersonen;
                if (!person.Active() || person.IsEmpty())
                    return;
                // The first keystroke puts the row in edit state; later ones find it editing
                // already.
                if (person.State() == dsBrowse)
                    person.Edit();
                person.FieldByName(field)->SetAsString(text);
            });
        });
        return ed;
    };
    dbedFamname = bound("dbedFamname", "Famname");
    dbedVorname = bound("dbedVorname", "Vorname");
    dbedTitel = bound("dbedTitel", "Titel");
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    btnClose = new TButton(Client(), "btnClose", "Schließen");
    btnClose->ModalResult = mrOk;
    btnClose->SetDefault(true);
    btnClose->SetCancel(true);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    layout->addLayout(buttons);
    OnShow = [this] {
        TADOTable& person = dmMain->ADOPersonen;
        const bool has = person.Active() && !person.IsEmpty();
        for (auto [ed, field] : {std::pair{dbedFamname, "Famname"}, {dbedVorname, "Vorname"}, {dbedTitel, "Titel"}}) {
            ed->setText(has ? person.FieldByName(field)->AsString() : QString());
            if (has)
                ed->setMaxLength(person.FieldByName(field)->Size());
        }
    };
    // Posts the edits written while the dialog was open; closing without any edits leaves the
    // table untouched.
    OnClose = [](TCloseAction&) {
        TADOTable& person = dmMain->ADOPersonen;
        if (person.IsEditing())
            person.Post();
    };
    resize(320, 160);
}

TFrmPersData::~TFrmPersData()
{
    if (FrmPersData == this)
        FrmPersData = nullptr;
}
