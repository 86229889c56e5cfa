// The correction aid of the main window: one test of the current class or
// group corrected task by task.

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/Uflagbox.h"
#include "grades/uObjects.h"

#include <QComboBox>

void TFrmMain::GotoKorrektur(int NGID)
{
    pcMain->SetActivePageIndex(pgKorrektur);
    pcMainChange();
    if (!DBReady)
        return;
    ReloadArbeiten();
    // An NGID below 1 asks for no particular test: the first test in the list becomes current, or
    // none when the list is empty.
    if (NGID < 1) {
        if (cbArbeit->count() > 0)
            SetAktNGID(cbArbeit->itemData(0).toInt());
    } else {
        SetAktNGID(NGID);
    }
    const int sid = dmMain->GetAktSchuelerID();
    if (sid >= 1)
        sgMatrix->SelectRowOf(sid);
}

void TFrmMain::ReloadArbeiten()
{
    // The current test is cleared before the combo is refilled; GotoKorrektur picks one
    // afterwards.
    SetAktNGID(-1);
    dmMain->LoadArbeiten(cbArbeit);
    dmMain->FillSchluessel(cbSchluessel);
    LoadSchuelerList();
}

int TFrmMain::GetAktNGID()
{
    const auto arbeit = GetAktNotengruppe();
    return arbeit ? arbeit->NGID : -1;
}

std::shared_ptr<TNotengruppe> TFrmMain::GetAktNotengruppe()
{
    return TdmMain::GetArbeit(cbArbeit, cbArbeit->currentIndex());
}

void TFrmMain::SetAktNGID(int NGID)
{
    // findData gives -1 for an NGID that is not in the list, so that case also leaves no test
    // current.
    cbArbeit->setCurrentIndex(NGID < 1 ? -1 : cbArbeit->findData(NGID));
}
