#pragma once
// The dialog of one grade: its text, deleted mark, points, remark and part
// grades, and its test's weight, title, date and year part. It edits the
// grade and its group in memory; storing them is the opener's business.

#include "platform/Forms.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class TButton;
class TNote;
class TSpinEdit;
class TStringGrid;

class TFrmNote : public TForm {
public:
    explicit TFrmNote(QWidget* parent = nullptr);

    // The grade is not owned.
    void SetNote(TNote* note);
    void ShowNote();
    // Writes the controls into the grade; false when its text is no grade.
    bool SaveNote();

    QLineEdit* edNote;
    QCheckBox* cbDeleted;
    QLineEdit* edGewicht;
    QComboBox* cbBezeichnung;
    QDateEdit* dtDatum;
    TSpinEdit* seJSubID;
    QLineEdit* edPunkte;
    QLineEdit* edMaxPunkte;
    QLineEdit* edProzent;
    QLineEdit* edAnm;
    TStringGrid* sgBytes;
    QLabel* lbNID;
    TButton* btnOK;
    TButton* btnCancel;

private:
    void edNoteChange();
    void cbDeletedClick();
    void FormCloseQuery(bool& canClose);
    bool checkNumbers();
    void fitBytesGrid();
    TNote* note_ = nullptr;
    bool updating_ = false;
};

// Runs the dialog on the grade. True on OK: the grade and its group hold the
// new values and the caller saves them. On Cancel both are as they were.
bool EditNote(TNote& note, QWidget* parent = nullptr);
