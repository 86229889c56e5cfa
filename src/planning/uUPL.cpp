#include "planning/uUPL.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

TfrmUPL* frmUPL = nullptr;

TfrmUPL::TfrmUPL()
{
    frmUPL = this;
    setObjectName("frmUPL");
    SetCaption("Quilmar Unterrichtsplanung");
    auto* layout = new QVBoxLayout(Client());
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Klasse/Gruppe:", Client()));
    cbKlGrUPL = new QComboBox(Client());
    cbKlGrUPL->setObjectName("cbKlGrUPL");
    row->addWidget(cbKlGrUPL);
    row->addWidget(new QLabel("Fach:", Client()));
    cbFachUPL = new QComboBox(Client());
    cbFachUPL->setObjectName("cbFachUPL");
    row->addWidget(cbFachUPL);
    row->addStretch();
    layout->addLayout(row);
    layout->addStretch();
    resize(800, 600);
}
