#pragma once
// Address labels for the students of the current class or group: up to four
// lines per label from the students' fields, on a sheet whose geometry the
// teacher enters; the window edits the layout and keeps it in layout files.

#include "platform/Forms.h"
#include "platform/QuickRep.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class TButton;
class TCustomIniFile;
class TPageControl;
class TRadioGroup;
class TSpinEdit;
class TTabSheet;

// The key of the settings store that keeps the last layout.
inline const QString kEtiRegKey = QStringLiteral("Software\\Selvan-Works\\RERovev");

class TFrmEti : public TForm {
public:
    TFrmEti();
    ~TFrmEti() override;

    TPageControl* pcEti;
    TTabSheet* tsSettings;
    TSpinEdit* seLeft;
    TSpinEdit* seTop;
    TSpinEdit* seWidth;
    TSpinEdit* seHeight;
    TRadioGroup* rgDist;
    // The first and second field of each line.
    std::array<QComboBox*, 4> cb1;  // cb11 .. cb14
    std::array<QComboBox*, 4> cb2;  // cb21 .. cb24
    QLineEdit* ed11;
    std::array<QCheckBox*, 4> cbF;  // cbF1 .. cbF4
    std::array<TButton*, 4> btnDel;
    QCheckBox* cbInfo;
    TButton* btnPreview;
    TButton* btnPrint;
    TButton* btnClose;
    QAction* mnNeu;
    QAction* mnOeffnen;
    QAction* mnSpeichern;
    QAction* mnSpeichernUnter;
    QAction* mnDruck;
    QAction* mnVorschau;
    QAction* mnListeDruck;
    QAction* mnListeVorschau;

    TQuickRep qrPickerl{"qrPickerl"};
    TQRBand* DetailBand1;
    std::array<TQRExpr*, 4> QRExpr;  // QRExpr1 .. QRExpr4
    TQuickRep qrListe{"qrListe"};

    QString Filename;
    QString WorkPath;
    bool Modified = false;

    void PrintEtiketten(bool Preview);
    void PrintReport(bool Preview);
    // From the settings store or a layout file.
    void LoadFrom(TCustomIniFile& ini, bool settingsStore);
    void SaveTo(TCustomIniFile& ini, bool settingsStore);
    // Saves to the current file, or to one chosen first when there is none
    // or askName; answers whether a file was written.
    bool Save(bool askName);
    void mnNeuClick();
    void mnOeffnenClick();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    // The text of line n (0 to 3) for the current student.
    QString LineText(int n) const;

private:
    void buildSettings();
    void buildReports();
    void setFile(const QString& name);
    void setModified() { Modified = true; }
    void selectField(QComboBox* combo, const QString& name);
    bool openedList_ = false;
};
