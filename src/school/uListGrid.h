#pragma once
// Read-only lists of the school pages: a data grid whose row choice moves the
// cursor, with its columns given as field and title.

#include <initializer_list>
#include <utility>

class QWidget;
class TDBGrid;

using GridColumns = std::initializer_list<std::pair<const char*, const char*>>;

void AddGridColumns(TDBGrid* grid, GridColumns columns);
TDBGrid* ListGrid(QWidget* parent, const char* name, GridColumns columns);
