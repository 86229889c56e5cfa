#include "grades/uFrmNote.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "grades/uDmNoten.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The part grades' rows and the least number of their columns.
enum TBytesZeile { bzWert = 0, bzAnm = 1 };
constexpr int kMinTeilnoten = 10;
constexpr int kTeilnoteBreite = 34;

// The list of test titles is read when it drops down, so it holds the titles
// of tests stored since the dialog opened; the typed title stays.
class TBezeichnungCombo : public QComboBox {
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        const QString text = currentText();
        if (dmMain)
            dmNoten->FillArbeitBezeichnungen(this);
        setEditText(text);
        QComboBox::showPopup();
    }
};

QLabel* label(QWidget* parent, const QString& caption, QWidget* buddy = nullptr)
{
    auto* l = new QLabel(caption, parent);
    if (buddy)
        l->setBuddy(buddy);
    return l;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, int width = 0)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// A whole number in the field; an empty field counts 0.
bool fieldInt(const QLineEdit* edit, int& value)
{
    const QString text = edit->text().trimmed();
    if (text.isEmpty()) {
        value = 0;
        return true;
    }
    return TryStrToInt(text, value);
}

// The state of a test as the dialog found it: every field, the key included.
struct TGruppenStand {
    TNotengruppe felder;  // holds the plain fields
    int keyID = 0;
    QByteArray keyInfo, punkteVerteilung;

    explicit TGruppenStand(const TNotengruppe& g)
        : keyID(g.KeyID()), keyInfo(g.KeyInfo()), punkteVerteilung(g.PunkteVerteilung())
    {
        kopiere(g, felder);
    }
    void restore(TNotengruppe& g) const
    {
        kopiere(felder, g);
        g.SetKeyID(keyID);
        g.SetKeyInfo(keyInfo);
        g.SetPunkteVerteilung(punkteVerteilung);
    }
    static void kopiere(const TNotengruppe& from, TNotengruppe& to)
    {
        to.Slot = from.Slot;
        to.Gewicht = from.Gewicht;
        to.Bezeichnung = from.Bezeichnung;
        to.JSubID = from.JSubID;
        to.MaxPunkte = from.MaxPunkte;
        to.TypID = from.TypID;
        to.FID = from.FID;
        to.NGFlags = from.NGFlags;
        to.NGID = from.NGID;
        to.JID = from.JID;
        to.Anmerkung = from.Anmerkung;
        to.Datum = from.Datum;
        to.KGID = from.KGID;
        to.STypID = from.STypID;
    }
};

}  // namespace

TFrmNote::TFrmNote(QWidget* parent) : TForm(parent)
{
    setObjectName("FrmNote");
    SetCaption("Note");
    SetBorderStyle(bsDialog);
    QWidget* c = Client();
    auto* layout = new QVBoxLayout(c);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);

    lbNID = new QLabel("NID: ", c);
    lbNID->setObjectName("lbNID");
    edNote = lineEdit(c, "edNote", 60);
    cbDeleted = new QCheckBox("Gelöscht", c);
    cbDeleted->setObjectName("cbDeleted");
    edGewicht = lineEdit(c, "edGewicht", 60);
    cbBezeichnung = new TBezeichnungCombo(c);
    cbBezeichnung->setObjectName("cbBezeichnung");
    cbBezeichnung->setEditable(true);
    cbBezeichnung->setInsertPolicy(QComboBox::NoInsert);
    cbBezeichnung->setMinimumWidth(220);
    dtDatum = new TDateTimePicker(c, "dtDatum");
    seJSubID = new TSpinEdit(c, "seJSubID");
    edPunkte = lineEdit(c, "edPunkte", 60);
    edMaxPunkte = lineEdit(c, "edMaxPunkte", 60);
    edProzent = lineEdit(c, "edProzent", 60);
    edProzent->setReadOnly(true);
    edAnm = lineEdit(c, "edAnm");

    grid->addWidget(label(c, "&Note:", edNote), 0, 0);
    grid->addWidget(edNote, 0, 1);
    grid->addWidget(cbDeleted, 0, 2);
    grid->addWidget(lbNID, 0, 3, 1, 3, Qt::AlignRight);
    grid->addWidget(label(c, "&Gewicht:", edGewicht), 1, 0);
    grid->addWidget(edGewicht, 1, 1);
    grid->addWidget(label(c, "&Bezeichnung", cbBezeichnung), 2, 0);
    grid->addWidget(cbBezeichnung, 2, 1, 1, 5);
    grid->addWidget(label(c, "&Datum", dtDatum), 3, 0);
    grid->addWidget(dtDatum, 3, 1);
    grid->addWidget(label(c, "Halbjahr", seJSubID), 3, 2, Qt::AlignRight);
    grid->addWidget(seJSubID, 3, 3);
    grid->addWidget(label(c, "&Punkte", edPunkte), 4, 0);
    grid->addWidget(edPunkte, 4, 1);
    auto* von = new QHBoxLayout;
    von->addWidget(label(c, "von"));
    von->addWidget(label(c, "ma&x. Punkte", edMaxPunkte));
    grid->addLayout(von, 4, 2, Qt::AlignRight);
    grid->addWidget(edMaxPunkte, 4, 3);
    grid->addWidget(label(c, "="), 4, 4, Qt::AlignRight);
    grid->addWidget(edProzent, 4, 5);
    grid->addWidget(label(c, "An&merkung:", edAnm), 5, 0);
    grid->addWidget(edAnm, 5, 1, 1, 5);
    grid->addWidget(label(c, "Prüfer:"), 6, 0);
    grid->setColumnStretch(5, 1);

    sgBytes = new TStringGrid(c, "sgBytes");
    sgBytes->SetDefaultColWidth(kTeilnoteBreite);
    sgBytes->SetColCount(1 + kMinTeilnoten);
    sgBytes->SetRowCount(2);
    sgBytes->SetFixedCols(1);
    sgBytes->SetFixedRows(0);
    sgBytes->SetOptions(sgBytes->Options() | goEditing);
    sgBytes->SetScrollBars(ssHorizontal);
    sgBytes->SetCells(0, bzWert, "Teilnoten");
    sgBytes->SetCells(0, bzAnm, "Anm. (max. 3 Zeichen)");
    layout->addWidget(label(c, "De&tails", sgBytes));
    layout->addWidget(sgBytes);

    btnOK = MakeOkButton(c);
    btnCancel = MakeCancelButton(c);
    layout->addLayout(DialogButtonRow(btnOK, btnCancel));

    seJSubID->SetMinValue(1);
    seJSubID->SetMaxValue(dmMain ? dmMain->GetHJCount() : 2);
    fitBytesGrid();
    OnShow = [this] { fitBytesGrid(); };
    OnResize = [this] { fitBytesGrid(); };

    connect(edNote, &QLineEdit::textChanged, this, TApplication::Guarded([this] { edNoteChange(); }));
    ConnectGuarded(cbDeleted, &QCheckBox::clicked, this, [this] { cbDeletedClick(); });
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

// The heading column takes what the part grades leave of the grid's width,
// and the dialog is wide enough for the heading to be read; the grid is as
// high as its two rows and, when more part grades need it, the scroll bar.
void TFrmNote::fitBytesGrid()
{
    const int others = kMinTeilnoten * (sgBytes->DefaultColWidth() + 1);
    const int frame = 2 * sgBytes->frameWidth();
    const int heading = sgBytes->fontMetrics().horizontalAdvance(sgBytes->Cells(0, bzAnm)) + 12;
    const QMargins margins = Client()->layout()->contentsMargins();
    // The grid lines of the columns want a few pixels more than their widths.
    constexpr int kLinien = 4;
    setMinimumWidth(heading + others + kLinien + frame + margins.left() + margins.right());
    sgBytes->SetColWidths(0, std::max(sgBytes->viewport()->width() - others - kLinien, heading));
    const bool scrolls = sgBytes->ColCount() > 1 + kMinTeilnoten;
    sgBytes->setFixedHeight(2 * (sgBytes->DefaultRowHeight() + 1) + frame +
                            (scrolls ? sgBytes->horizontalScrollBar()->sizeHint().height() : 0));
}

void TFrmNote::SetNote(TNote* note)
{
    note_ = note;
    ShowNote();
}

void TFrmNote::ShowNote()
{
    if (!note_)
        return;
    TNotengruppe& g = note_->GetNotengruppe();
    updating_ = true;
    lbNID->setText("NID: " + IntToStr(note_->NID));
    edNote->setText(note_->GetText());
    updating_ = false;
    cbDeleted->setChecked(note_->IsDeleted());
    edGewicht->setText(FloatToStr(g.Gewicht));
    cbBezeichnung->setEditText(g.Bezeichnung);
    edPunkte->setText(IntToStr(note_->Punkte));
    edMaxPunkte->setText(IntToStr(g.GetMaxPunkte()));
    dtDatum->setDate(DateTimeToQDate(g.Datum));
    edAnm->setText(note_->Anm1);
    const int n = note_->TeilnotenCount();
    sgBytes->SetColCount(1 + std::max(kMinTeilnoten, n));
    for (int col = 1; col < sgBytes->ColCount(); ++col) {
        sgBytes->SetCells(col, bzWert, QString());
        sgBytes->SetCells(col, bzAnm, QString());
    }
    for (int i = 0; i < n; ++i) {
        const TTeilnote t = note_->GetTeilnote(i);
        sgBytes->SetCells(i + 1, bzWert, FloatToStrX(t.Wert));
        sgBytes->SetCells(i + 1, bzAnm, t.Text());
    }
    // Deliberately: a year part beyond the year's parts (the year lost parts
    // since) or before the first is shown as it is, so that OK keeps it.
    seJSubID->SetMinValue(std::min(1, g.JSubID));
    seJSubID->SetMaxValue(std::max(dmMain ? dmMain->GetHJCount() : 2, g.JSubID));
    seJSubID->SetValue(g.JSubID);
    fitBytesGrid();
}

bool TFrmNote::SaveNote()
{
    if (!note_)
        return true;
    note_->SetDeleted(cbDeleted->isChecked());
    if (note_->IsDeleted())
        return true;
    const bool result = note_->SetText(edNote->text());
    TNotengruppe& g = note_->GetNotengruppe();
    double gewicht = 0;
    if (TryStrToFloat(edGewicht->text(), gewicht))
        g.Gewicht = gewicht;
    g.Bezeichnung = cbBezeichnung->currentText();
    int punkte = 0;
    if (fieldInt(edPunkte, punkte))
        note_->Punkte = punkte;
    if (fieldInt(edMaxPunkte, punkte))
        g.MaxPunkte = punkte;
    g.Datum = QDateToDateTime(dtDatum->date());
    g.JSubID = seJSubID->Value();
    note_->Anm1 = edAnm->text();

    int n = 0;
    for (int col = 1; col < sgBytes->ColCount(); ++col)
        if (!sgBytes->Cells(col, bzWert).trimmed().isEmpty() || !sgBytes->Cells(col, bzAnm).isEmpty())
            n = col;
    note_->SetTeilnotenCount(n);
    for (int i = 0; i < n; ++i) {
        TTeilnote t;
        double wert = 0;
        t.Wert = TryStrToFloat(sgBytes->Cells(i + 1, bzWert), wert) ? static_cast<float>(wert) : 0.0f;
        t.SetText(sgBytes->Cells(i + 1, bzAnm));
        note_->SetTeilnote(i, t);
    }
    return result;
}

void TFrmNote::edNoteChange()
{
    if (updating_ || !note_)
        return;
    note_->SetText(edNote->text());
}

void TFrmNote::cbDeletedClick()
{
    if (!note_)
        return;
    note_->SetDeleted(cbDeleted->isChecked());
    updating_ = true;
    edNote->setText(note_->GetText());
    updating_ = false;
}

namespace {
// The most a part grade can be: the points of a task are kept in a 16-bit column.
constexpr double kMaxTeilnote = 32767;
}  // namespace

// Deliberately: a weight, points or part grade that is no number is refused
// with a message, instead of keeping the old value or 0 without a word; so is
// a negative weight, which would move every average outside the scale, and a
// part grade larger than any task can give.
bool TFrmNote::checkNumbers()
{
    double wert = 0;
    int punkte = 0;
    QWidget* falsch = nullptr;
    QString text;
    if (!TryStrToFloat(edGewicht->text(), wert)) {
        falsch = edGewicht;
        text = "Das Gewicht \"" + edGewicht->text() + "\" ist keine Zahl.";
    } else if (wert < 0) {
        falsch = edGewicht;
        text = "Das Gewicht \"" + edGewicht->text() + "\" darf nicht negativ sein.";
    } else if (!fieldInt(edPunkte, punkte)) {
        falsch = edPunkte;
        text = "Die Punkte \"" + edPunkte->text() + "\" sind keine ganze Zahl.";
    } else if (!fieldInt(edMaxPunkte, punkte)) {
        falsch = edMaxPunkte;
        text = "Die maximalen Punkte \"" + edMaxPunkte->text() + "\" sind keine ganze Zahl.";
    } else {
        for (int col = 1; col < sgBytes->ColCount() && !falsch; ++col) {
            const QString zelle = sgBytes->Cells(col, bzWert);
            const QString teilnote = "Die " + IntToStr(col) + ". Teilnote \"" + zelle + "\" ";
            if (zelle.trimmed().isEmpty())
                continue;
            if (!TryStrToFloat(zelle, wert))
                text = teilnote + "ist keine Zahl.";
            else if (std::abs(wert) > kMaxTeilnote)
                text = teilnote + "ist zu groß.";
            else
                continue;
            falsch = sgBytes;
            sgBytes->SetCol(col);
            sgBytes->SetRow(bzWert);
        }
    }
    if (!falsch)
        return true;
    MessageDlg(text, mtError, {mbOK});
    falsch->setFocus();
    return false;
}

void TFrmNote::FormCloseQuery(bool& canClose)
{
    if (ModalResult() != mrOk || !note_)
        return;
    if (cbDeleted->isChecked()) {
        SaveNote();
        return;
    }
    if (!checkNumbers()) {
        canClose = false;
        return;
    }
    if (!SaveNote()) {
        MessageDlg("Fehler beim Umwandlen von Werten.", mtError, {mbOK});
        canClose = false;
        return;
    }
    const bool reformiert = dmMain && dmMain->IsReformiert();
    if (!TNote::IsValidOrEmptyAny(*note_, reformiert, Maxnote)) {
        MessageDlg("Ungültiger Wert für Note/Punkte.", mtError, {mbOK});
        canClose = false;
    }
}

// Deliberately: Cancel leaves the grade and its test as they were; what the
// dialog parsed while typing would otherwise show in averages never saved.
bool EditNote(TNote& note, QWidget* parent)
{
    const TNote vorher = note;
    const TGruppenStand gruppe(note.GetNotengruppe());
    TFrmNote dialog(parent);
    dialog.SetNote(&note);
    if (dialog.ShowModal() == mrOk)
        return true;
    note = vorher;
    gruppe.restore(note.GetNotengruppe());
    return false;
}
