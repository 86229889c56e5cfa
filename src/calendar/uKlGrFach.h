#pragma once
// The class-or-group and subject chooser: two lists on the data module's
// current selection; choosing a row makes it the current class or subject.

#include <QWidget>

class TDBGrid;

class TfraKlGrFach : public QWidget {
public:
    TfraKlGrFach(QWidget* parent, const QString& name);
    TDBGrid* dbgKlGr;
    TDBGrid* dbgFach;
};
