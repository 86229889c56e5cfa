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

// Deliberately: ADOquSNoten, the current student's grades of every year,
// is not opened with the tables: nothing shows it, and as a detail of the
// student list it read them again at every change of student.
void TdmNoten::openTables() { ADOKlassInfo.Open(); }

void TdmNoten::closeTables()
{
    ADOquSNoten.Close();
    ADOKlassInfo.Close();
}
