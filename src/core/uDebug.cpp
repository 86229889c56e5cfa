/*
 * A debug form whose memo gathers lines through Log and writes them to "QMDebug.log" in the
 * working folder, both on Save and when the form is destroyed, truncating the file each time. The
 * global FrmDebug points at it and is cleared only when it points at this instance.
 */
#include "core/uDebug.h"

#include "platform/StdCtrls.h"

#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

TFrmDebug* FrmDebug = nullptr;

TFrmDebug::TFrmDebug()
{
    setObjectName("FrmDebug");
    SetCaption("Debug");
    auto* layout = new QVBoxLayout(Client());
    Memo1 = new QPlainTextEdit(Client());
    Memo1->setObjectName("Memo1");
    layout->addWidget(Memo1);
    auto* panel = new QWidget(Client());
    auto* buttons = new QHBoxLayout(panel);
    btnSave = new TButton(panel, "btnSave", "Speichern");
    btnClose = new TButton(panel, "btnClose", "Schließen");
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    layout->addWidget(panel);
    btnSave->OnClick = [this] { saveLog(); };
    btnClose->OnClick = [this] { Close(); };
    resize(500, 400);
    Memo1->clear();
}

TFrmDebug::~TFrmDebug()
{
    saveLog();
    // Only the instance that FrmDebug refers to clears it.
    if (FrmDebug == this)
        FrmDebug = nullptr;
}

void TFrmDebug::Log(const QString& text) { Memo1->appendPlainText(text); }

QStringList TFrmDebug::Lines() const
{
    const QString text = Memo1->toPlainText();
    // An empty memo gives no lines rather than one empty line, so the log file is left empty.
    return text.isEmpty() ? QStringList() : text.split(u'\n');
}

void TFrmDebug::saveLog() const
{
    QFile file("QMDebug.log");
    // A file that cannot be opened is skipped without notice.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    QTextStream out(&file);
    for (const QString& line : Lines())
        out << line << '\n';
}
