#pragma once
// The grading-key editor: a key's kind, its maximum and minimum points, its
// grade step and its rows of grades and bounds (or weights).
//
// What the editor computes from its rows is kept apart from the window
// (TSkalaDaten and the routines beside it), so it answers the same in the
// dialog and in tests.

#include "grades/uObjects.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class TButton;
class TMatrix;
class TPanel;
class TRadioGroup;
class TSpinEdit;

// The columns of the key grid.
enum TSkalaSpalte { scNote = 0, scVon = 1, scBis = 2 };

// What the editor shows: the kind, the texts of the point fields and one
// row per grade (grade with tendency, "von", "bis" or weight).
struct TSkalaDaten {
    TKeyArt Art = kaGewichtung;
    QString PunkteMax = QStringLiteral("100");
    QString PunkteMin = QStringLiteral("50");
    std::vector<std::array<QString, 3>> Zeilen;
};

// The key a new key starts from: one row per grade, worst first.
std::unique_ptr<TKeyParam> StandardSchluessel(int maxnote);
// The maximum points of the rows' key; an empty or zero field counts as 100.
// Raises EConvertError for a text that is no whole number and, for a kind
// with points, for one outside 0 to MaxPunkteGrenze.
int SkalaPunkteMax(const TSkalaDaten& d);
// The minimum points; raises EConvertError for a text that is no whole number
// and, for a linear key, for one outside 0 to MaxPunkteGrenze.
int SkalaPunkteMin(const TSkalaDaten& d);
// Fills the rows from a key.
void SkalaLaden(TSkalaDaten& d, const TKeyParam& key);
// Evenly spread bounds from half the maximum (or 50 %) up, for the kind.
void SkalaStandardGrenzen(TSkalaDaten& d);
// Brings the rows into order after a change: bounds within the maximum, each
// row starting where the one before ends; weights with their shares.
// Raises EConvertError for a bound that is no number.
void SkalaNeuBerechnen(TSkalaDaten& d);
// A bound typed in row r is where the next row starts, and a start typed in
// row r is where the row before ends (rows counted from 0).
void SkalaKopieren(TSkalaDaten& d, int col, int row);
// Writes the rows, kind, points and step into key. Raises EConvertError for a
// grade or bound that is no number, for points as the two routines above do,
// and for a grade of a points or percent key outside 0 to the highest grade
// (at least 15, the upper school's points).
void SkalaSpeichern(const TSkalaDaten& d, int steps, const QString& name, TKeyParam& key);

// What a printed key shows: its name, the lines that describe it and its
// table in three columns, each headed by its heading.
struct TSkalaDruck {
    QString Name;
    QStringList Zeilen;
    std::array<QStringList, 3> Spalten;
};

class TfrmSkala : public TForm {
public:
    TfrmSkala();
    ~TfrmSkala() override;

    // Loads a key; none: the default key, which the editor then owns.
    void SetKey(TKeyParam* key);
    // Writes the editor back into the key it was given and returns that key.
    TKeyParam* GetKey();

    QLineEdit* edBezeichnung;
    QLabel* lbRowCount;
    TSpinEdit* seRowCount;
    TRadioGroup* rgDetails;
    TRadioGroup* rgSubDetails;
    QLineEdit* edPunkteMax;
    QLineEdit* edPunkteMin;
    QComboBox* cbSteps;
    TMatrix* sgSkala;
    TPanel* panLinear;
    TButton* btnDetails;
    TButton* btnOK;
    TButton* btnCancel;
    TButton* btnHilfe;
    TButton* btnDruck;

    // Prints the key as the editor shows it: set by the printing, which
    // comes after the grade book.
    static std::function<void(const TSkalaDruck&)> OnDrucken;
    // The key as the editor shows it, put in order, for printing; raises
    // EConvertError as GetKey does.
    TSkalaDruck DruckDaten();

    void rgDetailsClick();
    void seRowCountChange();
    void btnDetailsClick();
    void btnDruckClick();

private:
    TSkalaDaten daten() const;
    void zeigen(const TSkalaDaten& d);
    TKeyArt artDerAuswahl() const;
    void artZeigen(TKeyArt art);
    void neuBerechnen();
    void spaltenBreiten();
    void FormShow();
    void FormCloseQuery(bool& canClose);
    void sgSkalaChnge(int event);
    void sgSkalaDrawCell(int col, int row, const TRect& rect, int state);

    TKeyParam* key_ = nullptr;
    std::unique_ptr<TKeyParam> ownKey_;
    bool loading_ = false;
};
