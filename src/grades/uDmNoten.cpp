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
    if (dmSchule)
        dmSchule->BeforeSListOpen = [this] { setSemnotenJahr(); };
    Schluesselliste = this;
    dmMain->AddSubModule(this);
}

TdmNoten::~TdmNoten()
{
    if (Schluesselliste == this)
        Schluesselliste = nullptr;
    if (dmMain) {
        dmMain->RemoveSubModule(this);
        if (dmSchule)
            dmSchule->BeforeSListOpen = nullptr;
    }
    if (dmNoten == this)
        dmNoten = nullptr;
}

// Deliberately: ADOquSNoten, the current student's grades of every year,
// is not opened with the tables: nothing shows it, and as a detail of the
// student list it read them again at every change of student.
void TdmNoten::OpenTables() { ADOKlassInfo.Open(); }

void TdmNoten::CloseTables()
{
    ADOquSNoten.Close();
    ADOKlassInfo.Close();
}
