/*
 * A label-printing window. On the settings page the user sets the margins, the label size, the
 * line spacing and, for each of four lines, up to two fields of the student list (plus free text
 * on the first line) and a bold flag. qrPickerl prints one label per list record, and each of its
 * four TQRExpr lines asks LineText for its text at print time; qrListe is a plain student list
 * reached through a hidden menu. The settings are loaded from the registry key at construction,
 * saved there again on close, and can be saved to and opened from INI files. Every control change
 * calls setModified, and that state decides whether closing asks to save.
 */
#include "printing/uFrmEti.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/IniFile.h"
#include "platform/Menus.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "school/uDmSchule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The window caption while no settings file is loaded.
const QString kCaption = QStringLiteral("Quilmar - Etikettendruck");
// The filter as description/pattern pairs separated by "|".
const QString kFilter = QStringLiteral("INI-Dateien (*.INI)|*.INI|Alle Dateien (*.*)|*.*");

// The layout's defaults, in tenths of a millimetre.
constexpr int kLeft = 100, kTop = 100, kWidth = 485, kHeight = 254;
// The height of each of the four label lines; PrintReport places them vertically from this.
constexpr double kLineHeight = 45;  // a 10 pt line of a label
constexpr double kPadding = 20;     // the lines' distance from the label's left and right edge

const char* const kLineCaptions[] = {"Erste Zeile:", "Zweite Zeile:", "Dritte Zeile:", "Vierte Zeile:"};

// The student list that both reports walk and whose field names fill the combo boxes.
TDataSet& liste() { return dmSchule->ADOquSList; }

}  // namespace

// Opens the list only if it was closed, and records that in openedList_ so that closing the window
// closes only what it opened.
TFrmEti::TFrmEti()
{
    setObjectName("FrmEti");
    SetCaption(kCaption);
    buildSettings();
    buildReports();
    LoadFormPos(this);
    if (!liste().Active()) {
        liste().Open();
        openedList_ = true;
    }
    // Every first-column combo gets each field name of the list, and the second column copies
    // them. The selection changes made here fire the handlers that call setModified; LoadFrom runs
    // last and ends by setting Modified false.
    for (TField* f : liste().Fields())
        for (QComboBox* combo : cb1)
            combo->addItem(f->FieldName());
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < cb1[i]->count(); ++k)
            cb2[i]->addItem(cb1[i]->itemText(k));
        // Index -1 leaves the line empty until LoadFrom selects saved fields.
        cb1[i]->setCurrentIndex(-1);
        cb2[i]->setCurrentIndex(-1);
    }
    // The default work path, which the registry value read in LoadFrom can replace.
    WorkPath = ProgPath + "ETTI/";
    TRegistryIniFile reg(kEtiRegKey);
    LoadFrom(reg, true);
    pcEti->SetActivePage(tsSettings);
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](TCloseAction&) { FormClose(); };
}

// Closes the list only if this window opened it and FormClose hasn't already closed it.
TFrmEti::~TFrmEti()
{
    // The print centre frees the window without closing it.
    if (openedList_)
        liste().Close();
}

void TFrmEti::buildSettings()
{
    QMenu* datei = Menu()->addMenu("&Datei");
    mnNeu = AddMenuItem(datei, "mnNeu", "&Neu", 0, [this](QAction*) { mnNeuClick(); });
    mnOeffnen = AddMenuItem(datei, "mnOeffnen", "Ö&ffnen", 0, [this](QAction*) { mnOeffnenClick(); });
    mnSpeichern = AddMenuItem(datei, "mnSpeichern", "&Speichern", 0, [this](QAction*) { Save(false); });
    mnSpeichernUnter =
        AddMenuItem(datei, "mnSpeichernUnter", "Speichern &unter...", 0, [this](QAction*) { Save(true); });
    QMenu* etiketten = Menu()->addMenu("&Etiketten");
    mnDruck = AddMenuItem(etiketten, "mnDruck", "&Druck", 0, [this](QAction*) { PrintReport(false); });
    mnVorschau = AddMenuItem(etiketten, "mnVorschau", "&Vorschau", 0, [this](QAction*) { PrintReport(true); });
    // The Liste menu is hidden, but its actions are created, so qrListe can still be printed
    // through them.
    QMenu* liste = Menu()->addMenu("Liste");
    liste->menuAction()->setVisible(false);
    mnListeDruck = AddMenuItem(liste, "mnListeDruck", "Druck", 0, [this](QAction*) { qrListe.Print(); });
    mnListeVorschau = AddMenuItem(liste, "mnListeVorschau", "Vorschau", 0, [this](QAction*) { qrListe.Preview(); });

    auto* layout = new QVBoxLayout(Client());
    pcEti = new TPageControl(Client(), "pcEti");
    layout->addWidget(pcEti);
    tsSettings = new TTabSheet(pcEti, "tsSettings", "Einstellungen");
    auto* grid = new QGridLayout(tsSettings);
    grid->addWidget(new QLabel("Angaben in 0,1 mm", tsSettings), 0, 0, 1, 2);
    // Each spin edit takes 0 to 9999 tenths of a millimetre and marks the settings as changed.
    auto spin = [&](const char* name, const char* caption, int value, int row, int column) {
        auto* e = new TSpinEdit(tsSettings, name);
        e->SetMinValue(0);
        e->SetMaxValue(9999);
        e->SetValue(value);
        e->OnChange = [this] { setModified(); };
        grid->addWidget(new QLabel(QString::fromUtf8(caption), tsSettings), row, column);
        grid->addWidget(e, row, column + 1);
        return e;
    };
    seLeft = spin("seLeft", "Rand links", kLeft, 1, 0);
    seTop = spin("seTop", "Rand oben", kTop, 2, 0);
    seWidth = spin("seWidth", "Breite", kWidth, 1, 2);
    seHeight = spin("seHeight", "Höhe", kHeight, 2, 2);
    rgDist = new TRadioGroup(tsSettings, "rgDist", "Zeilenabstand");
    rgDist->SetItems({"klein", "mittel", "groß"});
    rgDist->SetItemIndex(0);
    rgDist->OnClick = [this] { setModified(); };
    grid->addWidget(rgDist, 1, 4, 2, 1);

    ed11 = new QLineEdit(tsSettings);
    ed11->setObjectName("ed11");
    connect(ed11, &QLineEdit::textEdited, this, [this] { setModified(); });
    for (int i = 0; i < 4; ++i) {
        const int row = 3 + i;
        grid->addWidget(new QLabel(kLineCaptions[i], tsSettings), row, 0);
        auto combo = [&](const QString& name) {
            auto* c = new QComboBox(tsSettings);
            c->setObjectName(name);
            connect(c, &QComboBox::currentIndexChanged, this, [this] { setModified(); });
            return c;
        };
        cb1[i] = combo(QStringLiteral("cb1%1").arg(i + 1));
        cb2[i] = combo(QStringLiteral("cb2%1").arg(i + 1));
        cbF[i] = new QCheckBox("fett", tsSettings);
        cbF[i]->setObjectName(QStringLiteral("cbF%1").arg(i + 1));
        connect(cbF[i], &QCheckBox::toggled, this, [this] { setModified(); });
        btnDel[i] = new TButton(tsSettings, QStringLiteral("btnDel%1").arg(i + 1), "Löschen");
        // Clears both fields of the line, and for the first line also the free text.
        btnDel[i]->OnClick = [this, i] {
            cb1[i]->setCurrentIndex(-1);
            cb2[i]->setCurrentIndex(-1);
            if (i == 0)
                ed11->clear();
            setModified();
        };
        auto* line = new QHBoxLayout;
        if (i == 0)
            line->addWidget(ed11);
        line->addWidget(cb1[i]);
        line->addWidget(cb2[i]);
        grid->addLayout(line, row, 1, 1, 3);
        grid->addWidget(cbF[i], row, 4);
        grid->addWidget(btnDel[i], row, 5);
    }
    // Kept hidden; PrintReport reads it to decide whether to show the record count.
    cbInfo = new QCheckBox("Info anzeigen", tsSettings);
    cbInfo->setObjectName("cbInfo");
    cbInfo->setVisible(false);
    grid->addWidget(cbInfo, 7, 0);

    auto* buttons = new QHBoxLayout;
    btnPreview = new TButton(Client(), "btnPreview", "&Vorschau");
    btnPrint = new TButton(Client(), "btnPrint", "&Druck");
    btnClose = new TButton(Client(), "btnClose", "&Schließen");
    buttons->addStretch();
    for (TButton* b : {btnPreview, btnPrint, btnClose})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    btnPreview->OnClick = [this] { PrintReport(true); };
    btnPrint->OnClick = [this] { PrintReport(false); };
    btnClose->OnClick = [this] { Close(); };
}

void TFrmEti::buildReports()
{
    qrPickerl.ReportTitle = "Etiketten";
    qrPickerl.DataSet = &liste();
    DetailBand1 = new TQRBand(&qrPickerl, rbDetail, "DetailBand1");
    for (int i = 0; i < 4; ++i) {
        auto* e = new TQRExpr(DetailBand1, QStringLiteral("QRExpr%1").arg(i + 1));
        // The text is built when each label is printed, so it reflects the settings at that time
        // and the list's current record.
        e->Expression = [this, i] { return LineText(i); };
        e->Font.Size = 10;
        e->Height = kLineHeight;
        e->Left = kPadding;
        e->AutoSize = false;
        e->WordWrap = true;
        QRExpr[i] = e;
    }

    qrListe.ReportTitle = "Schülerliste";
    qrListe.DataSet = &liste();
    auto* header = new TQRBand(&qrListe, rbPageHeader, "PageHeaderBand1");
    header->Height = 80;
    auto* title = new TQRLabel(header, "qrlbTitel");
    title->Caption = "Schülerliste";
    title->AlignToBand = true;
    title->Alignment = taCenter;
    title->Font.Size = 12;
    auto* detail = new TQRBand(&qrListe, rbDetail, "DetailBand2");
    detail->Height = 50;
    auto* number = new TQRSysData(detail, "QRSysData1");
    number->Data = qrsDetailNo;
    // Adds an expression of the default size at the given left position in the list's detail band.
    auto text = [detail](const char* name, std::function<QString()> value, double left) {
        auto* e = new TQRExpr(detail, name);
        e->Expression = std::move(value);
        e->Left = left;
    };
    text(
        "QRFamname", [] { return liste().FieldByName("Famname")->AsString(); }, 100);
    text(
        "QRVorname", [] { return liste().FieldByName("Vorname")->AsString(); }, 700);
    // Deliberately: the class is that of the list, by its short name; the
    // student list has no field "Klasse".
    text(
        "QRKlasse", [] { return dmMain->GetAktKlGrKurz(); }, 1300);
}

QString TFrmEti::LineText(int n) const
{
    QString text = n == 0 ? ed11->text() : QString();
    const QString first = cb1[n]->currentText();
    if (cb1[n]->currentIndex() < 0 || first.isEmpty())
        return text;
    text += liste().FieldByName(first)->DisplayText();
    if (cb2[n]->currentIndex() >= 0 && !cb2[n]->currentText().isEmpty())
        text += "  " + liste().FieldByName(cb2[n]->currentText())->DisplayText();
    return text;
}

void TFrmEti::PrintEtiketten(bool Preview) { PrintReport(Preview); }

void TFrmEti::PrintReport(bool Preview)
{
    // Gives d = 3, 5 or 7 for klein, mittel or groß; no selection (-1) counts as klein.
    const int d = 2 * std::max(0, rgDist->ItemIndex()) + 3;
    TQRPageSetup& page = qrPickerl.Page;
    page.LeftMargin = page.RightMargin = seLeft->Value();
    page.TopMargin = page.BottomMargin = seTop->Value();
    // Deliberately: at least one column, also for a label of width 0 or
    // one wider than the sheet; the count divided by the width.
    const int width = seWidth->Value();
    // Example: a page width of 2100 with a left margin of 100 and labels 485 wide gives 2000 / 485
    // = 4 columns.
    page.Columns = width > 0 ? std::max(1, static_cast<int>((page.Width() - page.LeftMargin) / width)) : 1;
    page.ColumnWidth = width;
    DetailBand1->Height = seHeight->Value();
    // h is half the label height; two lines have to fit into it with room to spare.
    const double h = seHeight->Value() / 2.0;
    const double lh = QRExpr[0]->Height;
    // Example: a height of 180 gives h = 90, which equals 2 × 45, so the warning is shown.
    if (2 * lh >= h) {
        // Deliberately: nothing is printed; the four lines would run into
        // the next label and spoil the sheet.
        MessageDlg("Höhe?", mtWarning, {mbOK});
        return;
    }
    // Example: height 254 and klein give h = 127, gap = (127 - 90) / 7 ≈ 5.29 and top ≈ 26.43, so
    // the lines start at about 26.4, 76.7, 132.3 and 182.6 and the last one ends near 227.6,
    // within 254. There are two gaps between the second and third lines.
    const double gap = (h - 2 * lh) / (10 - d);
    const double top = h - 2 * (lh + gap);
    const double tops[] = {top, top + lh + gap, top + 2 * lh + 3 * gap, top + 3 * lh + 4 * gap};
    // Each line spans the band width less kPadding on each side, and never goes below 0.
    const double lineWidth = std::max(0.0, DetailBand1->Width() - 2 * kPadding);
    for (int i = 0; i < 4; ++i) {
        QRExpr[i]->Top = tops[i];
        QRExpr[i]->Width = lineWidth;
        QRExpr[i]->Font.Style = cbF[i]->isChecked() ? fsBold : 0;
    }
    // Closing and reopening rereads the list before cbInfo counts its records and the report walks
    // through it.
    liste().Close();
    liste().Open();
    if (cbInfo->isChecked())
        MessageDlg(QString::number(liste().RecordCount()) + " Datensätze", mtInformation, {mbOK});
    if (Preview)
        qrPickerl.Preview();
    else
        qrPickerl.Print();
}

// An empty name clears the selection. Otherwise the name is matched case-insensitively, and a name
// that isn't in the list also gives -1.
void TFrmEti::selectField(QComboBox* combo, const QString& name)
{
    combo->setCurrentIndex(name.isEmpty() ? -1 : combo->findText(name, Qt::MatchFixedString));
}

// From the settings store, the work path and the last file name are read first; if that file
// exists, the layout comes from it and the store's own layout keys are ignored. Each missing key
// keeps the control's current value, and rgDist is clamped to 0..2.
void TFrmEti::LoadFrom(TCustomIniFile& ini, bool settingsStore)
{
    if (settingsStore) {
        WorkPath = ini.ReadString("Data", "WorkPath", WorkPath);
        const QString name = ini.ReadString("Data", "Filename", "");
        if (!name.isEmpty() && FileExists(name)) {
            TIniFile file(name);
            LoadFrom(file, false);
            setFile(name);
            return;
        }
    }
    seLeft->SetValue(ini.ReadInteger("Size", "Left", seLeft->Value()));
    seTop->SetValue(ini.ReadInteger("Size", "Top", seTop->Value()));
    seWidth->SetValue(ini.ReadInteger("Size", "Width", seWidth->Value()));
    seHeight->SetValue(ini.ReadInteger("Size", "Height", seHeight->Value()));
    rgDist->SetItemIndex(std::clamp(ini.ReadInteger("Params", "rgDist", rgDist->ItemIndex()), 0, 2));
    for (int i = 0; i < 4; ++i) {
        // Keys 11 to 14 hold the first field of each line, 21 to 24 the second, and F1 to F4 the
        // bold flags.
        selectField(cb1[i], ini.ReadString("Zeilen", QString::number(11 + i), cb1[i]->currentText()));
        selectField(cb2[i], ini.ReadString("Zeilen", QString::number(21 + i), cb2[i]->currentText()));
        cbF[i]->setChecked(ini.ReadBool("Zeilen", QStringLiteral("F%1").arg(i + 1), cbF[i]->isChecked()));
    }
    ed11->setText(ini.ReadString("Zeilen", "Text", ed11->text()));
    Modified = false;
}

// Writes the same keys LoadFrom reads; only the settings store also gets the work path and the
// file name.
void TFrmEti::SaveTo(TCustomIniFile& ini, bool settingsStore)
{
    if (settingsStore) {
        ini.WriteString("Data", "WorkPath", WorkPath);
        ini.WriteString("Data", "Filename", Filename);
    }
    ini.WriteInteger("Size", "Left", seLeft->Value());
    ini.WriteInteger("Size", "Top", seTop->Value());
    ini.WriteInteger("Size", "Width", seWidth->Value());
    ini.WriteInteger("Size", "Height", seHeight->Value());
    ini.WriteInteger("Params", "rgDist", rgDist->ItemIndex());
    for (int i = 0; i < 4; ++i) {
        ini.WriteString("Zeilen", QString::number(11 + i), cb1[i]->currentText());
        ini.WriteString("Zeilen", QString::number(21 + i), cb2[i]->currentText());
        ini.WriteBool("Zeilen", QStringLiteral("F%1").arg(i + 1), cbF[i]->isChecked());
    }
    ini.WriteString("Zeilen", "Text", ed11->text());
    ini.UpdateFile();
}

void TFrmEti::setFile(const QString& name)
{
    Filename = name;
    // Only the file name, without its path, goes into the caption; an empty name brings back
    // kCaption.
    SetCaption(name.isEmpty() ? kCaption : "RERovev: [" + ExtractFileName(name) + "]");
}

// Asks for a name when askName is set or no file is loaded yet. A cancelled dialog or a failed
// write returns false and leaves Filename and Modified as they were, so FormCloseQuery then keeps
// the window open.
bool TFrmEti::Save(bool askName)
{
    QString name = Filename;
    if (askName || name.isEmpty()) {
        ForceDirectories(WorkPath);
        TSaveDialog dialog;
        dialog.InitialDir = WorkPath;
        dialog.DefaultExt = "ini";
        dialog.Filter = kFilter;
        dialog.FileName = ExtractFileName(Filename);
        if (!dialog.Execute())
            return false;
        name = dialog.FileName;
        WorkPath = ExtractFilePath(name);
    }
    try {
        TIniFile file(name);
        SaveTo(file, false);
    } catch (const std::exception& e) {
        MessageDlg("Die Einstellungen konnten nicht gespeichert werden.\r\n" + ExceptionMessage(e), mtError, {mbOK});
        return false;
    }
    setFile(name);
    Modified = false;
    return true;
}

// Forgets the file and resets the label size and every line's fields and bold flag to their
// defaults.
void TFrmEti::mnNeuClick()
{
    setFile(QString());
    seLeft->SetValue(kLeft);
    seTop->SetValue(kTop);
    seWidth->SetValue(kWidth);
    seHeight->SetValue(kHeight);
    for (int i = 0; i < 4; ++i) {
        cb1[i]->setCurrentIndex(-1);
        cb2[i]->setCurrentIndex(-1);
        cbF[i]->setChecked(false);
    }
    Modified = false;
}

void TFrmEti::mnOeffnenClick()
{
    TOpenDialog dialog;
    dialog.InitialDir = WorkPath;
    dialog.DefaultExt = "ini";
    dialog.Filter = kFilter;
    if (!dialog.Execute())
        return;
    WorkPath = ExtractFilePath(dialog.FileName);
    TIniFile file(dialog.FileName);
    LoadFrom(file, false);
    setFile(dialog.FileName);
}

// Asks only when something has changed. "No" closes without saving; "Yes" closes only if Save
// succeeds.
void TFrmEti::FormCloseQuery(bool& canClose)
{
    if (!Modified)
        return;
    if (MessageDlg("Geänderte Einstellungen speichern?", mtConfirmation, {mbYes, mbNo}) == mrYes)
        canClose = Save(false);
}

// Resets openedList_ so the destructor won't close the list again. Saving the settings to the
// store also records Filename, so the next window reloads that file.
void TFrmEti::FormClose()
{
    if (openedList_) {
        liste().Close();
        openedList_ = false;
    }
    SaveFormPos(this);
    TRegistryIniFile reg(kEtiRegKey);
    SaveTo(reg, true);
}
