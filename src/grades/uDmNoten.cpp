#include "grades/uDmNoten.h"

#include "school/uDmSchule.h"

TdmNoten* dmNoten = nullptr;

TdmNoten::TdmNoten()
{
    setObjectName("dmNoten");
    dmNoten = this;
    createGradeDataSets();
    createLeistungDataSets();
    ADOquSNoten.SetDataSource(&dmMain->dsSchueler);
    dmMain->AfterOpenBaseTables = [this] { openTables(); };
    dmMain->BeforeCloseTables = [this] { closeTables(); };
    if (dmSchule)
        dmSchule->BeforeSListOpen = [this] { setSemnotenJahr(); };
    Schluesselliste = this;
    // The main module opened its base tables before this module was there.
    if (dmMain->ADOJahre.Active())
        openTables();
}

TdmNoten::~TdmNoten()
{
    if (Schluesselliste == this)
        Schluesselliste = nullptr;
    if (dmMain) {
        dmMain->AfterOpenBaseTables = nullptr;
        dmMain->BeforeCloseTables = nullptr;
        if (dmSchule)
            dmSchule->BeforeSListOpen = nullptr;
    }
    if (dmNoten == this)
        dmNoten = nullptr;
}

void TdmNoten::openTables()
{
    ADOKlassInfo.Open();
    ADOquSNoten.Open();
}

void TdmNoten::closeTables()
{
    ADOquSNoten.Close();
    ADOKlassInfo.Close();
}
