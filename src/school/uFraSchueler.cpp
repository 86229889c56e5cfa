#include "school/uFraSchueler.h"

#include "school/uDmSchule.h"

TFraSchueler* FraSchueler = nullptr;

TFraSchueler::TFraSchueler()
{
    setObjectName("FraSchueler");
    FraSchueler = this;
}

TFraSchueler::~TFraSchueler()
{
    if (FraSchueler == this)
        FraSchueler = nullptr;
}

void TFraSchueler::PageChange()
{
    if (!dmSchule)
        return;
    dmSchule->ADOSchueler2.Close();
    if (dmSchule->ADOVerbal.IsEditing())
        dmSchule->ADOVerbal.Post();
    dmSchule->ADOVerbal.Close();
}
