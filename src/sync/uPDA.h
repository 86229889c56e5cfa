#pragma once
// The copy of the joined grade list into an in-memory table "tbNotenliste",
// started by the hidden button "Clone..." of the settings page. Nothing is
// written to the database and nothing reads the copy.

#include "platform/db/ADODB.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

class QWidget;
class TButton;

// A result set held in memory: its columns with their types, its rows in order.
struct TMemTable {
    QString TableName;
    QStringList FieldNames;
    std::vector<TFieldType> FieldTypes;
    std::vector<QVariantList> Rows;
};

// Every grade (deleted ones too) with its test and the grade type's name,
// ordered by grade type, year part and test date.
TMemTable CopyNotenliste(TADOConnection& connection);
// Copies the list on the main connection and releases the copy.
void CloneNotenliste();
// Puts the hidden button "Clone..." on the tab "Parameter" of the settings
// page's page control.
TButton* AddCloneButton(QWidget* settingsPage);
