/*
 * Edits a grade key (TKeyParam) through TSkalaDaten, a text copy of the key's type, point limits
 * and rows of grade, from-bound and to-bound. The free Skala functions load a key into that copy,
 * lay standard bounds, recalculate so the bounds form one chain from 0 to the limit, and write the
 * copy back into a key. They throw EConvertError on values a key may not hold. TfrmSkala reads its
 * controls into the copy (daten), runs these functions and shows the result (zeigen); loading_ is
 * set while it fills controls, so its own change handlers stay quiet. Printing goes through the
 * static OnDrucken callback.
 */
#include "grades/USkala.h"

#include "core/Uflagbox.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/uNotenPunkte.h"
#include "grades/uNotenRoutinen.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

// ---------------------------------------------------------------- the rows

namespace {

double zahl(const QString& text) { return StrToFloat(text); }

QString notenText(const TKeyEntry& e)
{
    // Tendenz 1 appends "+", 2 appends "-", and any other value appends nothing: Note 2 with
    // Tendenz 1 shows as "2+". SkalaSpeichern parses the sign back.
    return FloatToStr(e.Note) + (e.Tendenz == 1 ? "+" : e.Tendenz == 2 ? "-" : "");
}

// Only points and percent keys have from/to bounds. Weighting rows hold weights, and a linear
// key's rows are not written back.
bool hatGrenzen(TKeyArt art) { return art == kaPunkte || art == kaProzent; }

// The upper school grades in points up to 15.
constexpr int kReformPunkte = 15;

// Deliberately: the points and grades of a key are held to what a test can
// have, so that no grade or points table is computed from numbers beyond it.
// A grade lies between 0 (the upper school's lowest) and the highest grade.
double keyNote(const QString& typed, size_t row)
{
    const double note = zahl(typed);
    // With Maxnote 6 the limit is 15, so "16" in the third row fails with "Die 3. Note ...". The
    // row index is zero-based, hence the +1.
    const int hoechste = std::max(Maxnote, kReformPunkte);
    if (note < 0 || note > hoechste)
        throw EConvertError("Die " + IntToStr(int64_t(row) + 1) + ". Note \"" + typed.trimmed() +
                            "\" liegt nicht zwischen 0 und " + IntToStr(hoechste) + ".");
    return note;
}

}  // namespace

std::unique_ptr<TKeyParam> StandardSchluessel(int maxnote)
{
    auto key = std::make_unique<TKeyParam>();
    // A maxnote of 0 or less still gives one row. A maxnote of 5 gives rows with grades 5, 4, 3,
    // 2, 1, and the last row's bound is 100.
    const int n = std::max(maxnote, 1);
    key->SetCount(n);
    for (int i = 0; i < n; ++i)
        key->Entries[i].Note = n - i;
    key->Entries.back().Grenze = 100;
    key->MaxPunkte = 100;
    return key;
}

int SkalaPunkteMax(const TSkalaDaten& d)
{
    const QString text = d.PunkteMax.trimmed();
    // Empty text counts as 0 and then yields 100, while "80" yields 80. The range check is skipped
    // for weighting keys, whose maximum field is disabled.
    const int m = text.isEmpty() ? 0 : StrToInt(text);
    if (d.Art != kaGewichtung && !PunkteImBereich(m))
        throw EConvertError(MaxPunkteAusserhalb(text));
    return m == 0 ? 100 : m;
}

int SkalaPunkteMin(const TSkalaDaten& d)
{
    const int m = StrToInt(d.PunkteMin);
    // The range check applies only to linear keys, the only type whose minimum field is enabled.
    if (d.Art == kaLinear && !PunkteImBereich(m))
        throw EConvertError("Die minimalen Punkte \"" + d.PunkteMin.trimmed() + "\" liegen nicht zwischen 0 und " +
                            IntToStr(MaxPunkteGrenze) + ".");
    return m;
}

void SkalaLaden(TSkalaDaten& d, const TKeyParam& key)
{
    d.Art = key.Art();
    d.PunkteMax = IntToStr(key.MaxPunkte);
    d.PunkteMin = IntToStr(key.Punktemin);
    d.Zeilen.assign(key.Count(), {});
    for (int i = 0; i < key.Count(); ++i) {
        d.Zeilen[i][scNote] = notenText(key.Entries[i]);
        // Each row's from-bound is the previous row's to-bound, and the first row starts at 0. A
        // key stores one bound per entry, but the rows show it as a chain.
        d.Zeilen[i][scVon] = i == 0 ? QStringLiteral("0") : FloatToStr(key.Entries[i - 1].Grenze);
        d.Zeilen[i][scBis] = FloatToStr(key.Entries[i].Grenze);
    }
}

void SkalaStandardGrenzen(TSkalaDaten& d)
{
    // A key of one row has only its last bound, which the recalculation sets.
    const int k = static_cast<int>(d.Zeilen.size()) - 1;
    if (k < 1)
        return;
    // For a points key with maximum 100 and 6 rows: k = 5, start 50, step 10. The to-bounds become
    // 50, 60, 70, 80, 90, each copied into the next row's from-bound, and the last row's 100 comes
    // from SkalaNeuBerechnen. Percent keys start at 50 and step by 50/k.
    int64_t start = 50, step = RoundEps(50.0 / k);
    if (d.Art != kaProzent) {
        const int m = SkalaPunkteMax(d);
        start = RoundEps(m / 2.0);
        step = RoundEps(m / (2.0 * k));
    }
    for (int i = 0; i < k; ++i) {
        const QString bound = IntToStr(start + i * step);
        d.Zeilen[i][scBis] = bound;
        d.Zeilen[i + 1][scVon] = bound;
    }
}

void SkalaNeuBerechnen(TSkalaDaten& d)
{
    auto& rows = d.Zeilen;
    const int n = static_cast<int>(rows.size());
    // For weighting, rows are numbered 1..n and each from-column shows the row's share of the
    // total weight: weights 1, 1, 2 give 25%, 25% and 50%. A total of 0 leaves the shares as they
    // were.
    if (d.Art == kaGewichtung) {
        double total = 0;
        for (int i = 0; i < n; ++i) {
            rows[i][scNote] = IntToStr(i + 1);
            total += zahl(rows[i][scBis]);
        }
        if (total > 0)
            for (auto& row : rows)
                row[scVon] = FixedNote(zahl(row[scBis]) / total * 100, 2) + "%";
    } else if (hatGrenzen(d.Art) && n > 0) {
        const int limit = d.Art == kaProzent ? 100 : SkalaPunkteMax(d);
        const QString limitText = IntToStr(limit);
        // Forces the bounds into one chain from 0 to the limit. Each to-bound is capped at the
        // limit and raised to at least its own from-bound, then copied into the next row's
        // from-bound. With limit 100, to-bounds 40 and 120 in rows 0 and 1 become 40 and 100, and
        // row 2 then starts at 100.
        rows[0][scVon] = QStringLiteral("0");
        rows[n - 1][scBis] = limitText;
        for (int i = 0; i + 1 < n; ++i) {
            if (zahl(rows[i][scBis]) > limit)
                rows[i][scBis] = limitText;
            if (zahl(rows[i][scVon]) > zahl(rows[i][scBis]))
                rows[i][scBis] = rows[i][scVon];
            if (zahl(rows[i][scBis]) != zahl(rows[i + 1][scVon]))
                rows[i + 1][scVon] = rows[i][scBis];
            if (zahl(rows[i + 1][scVon]) > limit)
                rows[i + 1][scVon] = limitText;
        }
    }
    // For every key type, a minimum above the maximum is reset to half of it: maximum 80 with
    // minimum 90 gives 40. These two calls are also where out-of-range point limits throw.
    const int max = SkalaPunkteMax(d);
    if (SkalaPunkteMin(d) > max)
        d.PunkteMin = IntToStr(max / 2);
}

void SkalaKopieren(TSkalaDaten& d, int col, int row)
{
    const int n = static_cast<int>(d.Zeilen.size());
    if (!hatGrenzen(d.Art) || row < 0 || row >= n)
        return;
    // Keeps the chain intact while typing. A changed to-bound is copied into the next row's
    // from-bound, and a changed from-bound into the previous row's to-bound; the first and last
    // rows have only one neighbour.
    if (col == scBis && row + 1 < n)
        d.Zeilen[row + 1][scVon] = d.Zeilen[row][scBis];
    else if (col == scVon && row > 0)
        d.Zeilen[row - 1][scBis] = d.Zeilen[row][scVon];
}

void SkalaSpeichern(const TSkalaDaten& d, int steps, const QString& name, TKeyParam& key)
{
    // Works on a copy and assigns it to key only at the end, so a throw on a bad grade or number
    // leaves key unchanged. The probe in FormCloseQuery relies on this.
    TKeyParam result = key;
    result.SetCount(static_cast<int>(d.Zeilen.size()));
    result.SetName(name.left(KeyNameMax));
    result.MaxPunkte = SkalaPunkteMax(d);
    result.Punktemin = SkalaPunkteMin(d);
    result.SetArt(d.Art);
    result.Steps = steps;
    // A linear key takes only its count, name, limits, type and steps; its entries are not filled
    // from the rows.
    if (d.Art != kaLinear) {
        for (size_t i = 0; i < d.Zeilen.size(); ++i) {
            QString note = d.Zeilen[i][scNote];
            TKeyEntry& e = result.Entries[i];
            e.Tendenz = 0;
            // "+" is checked first, so a text with both signs counts as plus. "2-" gives Note 2
            // with Tendenz 2.
            if (const int plus = note.indexOf(u'+'); plus >= 0) {
                e.Tendenz = 1;
                note.remove(plus, 1);
            } else if (const int minus = note.indexOf(u'-'); minus >= 0) {
                e.Tendenz = 2;
                note.remove(minus, 1);
            }
            // Only points and percent grades are range-checked; weighting rows hold plain row
            // numbers.
            e.Note = hatGrenzen(d.Art) ? keyNote(note, i) : zahl(note);
            e.Grenze = zahl(d.Zeilen[i][scBis]);
        }
    }
    key = result;
}

// ---------------------------------------------------------------- the editor

namespace {

// Creates a named line edit with a tool tip and start text, both given as UTF-8.
QLineEdit* edit(QWidget* parent, const char* name, const char* hint, const char* text)
{
    auto* e = new QLineEdit(QString::fromUtf8(text), parent);
    e->setObjectName(name);
    e->setToolTip(QString::fromUtf8(hint));
    return e;
}

}  // namespace

TfrmSkala::TfrmSkala()
{
    setObjectName("frmSkala");
    SetCaption("Notenschlüssel");
    auto* layout = new QVBoxLayout(Client());
    auto* top = new QGridLayout;
    layout->addLayout(top);
    edBezeichnung = edit(Client(), "edBezeichnung", "", "");
    edBezeichnung->setMaxLength(KeyNameMax);
    top->addWidget(new QLabel("Bezeichnung:", Client()), 0, 0);
    top->addWidget(edBezeichnung, 0, 1, 1, 3);
    rgDetails = new TRadioGroup(Client(), "rgDetails", "Schlüsselart");
    rgDetails->SetItems({"&Punkteschlüssel", "&Gewichtung"});
    top->addWidget(rgDetails, 1, 0, 3, 2);
    rgSubDetails = new TRadioGroup(Client(), "rgSubDetails", "Details");
    rgSubDetails->SetItems({"nach &Punkten", "nach Pro&zent", "&lineare Zuordnung"});
    top->addWidget(rgSubDetails, 1, 2, 3, 2);
    edPunkteMax = edit(Client(), "edPunkteMax", "Maximale Punktezahl", "100");
    edPunkteMin = edit(Client(), "edPunkteMin", "Grenze zur schlechtesten Note", "50");
    cbSteps = new QComboBox(Client());
    cbSteps->setObjectName("cbSteps");
    cbSteps->setToolTip("Abstufung");
    cbSteps->addItems({"Ganze Noten", "0,5 - Schritte", "0,25 - Schritte", "0,2 - Schritte", "0,1 - Schritte"});
    top->addWidget(new QLabel("Punktemax:", Client()), 4, 0);
    top->addWidget(edPunkteMax, 4, 1);
    top->addWidget(new QLabel("Punktemin:", Client()), 4, 2);
    top->addWidget(edPunkteMin, 4, 3);
    top->addWidget(cbSteps, 5, 2, 1, 2);
    lbRowCount = new QLabel("Stufen", Client());
    lbRowCount->setObjectName("lbRowCount");
    seRowCount = new TSpinEdit(Client(), "seRowCount");
    seRowCount->SetMinValue(1);
    seRowCount->SetMaxValue(100);
    top->addWidget(lbRowCount, 5, 0);
    top->addWidget(seRowCount, 5, 1);

    sgSkala = new TMatrix(Client(), "sgSkala");
    sgSkala->SetColCount(3);
    sgSkala->SetFixedCols(0);
    sgSkala->SetRowCount(2);
    sgSkala->SetFixedRows(1);
    sgSkala->SetOptions(sgSkala->Options() | goEditing | goTabs);
    layout->addWidget(sgSkala, 1);

    panLinear = new TPanel(Client(), "panLinear");
    auto* linear = new QVBoxLayout(panLinear);
    auto* info = new QLabel(
        "Noten werden aus den Punkten errechnet. Schlechteste Note bis zum Punktemin, dann "
        "lineare Zuordnung bis Punktemax.",
        panLinear);
    info->setWordWrap(true);
    linear->addWidget(info);
    btnDetails = new TButton(panLinear, "btnDetails", "&Details anzeigen...");
    linear->addWidget(btnDetails, 0, Qt::AlignLeft);
    linear->addStretch();
    layout->addWidget(panLinear, 1);

    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    btnHilfe = new TButton(Client(), "btnHilfe", "Hilfe");
    btnDruck = new TButton(Client(), "btnDruck", "Druck");
    auto* buttons = DialogButtonRow(btnOK, btnCancel);
    buttons->insertWidget(0, btnHilfe);
    buttons->insertWidget(1, btnDruck);
    layout->addLayout(buttons);

    rgDetails->OnClick = [this] { rgDetailsClick(); };
    rgSubDetails->OnClick = [this] { rgDetailsClick(); };
    seRowCount->OnChange = [this] { seRowCountChange(); };
    ConnectGuarded(edPunkteMax, &QLineEdit::editingFinished, this, [this] { neuBerechnen(); });
    ConnectGuarded(edPunkteMin, &QLineEdit::editingFinished, this, [this] { neuBerechnen(); });
    sgSkala->OnChnge = [this](QObject*, int event) { sgSkalaChnge(event); };
    // A committed cell is recalculated once; while typing only the
    // neighbouring bound follows.
    sgSkala->OnSetEditText = [this](QObject*, int, int, const QString&) {
        if (!loading_ && !sgSkala->EditorMode())
            neuBerechnen();
    };
    sgSkala->OnDrawCell = [this](QObject*, int col, int row, const TRect& rect, TGridDrawState state) {
        sgSkalaDrawCell(col, row, rect, state);
    };
    btnDetails->OnClick = [this] { btnDetailsClick(); };
    btnDruck->OnClick = [this] { btnDruckClick(); };
    btnHilfe->OnClick = [] { OpenHelpPage("Korrekturhilfe.htm"); };
    OnShow = [this] { FormShow(); };
    OnResize = [this] { spaltenBreiten(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(460, 480);
    // Ends on a standard key built from Maxnote, so the controls are filled and key_ is set before
    // any caller passes a key.
    SetKey(nullptr);
}

TfrmSkala::~TfrmSkala() = default;

void TfrmSkala::SetKey(TKeyParam* key)
{
    if (!key) {
        // The editor owns a key it builds itself. A key passed in stays the caller's, and GetKey
        // writes into it.
        ownKey_ = StandardSchluessel(Maxnote);
        key = ownKey_.get();
    }
    key_ = key;
    loading_ = true;
    edBezeichnung->setText(key->Name());
    // Steps is clamped to the five entries of cbSteps, 0 to 4.
    cbSteps->setCurrentIndex(std::clamp(key->Steps, 0, cbSteps->count() - 1));
    loading_ = false;
    TSkalaDaten d;
    SkalaLaden(d, *key);
    try {
        SkalaNeuBerechnen(d);
    } catch (const EConvertError&) {
        // A stored key beyond what a test can have is shown as it is; the
        // message comes when it is changed or confirmed.
    }
    zeigen(d);
    artZeigen(d.Art);
}

TKeyParam* TfrmSkala::GetKey()
{
    // Errors are not caught here. When the dialog closed with OK, FormCloseQuery has already run
    // the same steps on copies.
    TSkalaDaten d = daten();
    SkalaNeuBerechnen(d);
    zeigen(d);
    SkalaSpeichern(d, cbSteps->currentIndex(), edBezeichnung->text(), *key_);
    return key_;
}

TSkalaDaten TfrmSkala::daten() const
{
    TSkalaDaten d;
    d.Art = artDerAuswahl();
    d.PunkteMax = edPunkteMax->text();
    d.PunkteMin = edPunkteMin->text();
    // Row 0 of the grid is the header, so there is one data row fewer than the grid's row count.
    d.Zeilen.resize(std::max(sgSkala->RowCount() - 1, 0));
    for (size_t i = 0; i < d.Zeilen.size(); ++i)
        for (int col = scNote; col <= scBis; ++col)
            d.Zeilen[i][col] = sgSkala->Cells(col, static_cast<int>(i) + 1);
    return d;
}

void TfrmSkala::zeigen(const TSkalaDaten& d)
{
    // loading_ keeps the spin edit's and the grid's handlers from reacting to these writes. The
    // grid keeps at least one data row, even for an empty key.
    loading_ = true;
    edPunkteMax->setText(d.PunkteMax);
    edPunkteMin->setText(d.PunkteMin);
    const int n = static_cast<int>(d.Zeilen.size());
    seRowCount->SetValue(std::max(n, 1));
    sgSkala->SetRowCount(std::max(n, 1) + 1);
    for (int i = 0; i < n; ++i)
        for (int col = scNote; col <= scBis; ++col)
            sgSkala->SetCells(col, i + 1, d.Zeilen[i][col]);
    loading_ = false;
}

TKeyArt TfrmSkala::artDerAuswahl() const
{
    // The weighting choice wins whatever the sub-choice is; a sub-choice of none or 0 means
    // points.
    if (rgDetails->ItemIndex() == 1)
        return kaGewichtung;
    switch (rgSubDetails->ItemIndex()) {
    case 1: return kaProzent;
    case 2: return kaLinear;
    default: return kaPunkte;
    }
}

void TfrmSkala::artZeigen(TKeyArt art)
{
    loading_ = true;
    rgDetails->SetItemIndex(art == kaGewichtung ? 1 : 0);
    if (art != kaGewichtung)
        rgSubDetails->SetItemIndex(art == kaProzent ? 1 : art == kaLinear ? 2 : 0);
    else if (rgSubDetails->ItemIndex() < 0)
        rgSubDetails->SetItemIndex(0);
    loading_ = false;
    rgSubDetails->setEnabled(art != kaGewichtung);
    edPunkteMax->setEnabled(art != kaGewichtung);
    // Only linear keys use the minimum. They hide the grid and the row count and show the
    // explanation panel instead.
    edPunkteMin->setEnabled(art == kaLinear);
    const bool linear = art == kaLinear;
    sgSkala->setVisible(!linear);
    seRowCount->setVisible(!linear);
    lbRowCount->setVisible(!linear);
    panLinear->setVisible(linear);
    const bool gewichtung = art == kaGewichtung;
    lbRowCount->setText(gewichtung ? "Bsp./Teilnoten" : "Stufen");
    seRowCount->setToolTip(gewichtung ? "Anzahl der Beispiele bzw. Teilnoten" : "Anzahl der (Noten-)Stufen");
    const QString unit = art == kaProzent ? "%" : "Punkte";
    sgSkala->SetCells(scNote, 0, gewichtung ? "Nr" : "Note");
    sgSkala->SetCells(scVon, 0, gewichtung ? "Prozent" : "von (>=) ... " + unit);
    sgSkala->SetCells(scBis, 0, gewichtung ? "Gewichtung" : "bis (<) ... " + unit);
    spaltenBreiten();
}

void TfrmSkala::spaltenBreiten()
{
    // Deliberately: a weighting key shows its column of shares too; they are
    // computed for nothing else.
    const int w = sgSkala->viewport()->width() / 5 - 1;
    // The widths are split 1:2:2: a viewport 400 pixels wide gives w = 79 and columns of 79, 158
    // and 158.
    sgSkala->SetColWidths(scNote, w);
    sgSkala->SetColWidths(scVon, 2 * w);
    sgSkala->SetColWidths(scBis, 2 * w);
}

void TfrmSkala::neuBerechnen()
{
    TSkalaDaten d = daten();
    SkalaNeuBerechnen(d);
    zeigen(d);
}

void TfrmSkala::rgDetailsClick()
{
    if (loading_)
        return;
    TSkalaDaten d = daten();
    const TKeyArt art = artDerAuswahl();
    d.Art = art;
    // Switching to weighting renumbers the rows and resets every weight to 1. Switching to points
    // or percent takes each row's grade from the stored key, leaves rows beyond its entries with
    // an empty grade, and lays standard bounds. Linear keeps the rows as they are.
    if (art == kaGewichtung) {
        for (size_t i = 0; i < d.Zeilen.size(); ++i) {
            d.Zeilen[i][scNote] = IntToStr(static_cast<int>(i) + 1);
            d.Zeilen[i][scBis] = QStringLiteral("1");
        }
    } else if (art != kaLinear) {
        for (size_t i = 0; i < d.Zeilen.size(); ++i)
            d.Zeilen[i][scNote] = i < key_->Entries.size() ? notenText(key_->Entries[i]) : QString();
        SkalaStandardGrenzen(d);
    }
    zeigen(d);
    artZeigen(art);
    // zeigen and artZeigen run first, so that neuBerechnen reads the new type and rows back from
    // the controls.
    neuBerechnen();
}

void TfrmSkala::seRowCountChange()
{
    if (loading_)
        return;
    TSkalaDaten d = daten();
    const size_t n = static_cast<size_t>(seRowCount->Value());
    const size_t old = d.Zeilen.size();
    // Shrinking drops rows from the end. New weighting rows get their number and weight 1; other
    // new rows get an empty grade and bounds of 0, which the recalculation then ties into the
    // chain.
    d.Zeilen.resize(n);
    for (size_t i = old; i < n; ++i) {
        if (d.Art == kaGewichtung)
            d.Zeilen[i] = {IntToStr(static_cast<int>(i) + 1), QString(), QStringLiteral("1")};
        else
            d.Zeilen[i] = {QString(), QStringLiteral("0"), QStringLiteral("0")};
    }
    zeigen(d);
    neuBerechnen();
}

void TfrmSkala::sgSkalaChnge(int event)
{
    // The high 16 bits of event carry the notification code; only EN_CHANGE from the cell editor
    // is handled.
    if (loading_ || (event >> 16) != EN_CHANGE)
        return;
    TSkalaDaten d = daten();
    // Grid row 1 is data row 0.
    const int row = sgSkala->Row() - 1;
    SkalaKopieren(d, sgSkala->Col(), row);
    // Only the neighbour changes; the cell being typed in stays as typed.
    for (int r : {row - 1, row + 1})
        if (r >= 0 && r < static_cast<int>(d.Zeilen.size()))
            for (int col : {scVon, scBis})
                sgSkala->SetCells(col, r + 1, d.Zeilen[r][col]);
}

void TfrmSkala::sgSkalaDrawCell(int col, int row, const TRect& rect, int state)
{
    // The start of a row follows from the row before: drawn in grey.
    if (col != scVon || row < 1 || (state & gdSelected))
        return;
    TCanvas* canvas = sgSkala->Canvas();
    canvas->Font.SetColor(clGray);
    canvas->TextRect(rect, rect.Left + 2, rect.Top + 2, sgSkala->Cells(col, row));
}

void TfrmSkala::btnDetailsClick()
{
    // Works on a copy of key_, so viewing the details changes nothing in the key being edited.
    TKeyParam shown = *key_;
    TSkalaDaten d = daten();
    SkalaNeuBerechnen(d);
    SkalaSpeichern(d, cbSteps->currentIndex(), edBezeichnung->text(), shown);
    ShowNotenPunkte(shown);
}

void TfrmSkala::FormShow()
{
    spaltenBreiten();
    // Only a key without a name, such as a new one, gets standard bounds and the name "NEU"; a
    // named key is shown as loaded.
    if (!edBezeichnung->text().isEmpty())
        return;
    TSkalaDaten d = daten();
    SkalaStandardGrenzen(d);
    SkalaNeuBerechnen(d);
    zeigen(d);
    edBezeichnung->setText("NEU");
}

void TfrmSkala::FormCloseQuery(bool& canClose)
{
    // The checks run only when closing with OK; any other close goes through unchecked.
    if (ModalResult() != mrOk)
        return;
    const TSkalaDaten d = daten();
    // Linear keys have no grade rows to fill, so only the other types need a grade in every row.
    if (d.Art != kaLinear)
        for (const auto& row : d.Zeilen)
            if (row[scNote].trimmed().isEmpty()) {
                MessageDlg("Es fehlen noch Werte.", mtError, {mbOK});
                canClose = false;
                return;
            }
    // What does not read as a number is said now, while the editor is open.
    try {
        // The probe runs on copies, so key_ changes only later, in GetKey.
        TKeyParam probe = *key_;
        TSkalaDaten checked = d;
        SkalaNeuBerechnen(checked);
        SkalaSpeichern(checked, cbSteps->currentIndex(), edBezeichnung->text(), probe);
    } catch (const EConvertError& e) {
        MessageDlg(e.Message, mtError, {mbOK});
        canClose = false;
    }
}

// Static, so one printing handler serves every editor; while it is unset, the print button does
// nothing.
std::function<void(const TSkalaDruck&)> TfrmSkala::OnDrucken;

namespace {

// Removes the '&' shortcut markers: "&Gewichtung" becomes "Gewichtung".
QString ohneKuerzel(QString caption) { return caption.remove(u'&'); }

// The points table of a linear key, the points that give the same grade
// one after another in one row.
void punkteTabelle(const TKeyParam& key, TSkalaDruck& druck)
{
    TStringGrid grid(nullptr, "sgDruck");
    grid.SetColCount(2);
    // When FillNotenPunkteGrid reports failure, the table stays empty, without even its headers.
    if (!FillNotenPunkteGrid(key, grid, 0, 0))
        return;
    druck.Spalten[0] << QStringLiteral("Punkte");
    druck.Spalten[1] << QStringLiteral("Note");
    for (int row = 0; row < grid.RowCount();) {
        int last = row;
        // Rows with grades "6", "6", "5" at points 0, 1, 2 print as "0 - 1" with 6 and "2" with 5.
        while (last + 1 < grid.RowCount() && grid.Cells(1, last + 1) == grid.Cells(1, row))
            ++last;
        druck.Spalten[0] << (last == row ? grid.Cells(0, row) : grid.Cells(0, row) + " - " + grid.Cells(0, last));
        druck.Spalten[1] << grid.Cells(1, row);
        row = last + 1;
    }
}

}  // namespace

TSkalaDruck TfrmSkala::DruckDaten()
{
    // Recalculates and shows the values first, so the print matches the corrected editor; errors
    // from the recalculation are not caught here.
    TSkalaDaten d = daten();
    SkalaNeuBerechnen(d);
    zeigen(d);
    TSkalaDruck druck;
    druck.Name = edBezeichnung->text().left(KeyNameMax);
    const bool linear = d.Art == kaLinear;
    druck.Zeilen << "Schlüsselart: " + ohneKuerzel(rgDetails->Items().value(rgDetails->ItemIndex()))
                 << "Details: " + ohneKuerzel(rgSubDetails->Items().value(rgSubDetails->ItemIndex()))
                 << "Stufen: " + (linear ? cbSteps->currentText() : IntToStr(static_cast<int>(d.Zeilen.size())))
                 << "Punktemaximum: " + edPunkteMax->text() << "Punkteminimum: " + edPunkteMin->text();
    if (linear) {
        // For a linear key, the printed table is computed from a copy holding the current
        // settings, and key_ stays unchanged.
        TKeyParam shown = *key_;
        SkalaSpeichern(d, cbSteps->currentIndex(), edBezeichnung->text(), shown);
        punkteTabelle(shown, druck);
        return druck;
    }
    for (int col = scNote; col <= scBis; ++col) {
        // Each printed column starts with the grid's header text, which artZeigen sets for the key
        // type.
        druck.Spalten[col] << sgSkala->Cells(col, 0);
        for (const auto& row : d.Zeilen)
            druck.Spalten[col] << row[col];
    }
    return druck;
}

void TfrmSkala::btnDruckClick()
{
    if (OnDrucken)
        OnDrucken(DruckDaten());
}
