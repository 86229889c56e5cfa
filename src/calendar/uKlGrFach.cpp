/*
 * Lays out two data-aware grids side by side: classes and groups on the left, taking three parts
 * of the width, and subjects on the right, taking two. Both are bound to data sources held by
 * dmMain, so each grid's selection follows the current record of that shared source. The frame
 * sets only the columns and display options.
 */
#include "calendar/uKlGrFach.h"

#include "core/uDmMain.h"
#include "platform/DBGrids.h"

#include <QHBoxLayout>

namespace {

void addColumn(TDBGrid* grid, const char* field, const QString& title = QString())
{
    TColumn* c = grid->Columns().Add();
    c->SetFieldName(field);
    // An empty title leaves the column with its default title.
    if (!title.isEmpty())
        c->SetTitle(title);
}

}  // namespace

TfraKlGrFach::TfraKlGrFach(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    dbgKlGr = new TDBGrid(this, "dbgKlGr");
    dbgKlGr->SetDataSource(&dmMain->dsKlGr);
    // Whole-row selection with the selection always shown keeps the current class visible even
    // while the grid lacks focus.
    dbgKlGr->SetOptions(dgTitles | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection);
    addColumn(dbgKlGr, "Kurz");
    addColumn(dbgKlGr, "Lang");
    addColumn(dbgKlGr, "Gruppe");
    dbgFach = new TDBGrid(this, "dbgFach");
    dbgFach->SetDataSource(&dmMain->dsFaecher);
    dbgFach->SetOptions(dgTitles | dgColLines | dgRowLines | dgRowSelect | dgAlwaysShowSelection);
    addColumn(dbgFach, "Bezeichnung", "Fach");
    layout->addWidget(dbgKlGr, 3);
    layout->addWidget(dbgFach, 2);
}
