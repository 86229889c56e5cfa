#pragma once
// The print centre: one dialog with a page per kind of printed document.

#include "platform/ComCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

class QComboBox;
class TButton;

class TFrmPrinter : public TForm {
public:
    TFrmPrinter();
    TPageControl* pcPrint;
    TTabSheet* tsTermine;
    TTabSheet* tsUPL;
    TTabSheet* tsSchueler;
    TTabSheet* tsNoten;
    TTabSheet* tsEinstellungen;
    QComboBox* cbKlGrSList;
    QComboBox* cbKlGrNList;
    QComboBox* cbFachNList;
    QComboBox* cbSchueler;
    TButton* btnCancel;
    void WMSelectionChanged(TMessage& msg);

    // Word wrapping shared by the page renderers. CutNextWord takes the text
    // up to the first blank or line feed off S and answers it trimmed.
    static QString CutNextWord(QString& S);
    // Draws Text into Rect, word by word when WordWrap (a line only when it
    // fits completely), else as one clipped line; answers the height used.
    static int TextInRect(const QString& Text, bool WordWrap, int LineHeight, TRect Rect, TCanvas& Canvas);
    // Each line of Text word-wrapped below the previous; answers the height.
    static int TextLinesInRect(const QString& Text, TCanvas& Canvas, int LineHeight, TRect Rect);
};

extern TFrmPrinter* FrmPrinter;
