#pragma once
// Averages: the table of one subject's averages per year part and grade type
// that the grade overview fills, the metrics of a canvas that grade lists and
// charts are drawn with, and the text of a weighted average.

#include <QString>
#include <vector>

class TCanvas;

// One slot of a year part: a grade type with the weighted sum of its grades.
// In the total row only Summe is used: it holds the year part's total grade.
struct TSchnittEintrag {
    int TypID = 0;
    double Summe = 0;
    double Gewicht = 0;
    int Flags = 0;            // the class's flags of the type
    double TypGewicht = 1.0;  // the class's weight of the type
};

class TSchnitt {
public:
    explicit TSchnitt(int count = 0) { SetCount(count); }

    int ID = 0;  // the subject
    QString Text;
    int Count() const { return count_; }
    // Rows 0 to count, the row being a grade's JSubID.
    void SetCount(int count);
    void SetID(int id) { ID = id; }
    void SetText(const QString& text) { Text = text; }

    std::vector<std::vector<TSchnittEintrag>> Noten;  // [row][slot], a slot per type met
    std::vector<TSchnittEintrag> Gesamt;              // [row]

    // A grade of a type into its year part's slot, weighted by gewicht; the
    // first grade of a type adds a slot after the others with the type's
    // flags and weight. False, changing nothing, when the year part is not a
    // row (the year lost parts after the grade was given) or for type 0, the
    // total grade, which is no type.
    bool AddNote(int JSubID, int TypID, double effWert, double gewicht, int typFlags, double typGewicht);
    // A year part's total grade; false for a year part that is not a row.
    bool SetGesamtnote(int JSubID, double wert);

    // The slot of a type in a year part; null when it has none.
    const TSchnittEintrag* Find(int JSubID, int TypID) const;

private:
    int count_ = 0;
};

// The metrics of a canvas, taken once when created.
class TGraphparams {
public:
    explicit TGraphparams(TCanvas* canvas);
    TCanvas* GetCanvas() const { return canvas_; }

    int WidthMM = 0, HeightMM = 0;
    int WidthPx = 0, HeightPx = 0;
    int cm = 0;      // one centimetre in pixels, vertically
    int halbcm = 0;  // cm div 2
    int mmX = 0, mmY = 0;
    int Marker = 0;  // the size of a chart's markers: mmY div 2, at least 3
    int Zeilenhoehe = 0;
    double PixelProMMX = 0, PixelProMMY = 0;

private:
    TCanvas* canvas_;
};

// sum / weight as a grade's text; empty without weight.
QString SchnittToStr(double sum, double weight);
