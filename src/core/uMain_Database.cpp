// The main window's database commands: another database file, backup and
// restore.

#include "core/uMain.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"

namespace {
// Opens the database again and restores the selection, both steps inside Application->Guard.
void reopenDatabase()
{
    Application->Guard([] {
        dmMain->OpenDatabase();
        dmMain->RestoreSelection();
    });
}
}  // namespace

void TFrmMain::acOpenDBExecute()
{
    TOpenDialog dialog;
    // Only a file named exactly DBFileName, case aside, is accepted; any other name ends the
    // program through WM_QUIT.
    dialog.DefaultExt = "mdb";
    dialog.Filter = "Quilmar Datenbank (" + DBFileName + ")|" + DBFileName +
                    "|Access Datenbanken (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*";
    dialog.InitialDir = DataPath;
    if (!dialog.Execute())
        return;
    // Cleared before the tables close, so change messages during the switch are ignored.
    DBReady = false;
    dmMain->CloseTables();
    if (ExtractFileName(dialog.FileName).compare(DBFileName, Qt::CaseInsensitive) != 0) {
        MessageDlg("Ungültiger Dateiname", mtError, {mbOK});
        PostMessage(Handle(), WM_QUIT, 0, 0);
    } else {
        QString error;
        // On failure the message shows only when error text came back.
        if (!dmMain->UseDataFolder(ExtractFilePath(dialog.FileName), error) && !error.isEmpty())
            MessageDlg("Die Datenbank konnte nicht geöffnet werden; die bisherige bleibt geöffnet.\r\n" + error,
                       mtError, {mbOK});
    }
    // Runs on every path after the dialog was confirmed, also after a wrong name or a failed
    // switch.
    reopenDatabase();
}

void TFrmMain::mnBackupClick()
{
    // The backup folder is created if missing, and the file name proposed is the database's own.
    ForceDirectories(BackupPath);
    TSaveDialog dialog;
    dialog.FileName = BackupPath + DBFileName;
    dialog.Filter = "Access-Datenbank (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*";
    dialog.DefaultExt = "mdb";
    dialog.Options = ofOverwritePrompt | ofHideReadOnly | ofPathMustExist;
    dialog.Title = "Quilmar Datenbank sichern";
    if (!dialog.Execute())
        return;
    // Lets the dialog disappear before the copy starts; the error text is not shown.
    Application->ProcessMessages();
    QString error;
    if (!dmMain->BackupDatabase(dialog.FileName, error))
        MessageDlg("Fehler beim Kopieren der Datenbank.", mtError, {mbOK});
}

void TFrmMain::mnRestoreClick()
{
    TOpenDialog dialog;
    dialog.FileName = BackupPath + DBFileName;
    dialog.Filter = "Access-Datenbank (*.mdb)|*.mdb|Alle Dateien (*.*)|*.*";
    dialog.DefaultExt = "mdb";
    dialog.Options = ofHideReadOnly | ofPathMustExist;
    dialog.Title = "Quilmar Datenbank zurückspielen";
    if (!dialog.Execute())
        return;
    // Only Yes goes on to replace the current database.
    if (MessageDlg("Die aktuelle Quilmar-Datenbank wird durch die folgende Datei ersetzt: \r\n" + dialog.FileName,
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    DBReady = false;
    // The tables are closed before the copy replaces the file.
    dmMain->CloseTables();
    QString error;
    if (!dmMain->RestoreDatabase(dialog.FileName, error))
        MessageDlg("Fehler beim Kopieren der Datenbank.", mtError, {mbOK});
    // The database is reopened even when the copy failed.
    reopenDatabase();
}
