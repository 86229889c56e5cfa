/*
 * Adds titled field columns to data grids and builds read-only grids that select whole rows.
 */
#include "school/uListGrid.h"

#include "platform/DBGrids.h"

void AddGridColumns(TDBGrid* grid, GridColumns columns)
{
    for (const auto& [field, title] : columns) {
        TColumn* column = grid->Columns().Add();
        column->SetFieldName(field);
        column->SetTitle(QString::fromUtf8(title));
    }
}

// Editing is removed from the options as well as the grid being set read-only; titles are read as
// UTF-8.
TDBGrid* ListGrid(QWidget* parent, const char* name, GridColumns columns)
{
    auto* grid = new TDBGrid(parent, name);
    AddGridColumns(grid, columns);
    grid->SetReadOnly(true);
    grid->SetOptions((grid->Options() & ~dgEditing) | dgRowSelect | dgAlwaysShowSelection);
    return grid;
}
