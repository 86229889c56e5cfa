#pragma once
// The students page of the main window, built on the shell's tab sheet.

#include "core/uPage.h"

#include <QObject>

class TFraSchueler : public QObject, public TMainPage {
public:
    TFraSchueler();
    ~TFraSchueler() override;

    void PageChange() override;
};

extern TFraSchueler* FraSchueler;
