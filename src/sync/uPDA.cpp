/*
 * Copies the result of one fixed join of grades, their groups and the grade type's parameter row
 * into a TMemTable. The column names and types come first, then each row as a list of variants in
 * query order. CloneNotenliste runs the copy on the main connection and discards it, and
 * AddCloneButton wires that to a hidden button on the settings page.
 */
#include "sync/uPDA.h"

#include "core/uDmMain.h"
#include "platform/ComCtrls.h"
#include "platform/StdCtrls.h"

#include <QLayout>
#include <QVBoxLayout>

namespace {
// The LEFT JOIN keeps grades whose group's TypID has no Params row; their Bezeichnung comes back
// empty.
const QString kSqlNotenliste = QStringLiteral(
    " SELECT Noten.NID, Noten.Flags, Noten.Wert, Noten.Punkte, Notengruppen.JSubID, Notengruppen.TypID, "
    "Notengruppen.STypID, Notengruppen.Gewicht,  Notengruppen.MaxPunkte, Notengruppen.Datum,  Params.Bezeichnung "
    " FROM (Noten INNER JOIN Notengruppen ON Noten.NGID=Notengruppen.NGID)        LEFT JOIN Params ON "
    "Notengruppen.TypID=Params.PID  ORDER BY Notengruppen.TypID, Notengruppen.JSubID, Notengruppen.Datum ");
}  // namespace

TMemTable CopyNotenliste(TADOConnection& connection)
{
    TADOQuery query(&connection);
    query.SQL.SetText(kSqlNotenliste);
    query.Open();
    TMemTable table;
    table.TableName = QStringLiteral("tbNotenliste");
    for (const TField* field : query.Fields()) {
        table.FieldNames << field->FieldName();
        table.FieldTypes.push_back(field->DataType());
    }
    // Every row from First to Eof is copied, with values in the same column order as FieldNames
    // and FieldTypes.
    for (query.First(); !query.Eof(); query.Next()) {
        QVariantList row;
        for (const TField* field : query.Fields())
            row << field->AsVariant();
        table.Rows.push_back(std::move(row));
    }
    return table;
}

void CloneNotenliste()
{
    // Nothing reads the copy, so it is released at once instead of holding
    // memory until the program ends.
    CopyNotenliste(dmMain->ADOConn);
}

TButton* AddCloneButton(QWidget* settingsPage)
{
    auto* pages = settingsPage ? settingsPage->findChild<TPageControl*>("pcEinstellungen") : nullptr;
    if (!pages)
        return nullptr;
    for (int i = 0; i < pages->PageCount(); ++i) {
        TTabSheet* tab = pages->Pages(i);
        // Only the first tab captioned exactly "Parameter" gets the button; null comes back when
        // there is no such tab or no page control.
        if (tab->Caption() != "Parameter")
            continue;
        auto* button = new TButton(tab, "btnClone", "Clone...");
        // Hidden: nothing reads the copy yet.
        button->setVisible(false);
        button->OnClick = [] { CloneNotenliste(); };
        // On a tab without a layout the button is only a child of the tab and is not placed by any
        // layout.
        if (tab->layout())
            tab->layout()->addWidget(button);
        return button;
    }
    return nullptr;
}
