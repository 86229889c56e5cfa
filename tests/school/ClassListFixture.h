#pragma once
// Class lists made as a user makes them: the tab "Listen" of the students
// page on the current class, and the new-list dialog answered by the script.

#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"
#include "school/uFraSchueler.h"
#include "school/uNeueListe.h"
#include "support/ScriptedDialogs.h"

#include <QPlainTextEdit>

// The kinds as the dialog offers them: its item index + 1 is the stored kind.
enum NeueListeTyp { nlFehltage = 0, nlHausuebung = 1, nlSonstige = 2 };

// Scripts the new-list dialog: kind, remark, OK.
inline void ScriptNeueListe(ScriptedDialogs& dialogs, int typ, const QString& remark)
{
    dialogs.OnForm("FrmNeueListe", [typ, remark](TForm& f) {
        auto& d = static_cast<TFrmNeueListe&>(f);
        d.rgTyp->SetItemIndex(typ);
        d.edAnm->setPlainText(remark);
        d.btnOK->click();
    });
}

// A new list of the current class through the tab's button; its Kennung.
inline int NeueListe(ScriptedDialogs& dialogs, int typ, const QString& remark)
{
    ScriptNeueListe(dialogs, typ, remark);
    FraSchueler->btnNeueListe->click();
    return dmSchule->ADOListentext.Active() && !dmSchule->ADOListentext.IsEmpty()
               ? dmSchule->ADOListentext.FieldByName("Kennung")->AsInteger()
               : 0;
}

// The students' names of the current list, in the grid's order.
inline QStringList ListNames()
{
    QStringList names;
    TADOQuery& q = dmSchule->ADOquListen;
    const TBookmark here = q.GetBookmark();
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName("Gesname")->AsString();
    if (q.BookmarkValid(here))
        q.GotoBookmark(here);
    return names;
}

// Puts the list's cursor on the student.
inline void GoToStudent(int SID) { dmSchule->ADOquListen.Locate("SID", SID); }
