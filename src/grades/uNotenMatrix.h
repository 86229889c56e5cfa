#pragma once
// A grade-type block of the grade page: the averages of one grade type per
// year part, the freely entered grades of that type, and a header grid of
// named columns (tests of the class and assigned columns) with one grade per
// student. The block keeps its weight and on/off state in the KlassInfo row
// of its class-or-group, subject and type.

#include "platform/ActnList.h"
#include "platform/Graphics.h"

#include <QFrame>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class TMatrix;
class TNote;
class TNotengruppe;
class TObject;
class TPanel;
class TPopupMenu;

// The weighted sum and the weight sum of the grades of one year part (index
// k >= 1) or of all year parts (index 0).
struct TSchnittSumme {
    double Summe = 0;
    double Gewicht = 0;
};
using TSchnittZeile = std::vector<TSchnittSumme>;

// What an average of a row depends on besides the grades, read once per
// recomputation instead of once per grade.
struct TSchnittKontext {
    int HJCount = 2;
    bool Reformiert = false;
    int Maxnote = 5;
    int Schnittart = 1;
    std::vector<double> HJGewicht;  // index k = year part k; 0 unused
    double GetHJGewicht(int k) const { return k >= 0 && k < int(HJGewicht.size()) ? HJGewicht[k] : 1.0; }
};

// The message for a weight below 0, which would take averages off the scale.
inline const QString kGewichtUngueltig = QStringLiteral("Ungültiger Wert für Gewicht");

// The output of an average: an integer in the reformed upper school,
// otherwise the grade text of the mean; empty without weight.
QString SchnittText(const TSchnittSumme& s, bool reformiert);

class TNotenMatrix : public QFrame {
    Q_OBJECT

public:
    TNotenMatrix(QWidget* parent, const QString& name, int HJCount);

    TPanel* panLeft;
    TPanel* panTop;
    QLabel* lbTyp;
    QLineEdit* edGewicht;
    QToolButton* btnPlus;
    QToolButton* btnMinus;
    TMatrix* Matrix;
    TMatrix* Spalten;
    TPopupMenu* popMatrix;
    TPopupMenu* popSpalten;
    TAction* acAddCol;
    TAction* acDelCol;
    TAction* acAdjust;
    TAction* acAddWidth;
    TAction* acDelWidth;
    TAction* acEditKlassInfo;
    TAction* acNeueSpalte;
    TAction* acEditInfo;
    TAction* acDelSpalte;

    QString GetTypCaption() const;
    void SetTypCaption(const QString& caption);
    int GetTypID() const { return typID_; }
    void SetTypID(int id) { typID_ = id; }
    int GetInfoID() const { return infoID_; }
    TColor GetColor() const { return color_; }
    void SetColor(TColor color);
    double GetGewicht() const { return active_ ? gewicht_ : 0.0; }
    QString GetGewichtText() const;
    void SetGewicht(double gewicht);
    bool IsActive() const { return active_; }
    void SetActive(bool on);
    bool IsLocked() const { return locked_; }
    void SetLocked(bool on);
    // Reformed classes hide the column of the overall average.
    void SetReformiert(bool on);

    int ColumnCount() const;
    TObject* GetColumnObject(int i) const;
    bool IsNotengruppeColumn(int i) const;
    double GetColumnGewicht(int i) const;
    QString GetColumnBezeichnung(int i) const;
    QString GetColumnHint(int i) const;
    int GetTotalWidth() const;
    void SetRowCount(int n);
    void SetHeaderHeight(int h);

    // The weighted sums of the row's valid grades, R[0..HJCount]; grades of
    // a year part beyond the count are left out.
    void CalcRowSchnitt(int row, TSchnittZeile& R, const TSchnittKontext& ctx) const;
    // Writes the averages of R into the row's fixed columns.
    void ShowRowSchnitt(int row, const TSchnittZeile& R, const TSchnittKontext& ctx);
    void LoadKlassInfo(int KID, int FID);
    // test: the test of a column to add, as its grades have read it; read
    // from the table when none is given. -1 when there is no such column.
    // A column added at the end keeps what its cells held, for the page's
    // load to write or empty.
    int FindOrAddColumn(int id, std::shared_ptr<TNotengruppe> test = nullptr);
    void AdjustSize();
    void SaveKlassInfo();

    void acAddColExecute();
    void acDelColExecute();
    void acAddWidthExecute();
    void acDelWidthExecute();
    void acEditKlassInfoExecute();
    void acNeueSpalteExecute();
    void acEditInfoExecute();
    void acDelSpalteExecute();
    void edGewichtExit();

    // The page's answer to a change that needs the averages again.
    std::function<void()> OnChanged;
    // Asks the page to show the correction aid for the test NGID.
    std::function<void(int NGID)> OnGotoKorrektur;

private:
    void popMatrixPopup();
    void popSpaltenPopup();
    void addSummen(TSchnittZeile& R, const TSchnittKontext& ctx, TNote* note, double factor) const;
    void readKlassInfoRow();
    void changed();
    int selectedColumn() const;

    int typID_ = 0;
    int fachID_ = 0;
    int klasseID_ = 0;
    int infoID_ = -1;
    int infoFlags_ = 0;
    double gewicht_ = 1.0;
    TColor color_ = clBtnFace;
    bool locked_ = false;
    bool active_ = true;
    bool reformiert_ = false;
    int hjCount_ = 2;
};
