#pragma once
// The debug window: collects lines from the calendar and appointment
// routines and writes them to "QMDebug.log" when it is destroyed.

#include "platform/Forms.h"

class QPlainTextEdit;
class TButton;

class TFrmDebug : public TForm {
public:
    TFrmDebug();
    ~TFrmDebug() override;
    void Log(const QString& text);
    QStringList Lines() const;

    QPlainTextEdit* Memo1;
    TButton* btnSave;
    TButton* btnClose;

private:
    void saveLog() const;
};

extern TFrmDebug* FrmDebug;
