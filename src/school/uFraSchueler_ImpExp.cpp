// The main window's import and export of students, in its file menu.

#include "school/uFraSchueler.h"

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "platform/Dialogs.h"
#include "school/uDmSchule.h"
#include "school/uImpForm.h"

#include <QMenu>

namespace {

// Deliberately: characters a file name cannot hold ("7/1" is a common class
// name) become "_" in the proposed name; proposed as they are, the name
// named a folder and the export could not be written.
QString fileNamePart(QString text)
{
    for (QChar& c : text)
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    return text;
}

}  // namespace

void TFraSchueler::BuildImpExpActions()
{
    acImport = new TAction(this, "acImport", "Schülerdaten importieren...", "Datei");
    acSExport = new TAction(this, "acSExport", "Schülerdaten exportieren...", "Datei");
    acImport->OnExecute = [this] { acImportExecute(); };
    acSExport->OnExecute = [this] { acSExportExecute(); };
    if (FrmMain) {
        FrmMain->mnDatei->insertActions(FrmMain->acKennwort, {acImport, acSExport});
        FrmMain->mnDatei->insertSeparator(FrmMain->acKennwort);
    }
}

void TFraSchueler::acImportExecute() { ShowImpForm(); }

void TFraSchueler::acSExportExecute()
{
    TSaveDialog dialog;
    dialog.InitialDir = DataPath;
    dialog.Filter = "Textdateien (*.txt)|*.txt|Tabellen (*.db)|*.db";
    dialog.DefaultExt = "txt";
    dialog.FileName = "Schueler-" + fileNamePart(dmMain->GetAktKlasseKurz());
    dialog.Options = dialog.Options | ofOverwritePrompt;
    if (dialog.Execute())
        dmSchule->ExportSchueler(dialog.FileName);
}
