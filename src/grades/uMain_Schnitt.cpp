// The average type on the grade page of the main window.

#include "core/uDmMain.h"
#include "core/uMain.h"

#include <QComboBox>

// The settings page's combo and this one both set the type; the data module
// answers by setting both, so the same index again is no change.
void TFrmMain::BuildSchnittart()
{
    ConnectGuarded(cbSchnittArt, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        const int index = cbSchnittArt->currentIndex();
        if (dmMain && index >= 0 && index != dmMain->GetSchnittart())
            dmMain->SetSchnittart(index);
    });
}
