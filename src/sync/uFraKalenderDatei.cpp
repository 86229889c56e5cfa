/*
 * Shows and edits the iCalendar file path of the calendar exchange in a group box with a line edit
 * and a browse button. Both the edit's editingFinished and the button assign the setting
 * ICalFileName and then reload the edit from TdmSync::CalendarFileName(). The field therefore
 * shows what that call answers, not the raw input. Showing the frame reloads the field too, so a
 * change made elsewhere appears when the frame is shown.
 */
#include "sync/uFraKalenderDatei.h"

#include "core/uSettings.h"
#include "platform/Dialogs.h"
#include "platform/StdCtrls.h"
#include "sync/uDmSync.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TfraKalenderDatei::TfraKalenderDatei(QWidget* parent) : QGroupBox(QStringLiteral("Externer Kalender"), parent)
{
    setObjectName("fraKalenderDatei");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Kalenderdatei:"), this));
    edKalenderDatei = new QLineEdit(this);
    edKalenderDatei->setObjectName("edKalenderDatei");
    edKalenderDatei->setToolTip(QStringLiteral("iCalendar-Datei, die der Kalender abonniert oder einliest"));
    layout->addWidget(edKalenderDatei, 1);
    btnKalenderDatei = new TButton(this, "btnKalenderDatei", QStringLiteral("..."));
    layout->addWidget(btnKalenderDatei);
    QObject::connect(edKalenderDatei, &QLineEdit::editingFinished, this, [this] { edKalenderDateiExit(); });
    btnKalenderDatei->OnClick = [this] { btnKalenderDateiClick(); };
    LoadSetting();
}

void TfraKalenderDatei::showEvent(QShowEvent* event)
{
    LoadSetting();
    QGroupBox::showEvent(event);
}

void TfraKalenderDatei::LoadSetting() { edKalenderDatei->setText(TdmSync::CalendarFileName()); }

void TfraKalenderDatei::edKalenderDateiExit()
{
    const QString path = edKalenderDatei->text().trimmed();
    // A trimmed path equal to the file in force writes nothing; otherwise the assignment is
    // followed by a reload, so the edit shows the path the setting resolves to.
    if (path == TdmSync::CalendarFileName())
        return;
    ICalFileName = path;
    LoadSetting();
}

void TfraKalenderDatei::btnKalenderDateiClick()
{
    TSaveDialog dialog;
    dialog.Title = QStringLiteral("Kalenderdatei wählen");
    dialog.Filter = QStringLiteral("iCalendar-Dateien (*.ics)|*.ics|Alle Dateien (*.*)|*.*");
    dialog.DefaultExt = QStringLiteral("ics");
    dialog.FileName = TdmSync::CalendarFileName();
    dialog.InitialDir = ExtractFilePath(dialog.FileName);
    // ofPathMustExist requires the folder to exist but not the file, so a new file can be named.
    dialog.Options = ofHideReadOnly | ofPathMustExist;
    if (!dialog.Execute())
        return;
    ICalFileName = dialog.FileName;
    LoadSetting();
}
