#pragma once
// The editor of a lesson unit: its type, its text or the file or address it
// names, and the notes for the lesson.

#include "platform/Forms.h"
#include "platform/Media.h"
#include "platform/db/ADODB.h"

class QAction;
class QMenu;
class TDBLookupComboBox;
class TDBMemo;
class TDBText;
class QLabel;

// The kinds of unit (DocTypes.DTID).
enum TDocTyp { dtText = 1, dtTextDatei = 2, dtRTF = 3, dtDatei = 4, dtBild = 5, dtInternet = 6, dtMedia = 7 };

// Whether text names a web address the program shows in its browser.
bool IsWebAddress(const QString& text);
// The text a unit of this type gets when its description is empty after a paste.
QString DefaultInhalt(int DTID);

class TFrmEditDoc : public TForm {
public:
    TFrmEditDoc();
    ~TFrmEditDoc() override;

    TADOTable ADODocs;
    TDataSource dsDocs;
    QLabel* lbThema;
    TDBText* lbR;
    TDBLookupComboBox* cbTyp;
    TDBMemo *edInhalt, *edQuellen, *edMedien, *edPunkte, *edVerlauf;
    QMenu* mnDatei;
    QMenu* mnBearbeiten;
    QAction *mnOeffnen, *mnAusfuehren, *mnSchliessen, *mnEinfuegen;
    std::unique_ptr<TMediaPlayer> MPlayer;  // made with the first media unit

    // The unit to edit; 0 or less for a new one. After an OK run, the stored unit.
    void SetDocID(int id) { docID_ = id; }
    int DocID() const { return docID_; }
    int LastMaxR = 0;

    void FormShow();
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void mnDateiPopup();
    void mnBearbeitenPopup();
    void mnOeffnenClick();
    void mnAusfuehrenClick();
    void mnEinfuegenClick();
    void dsDocsDataChange();

private:
    int typ() const;
    QString quellen() const;
    int docID_ = 0;
};

extern TFormOnDemand<TFrmEditDoc> FrmEditDoc;
