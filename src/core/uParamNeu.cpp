/*
 * Runs the editor of one lookup-list row. EditParam fills the dialog from the stored row when
 * editing, shows it modally and, after OK, hands the row as loaded and the typed values to
 * dmMain->SaveParam, then refreshes the lists. The dialog's close query checks the name before an
 * OK may close it. The colour rectangle paints the dialog's Color field through a reference, so
 * btnColorClick only has to change Color and repaint.
 */
#include "core/uParamNeu.h"

#include "core/uDmMain.h"
#include "core/uUtils.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The chosen colour, filled and outlined in black.
class TColorRect : public QWidget {
public:
    // Keeps a reference to the owner's int, not a copy, so each paint shows the colour chosen
    // last; that int must live as long as the widget.
    TColorRect(QWidget* parent, const int& color) : QWidget(parent), color_(color) { setObjectName("shColor"); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TCanvas canvas(&painter);
        canvas.Brush.SetColor(color_);
        canvas.Pen.SetColor(clBlack);
        canvas.Rectangle(0, 0, width(), height());
    }

private:
    const int& color_;
};

// Names the list kind for the caption; a kind not listed here gives an empty name, so the caption
// reads "QM:  (neu)".
QString kindName(int PTyp)
{
    switch (PTyp) {
    case ptFach: return "Fach";
    case ptKlasse: return "Klasse";
    case ptNotentyp: return "Notentyp";
    case ptReligion: return "Religion";
    case ptSprache: return "Sprache";
    case ptLand: return "Land";
    case ptJahr: return "Jahr";
    default: return QString();
    }
}

}  // namespace

TFrmParamNeu::TFrmParamNeu()
{
    setObjectName("FrmParamNeu");
    SetCaption("Neuer Parameter");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Bezeichnung (20)", Client()), 0, 0);
    edBezeichnung = new QLineEdit(Client());
    edBezeichnung->setObjectName("edBezeichnung");
    grid->addWidget(edBezeichnung, 1, 0);
    shColor = new TColorRect(Client(), Color);
    grid->addWidget(shColor, 1, 1);
    grid->addWidget(new QLabel("Anmerkung", Client()), 2, 0);
    edAnmerkung = new QPlainTextEdit(Client());
    edAnmerkung->setObjectName("edAnmerkung");
    grid->addWidget(edAnmerkung, 3, 0);
    btnColor = new TButton(Client(), "btnColor", "Farbe zuordnen...");
    btnColor->OnClick = [this] { btnColorClick(); };
    grid->addWidget(btnColor, 3, 1, Qt::AlignTop);
    layout->addLayout(grid);

    btnOK = MakeOkButton(Client(), "Anlegen");
    btnCancel = MakeCancelButton(Client());
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));

    // The checks run only when closing with OK; cancelling closes without them. A name of only
    // spaces counts as empty, but the length check counts the untrimmed text, so 19 letters plus
    // two trailing spaces (21 characters) is refused.
    OnCloseQuery = [this](bool& canClose) {
        if (ModalResult() != mrOk)
            return;
        if (edBezeichnung->text().trimmed().isEmpty()) {
            MessageDlg("Der neue Parameter muss einen Namen bekommen.", mtError, {mbOK});
            canClose = false;
        } else if (edBezeichnung->text().length() > ParamNameMax) {
            MessageDlg("Die Bezeichnung darf höchstens " + IntToStr(ParamNameMax) + " Zeichen lang sein.", mtError,
                       {mbOK});
            canClose = false;
        }
    };
    // Stays hidden until EditParam decides by the list kind.
    SetColorOffered(false);
    resize(360, 200);
}

void TFrmParamNeu::SetColorOffered(bool offered)
{
    ColorOffered = offered;
    btnColor->setVisible(offered);
    shColor->setVisible(offered);
}

void TFrmParamNeu::btnColorClick()
{
    TColorDialog dialog;
    dialog.Color = Color;
    if (!dialog.Execute())
        return;
    Color = dialog.Color;
    shColor->update();
}

int EditParam(int PTyp, int PID)
{
    TFrmParamNeu dialog;
    dialog.PID = PID;
    // Only subjects and grade types carry a colour, which is kept in the row's Flags.
    dialog.SetColorOffered(PTyp == ptFach || PTyp == ptNotentyp);
    // Stays default-built for a new row; for an edit it holds the row as loaded, which SaveParam
    // gets beside the typed values.
    TdmMain::TParamRow shown;
    if (PID > 0) {
        shown = dmMain->GetParam(PTyp, PID);
        dialog.edBezeichnung->setText(shown.Bezeichnung);
        dialog.edAnmerkung->setPlainText(shown.Anmerkung);
        dialog.Color = shown.Flags;
    }
    const QString kind = kindName(PTyp);
    dialog.SetCaption(PID > 0 ? "QM: " + kind + " bearbeiten" : "QM: " + kind + " (neu)");
    dialog.btnOK->setText(PID > 0 ? "Speichern" : "Anlegen");
    if (dialog.ShowModal() != mrOk)
        return -1;

    try {
        // Without a colour offer, the colour passed is 0, whatever Color holds.
        dmMain->SaveParam(
            PTyp, PID, shown,
            {dialog.edBezeichnung->text(), dialog.edAnmerkung->toPlainText(), dialog.ColorOffered ? dialog.Color : 0},
            dialog.ColorOffered);
    } catch (const ERowChanged&) {
        // The lists show what the other copy stored before the user is told.
        dmMain->RefreshLists(PTyp);
        throw;
    }
    dmMain->RefreshLists(PTyp);
    if (PTyp == ptNotentyp) {
        // What a posted grade type sets off: the test-type selectors and the
        // grade-type blocks take the new or renamed type.
        dmMain->RefreshLTypenCombos();
        if (Application->MainForm)
            PostMessage(Application->MainForm->Handle(), WM_PARAMSCHANGED, 0, 0);
    }
    // For an edit this is the kind's highest PID, which need not be the edited row's.
    return dmMain->GetMaxParamID(PTyp);
}
