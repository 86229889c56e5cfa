// The debug page of the main window, reached only by Shift+F3: the grade
// table as it is stored.

#include "core/uMain.h"

#include <QLabel>
#include <QVBoxLayout>

void TFrmMain::BuildDebugPage()
{
    auto* layout = new QVBoxLayout(tsDebug0);
    layout->addWidget(new QLabel("Notentabelle (Rohdaten)", tsDebug0));
    layout->addStretch();
}
