/*
 * Builds and drives the print dialog: five tabbed pages whose print and preview buttons route to
 * page renderers, report forms or the shared preview and print loops. The constructor builds each
 * page, wires its controls, registers the dialog as print handler of the calendar and
 * lesson-planning windows and ends with FormCreate, which loads the saved values into the controls
 * and takes up the current printer's settings. Printer settings move between the stored settings
 * and the controls only through showPrinterSettings and takePrinterSettings, while copies and bin
 * reach the printer at once through applyJobSettings. FormShow opens the lesson queries on the
 * data module each time the dialog appears, and FormClose writes the dialog's state back.
 */
#include "printing/uFrmPrinter.h"

#include "calendar/uCalendar.h"
#include "calendar/uKlGrFach.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "grades/uFraKorrektur.h"
#include "planning/uUPL.h"
#include "platform/ExtCtrls.h"
#include "platform/PrintDlg.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/uFrmEnd.h"
#include "printing/uFrmEti.h"
#include "printing/uFrmPrev.h"
#include "printing/uFrmReports.h"
#include "printing/uFrmReportsN.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

TFormOnDemand<TFrmPrinter> FrmPrinter;

namespace {

// The list order fixes the bit each field gets in FieldMask: item i sets bit i, so "Adresse" is 1
// and "Klasse" is 128.
const QStringList kZusatzfelder = {"Adresse",    "TelefonNr.",   "Muttersprache", "Religion", "Staatsbürgerschaft",
                                   "Geschlecht", "Geburtsdatum", "Klasse"};

QComboBox* comboRow(QWidget* page, QFormLayout* form, const char* label, const char* name)
{
    auto* c = new QComboBox(page);
    c->setObjectName(name);
    form->addRow(QString::fromUtf8(label), c);
    return c;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const char* caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(name);
    return c;
}

TSpinEdit* spinEdit(QWidget* parent, const char* name, int min, int max)
{
    auto* e = new TSpinEdit(parent, name);
    e->SetMinValue(min);
    e->SetMaxValue(max);
    return e;
}

// The tag is kept twice, as the "Tag" property that tagOf reads in the click handlers and as the
// button's id in the group.
QRadioButton* radio(QWidget* parent, QButtonGroup* group, const char* name, const char* caption, int tag)
{
    auto* r = new QRadioButton(QString::fromUtf8(caption), parent);
    r->setObjectName(name);
    r->setProperty("Tag", tag);
    group->addButton(r, tag);
    return r;
}

// The option buttons of a page one below the other, each telling click
// that it was chosen.
QVBoxLayout* optionColumn(QObject* context, std::initializer_list<QRadioButton*> buttons,
                          const std::function<void(QRadioButton*)>& click)
{
    auto* column = new QVBoxLayout;
    for (QRadioButton* r : buttons) {
        column->addWidget(r);
        // click is captured by value because the lambda outlives this call; r is captured so the
        // handler learns which button fired.
        ConnectGuarded(r, &QRadioButton::clicked, context, [click, r] { click(r); });
    }
    column->addStretch();
    return column;
}

// Answers 0 when the property is missing, which is the tag of loName and of noSF.
int tagOf(const QObject* sender) { return sender->property("Tag").toInt(); }

TDateTime dateOf(const QDateEdit* edit) { return QDateToDateTime(edit->date()); }

void setDate(QDateEdit* edit, TDateTime date) { edit->setDate(DateTimeToQDate(date)); }

QHBoxLayout* printButtons(QWidget* parent, TButton*& print, const char* printName, TButton*& preview,
                          const char* previewName)
{
    print = new TButton(parent, printName, QStringLiteral("Druck"));
    preview = new TButton(parent, previewName, QStringLiteral("Vorschau"));
    auto* row = new QHBoxLayout;
    // The stretch pushes both buttons to the right edge, with the preview button placed before the
    // print button.
    row->addStretch();
    row->addWidget(preview);
    row->addWidget(print);
    return row;
}

}  // namespace

// A linear search of kOutputBins; for example code 13 answers 2, the position of "Letzter". A code
// the table lacks answers -1, which leaves the combo box with no selection.
int OutputBinIndex(int code)
{
    for (int i = 0; i < static_cast<int>(std::size(kOutputBins)); ++i)
        if (kOutputBins[i].Code == code)
            return i;
    return -1;
}

int OutputBinCode(int index)
{
    // An index of -1 (an empty combo box or no selection) and any index past the table give
    // pbAuto, so a job always gets a valid bin.
    if (index < 0 || index >= static_cast<int>(std::size(kOutputBins)))
        return pbAuto;
    return kOutputBins[index].Code;
}

TFrmPrinter::TFrmPrinter()
{
    // Registered before any page is built, so code reached from the builders and FormCreate
    // already finds this dialog through FrmPrinter.
    FrmPrinter = this;
    setObjectName("FrmPrinter");
    SetCaption("Quilmar Druck");
    SetBorderStyle(bsDialog);
    auto* layout = new QVBoxLayout(Client());
    pcPrint = new TPageControl(Client(), "pcPrint");
    tsTermine = new TTabSheet(pcPrint, "tsTermine", "Termine");
    tsUPL = new TTabSheet(pcPrint, "tsUPL", "Unterrichtsplanung");
    tsSchueler = new TTabSheet(pcPrint, "tsSchueler", "Schülerlisten");
    tsNoten = new TTabSheet(pcPrint, "tsNoten", "Noten");
    tsEinstellungen = new TTabSheet(pcPrint, "tsEinstellungen", "Einstellungen");
    layout->addWidget(pcPrint);
    buildTermine();
    buildUPL();
    buildSchueler();
    buildNoten();
    buildEinstellungen();
    // Comes after every page is built, because the queries are set up for controls those pages
    // create.
    setupUPLQueries();
    auto* buttons = new QHBoxLayout;
    btnCancel = new TButton(Client(), "btnCancel", "Schließen");
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetCancel(true);
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(640, 470);

    // A selection change elsewhere refills the student combo box and the class and subject data;
    // WMSelectionChanged ignores it while no database is connected.
    OnMessage(WM_SELECTIONCHANGED, [this](TMessage& m) { WMSelectionChanged(m); });
    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnClose = [this](TCloseAction& action) { FormClose(action); };
    InstallReportPreview();
    // The lesson-planning window's print command opens this dialog modally on the lesson-plan page
    // for its class or group and subject.
    TfrmUPL::PrintHandler = [this](int KID, int FID) { ShowUPLPage(KID, FID); };
    // The calendar's print command takes the chosen day as the appointment date and opens the
    // appointments page modally.
    TFrmCalendar::PrintHandler = [this](TDateTime date) {
        SetPrintDate(date);
        pcPrint->SetActivePage(tsTermine);
        ShowModal();
    };
    // Runs last because it fills and reads controls of every page and then calls the click
    // handlers that depend on them.
    FormCreate();
}

TFrmPrinter::~TFrmPrinter()
{
    // Only the registered instance clears the global pointer and the two handlers, so destroying
    // any other instance leaves the live dialog's hooks in place.
    if (FrmPrinter == this) {
        FrmPrinter = nullptr;
        TfrmUPL::PrintHandler = nullptr;
        TFrmCalendar::PrintHandler = nullptr;
    }
}

void TFrmPrinter::ShowUPLPage(int KID, int FID)
{
    // The class or group and subject go into the data module before the dialog is shown, so
    // FormShow opens the lesson query for them.
    SetAktKlGr(KID);
    SetAktFach(FID);
    pcPrint->SetActivePage(tsUPL);
    ShowModal();
}

void TFrmPrinter::buildTermine()
{
    auto* grid = new QGridLayout(tsTermine);
    rgTermindruck = new TRadioGroup(tsTermine, "rgTermindruck", "Varianten");
    rgTermindruck->SetItems(
        {"1 Tag", "2 Tage", "Wochenübersicht", "Woche komprimiert", "Dediv-Tagesplan", "Dediv-Wochenplan"});
    // tvTag (0) is the first entry, "1 Tag"; FormCreate later calls rgTermindruckClick so the
    // other controls match this choice.
    rgTermindruck->SetItemIndex(tvTag);
    cbWCnt = new QComboBox(tsTermine);
    cbWCnt->setObjectName("cbWCnt");
    cbWCnt->addItems({"Mo - Fr", "Mo - Sa", "Mo - So"});
    rgOrientation = new TRadioGroup(tsTermine, "rgOrientation", "Papierausrichtung");
    rgOrientation->SetItems({"Hochformat", "Querformat"});
    seFirst = spinEdit(tsTermine, "seFirst", 0, 10);
    // The first hour ranges from 0 to 10 and the last from 14 to 23, so the two can never cross.
    seLast = spinEdit(tsTermine, "seLast", 14, 23);
    dtDate = new TDateTimePicker(tsTermine, "dtDate");
    cbUW = checkBox(tsTermine, "cbUW", "Unterrichtswoche");
    // The lesson-week spin edit starts with range 0 to 0; FormCreate sets its value from the
    // calendar week and the stored offset.
    seUW = spinEdit(tsTermine, "seUW", 0, 0);
    auto* left = new QVBoxLayout;
    left->addWidget(rgTermindruck);
    left->addWidget(cbWCnt);
    left->addStretch();
    auto* right = new QFormLayout;
    right->addRow(rgOrientation);
    auto* hours = new QHBoxLayout;
    hours->addWidget(seFirst);
    hours->addWidget(new QLabel("-", tsTermine));
    hours->addWidget(seLast);
    right->addRow("Erste - Letzte Stunde", hours);
    right->addRow("Datum", dtDate);
    auto* week = new QHBoxLayout;
    week->addWidget(cbUW);
    week->addWidget(seUW);
    right->addRow(week);
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    grid->addLayout(printButtons(tsTermine, btnTPrint, "btnTPrint", btnTPrev, "btnTPrev"), 1, 0, 1, 2);
    rgTermindruck->OnClick = [this] { rgTermindruckClick(); };
    btnTPrint->OnClick = [this] { btnTPrintClick(); };
    btnTPrev->OnClick = [this] { btnTPrevClick(); };
}

void TFrmPrinter::buildUPL()
{
    auto* form = new QFormLayout(tsUPL);
    // The class and subject chooser is made only in FormShow, once the data module exists, so it
    // stays null until the first showing.
    KlGr = nullptr;
    dtVon = new TDateTimePicker(tsUPL, "dtVon");
    dtBis = new TDateTimePicker(tsUPL, "dtBis");
    cbAlle = checkBox(tsUPL, "cbAlle", "Alle Termine drucken");
    cbDetails = checkBox(tsUPL, "cbDetails", "Detailplanung drucken");
    form->addRow("Von:", dtVon);
    form->addRow("Bis:", dtBis);
    form->addRow(cbAlle);
    form->addRow(cbDetails);
    form->addRow(printButtons(tsUPL, btnUPrint, "btnUPrint", btnUPrev, "btnUPrev"));
    ConnectGuarded(cbAlle, &QCheckBox::toggled, this, [this] { cbAlleClick(); });
    ConnectGuarded(dtVon, &QDateEdit::dateChanged, this, [this] { dtVonChange(); });
    btnUPrint->OnClick = [this] { btnUPrintClick(); };
    btnUPrev->OnClick = [this] { btnUPrevClick(); };
}

void TFrmPrinter::buildSchueler()
{
    auto* grid = new QGridLayout(tsSchueler);
    auto* top = new QFormLayout;
    cbKlGrSList = comboRow(tsSchueler, top, "Klasse/Gruppe:", "cbKlGrSList");
    grid->addLayout(top, 0, 0, 1, 2);
    auto* group = new QButtonGroup(tsSchueler);
    rbName = radio(tsSchueler, group, "rbName", "Nr, Name (A&4)", loName);
    rbSpalte = radio(tsSchueler, group, "rbSpalte", "&Nr, Name, Spalten", loSpalte);
    rbA5 = radio(tsSchueler, group, "rbA5", "Nr, Name (A&5)", loA5);
    rbTimer = radio(tsSchueler, group, "rbTimer", "&Dediv - Schülerliste", loTimer);
    rbEtikett = radio(tsSchueler, group, "rbEtikett", "Eti&ketten", loEtikett);
    rbStamm = radio(tsSchueler, group, "rbStamm", "Stamm&daten/Notizen", loStamm);
    rbFehl = radio(tsSchueler, group, "rbFehl", "&Fehltage", loFehl);
    grid->addLayout(optionColumn(this, {rbName, rbSpalte, rbA5, rbTimer, rbEtikett, rbStamm, rbFehl},
                                 [this](QRadioButton* r) { rbOptionClick(r); }),
                    1, 0);
    auto* extra = new QVBoxLayout;
    lbListe = new QLabel("zusätzliche Felder", tsSchueler);
    lbListe->setObjectName("lbListe");
    clbListe = new QListWidget(tsSchueler);
    clbListe->setObjectName("clbListe");
    // Every extra field is checkable and starts unchecked; the checked items become the bits of
    // FieldMask in list order.
    for (const QString& f : kZusatzfelder) {
        auto* item = new QListWidgetItem(f, clbListe);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lbListe->setBuddy(clbListe);
    cbAdressen = checkBox(tsSchueler, "cbAdressen", "Adressen druc&ken");
    cbFitToHeight = checkBox(tsSchueler, "cbFitToHeight", "Zeilenhöhe anpassen");
    btnSetupEti = new TButton(tsSchueler, "btnSetupEti", "E&instellungen");
    extra->addWidget(lbListe);
    extra->addWidget(clbListe);
    extra->addWidget(cbAdressen);
    extra->addWidget(cbFitToHeight);
    extra->addWidget(btnSetupEti);
    extra->addStretch();
    grid->addLayout(extra, 1, 1);
    grid->addLayout(printButtons(tsSchueler, btnListPrint, "btnListPrint", btnListPrev, "btnListPrev"), 2, 0, 1, 2);
    // FitToHeight follows the check box at once, not only when the dialog is closed.
    ConnectGuarded(cbFitToHeight, &QCheckBox::toggled, this, [this] { FitToHeight = cbFitToHeight->isChecked(); });
    btnSetupEti->OnClick = [this] { btnSetupEtiClick(); };
    // Both buttons share ListPrint, which tells print from preview by comparing the sender with
    // btnListPrev.
    btnListPrint->OnClick = [this] { ListPrint(btnListPrint); };
    btnListPrev->OnClick = [this] { ListPrint(btnListPrev); };
}

void TFrmPrinter::buildNoten()
{
    auto* grid = new QGridLayout(tsNoten);
    auto* top = new QFormLayout;
    cbKlGrNList = comboRow(tsNoten, top, "Klasse/Gruppe:", "cbKlGrNList");
    cbFachNList = comboRow(tsNoten, top, "Fach:", "cbFachNList");
    cbSchueler = comboRow(tsNoten, top, "Schüler/in:", "cbSchueler");
    grid->addLayout(top, 0, 0, 1, 2);
    auto* group = new QButtonGroup(tsNoten);
    rbSF = radio(tsNoten, group, "rbSF", "&Schüler, aktuelles Fach", noSF);
    rbSA = radio(tsNoten, group, "rbSA", "Schüler, &alle Fächer", noSA);
    rbKF = radio(tsNoten, group, "rbKF", "&Klasse, aktuelles Fach", noKF);
    rbKA = radio(tsNoten, group, "rbKA", "K&lasse, alle Fächer", noKA);
    rbMatrix = radio(tsNoten, group, "rbMatrix", "Ko&rrekturhilfe", noMatrix);
    rbKFMatrix = radio(tsNoten, group, "rbKFMatrix", "&Notenliste A4 hoch", noKFMatrix);
    rbKFMatrixQuer = radio(tsNoten, group, "rbKFMatrixQuer", "Notenliste A&4 quer", noKFMatrixQuer);
    rbNTimer = radio(tsNoten, group, "rbNTimer", "&Dediv - Vordruck", noNTimer);
    rbNTimerQuer = radio(tsNoten, group, "rbNTimerQuer", "Dediv - blanko &quer", noNTimerQuer);
    rbEnd = radio(tsNoten, group, "rbEnd", "Endnoten - Übersicht", noEnd);
    grid->addLayout(
        optionColumn(this,
                     {rbSF, rbSA, rbKF, rbKA, rbMatrix, rbKFMatrix, rbKFMatrixQuer, rbNTimer, rbNTimerQuer, rbEnd},
                     [this](QRadioButton* r) { rbNOptionClick(r); }),
        1, 0);
    auto* details = new QGroupBox("Details", tsNoten);
    auto* d = new QVBoxLayout(details);
    rgMode = new TRadioGroup(details, "rgMode", "Druckmodus");
    rgMode->SetItems({"Seiten&weise", "&Fortlaufend"});
    rgMode->SetItemIndex(0);
    rgLTypSort = new TRadioGroup(details, "rgLTypSort", "Sortierung (Noten)");
    rgLTypSort->SetItems({"Datum-Leistungstyp", "Leistungstyp-Datum"});
    rgLTypSort->SetItemIndex(1);
    // Hidden but still read: NotenFlags adds nfDatumTyp only for item 0, and the default item 1
    // adds nothing.
    rgLTypSort->hide();
    cbOhneDetail = checkBox(details, "cbOhneDetail", "&Ohne Detailnoten");
    cbKurve = checkBox(details, "cbKurve", "Kur&ve");
    lbJSub = new QLabel("Halbjahr", details);
    lbJSub->setObjectName("lbJSub");
    // The half year runs from 1 to 2 here; FormShow later raises the maximum to the data module's
    // half-year count.
    seJSub = spinEdit(details, "seJSub", 1, 2);
    seJSub->SetValue(1);
    auto* jsub = new QHBoxLayout;
    jsub->addWidget(lbJSub);
    jsub->addWidget(seJSub);
    for (QWidget* w : std::initializer_list<QWidget*>{rgMode, rgLTypSort, cbOhneDetail, cbKurve})
        d->addWidget(w);
    d->addLayout(jsub);
    d->addStretch();
    grid->addWidget(details, 1, 1);
    grid->addLayout(printButtons(tsNoten, btnPrintN, "btnPrintN", btnPrevN, "btnPrevN"), 2, 0, 1, 2);
    ConnectGuarded(cbKurve, &QCheckBox::toggled, this, [this] { cbOhneDetail->setEnabled(cbKurve->isEnabled()); });
    btnPrintN->OnClick = [this] { NotenPrint(btnPrintN); };
    btnPrevN->OnClick = [this] { NotenPrint(btnPrevN); };
}

void TFrmPrinter::buildEinstellungen()
{
    auto* form = new QFormLayout(tsEinstellungen);
    lbPrinter = new QLabel(tsEinstellungen);
    lbPrinter->setObjectName("lbPrinter");
    btnSetup = new TButton(tsEinstellungen, "btnSetup", "Druckersetup...");
    auto* printer = new QHBoxLayout;
    printer->addWidget(lbPrinter, 1);
    printer->addWidget(btnSetup);
    form->addRow("Drucker:", printer);
    // The position correction may be negative (range -999 to 999), while each margin lies between
    // 50 and 400 tenths of a millimetre.
    edHorz = spinEdit(tsEinstellungen, "edHorz", -999, 999);
    edVert = spinEdit(tsEinstellungen, "edVert", -999, 999);
    auto* shift = new QHBoxLayout;
    shift->addWidget(edHorz);
    shift->addWidget(edVert);
    form->addRow("Korrektur Druckposition:", shift);
    edLeft = spinEdit(tsEinstellungen, "edLeft", 50, 400);
    edRight = spinEdit(tsEinstellungen, "edRight", 50, 400);
    edTop = spinEdit(tsEinstellungen, "edTop", 50, 400);
    edBottom = spinEdit(tsEinstellungen, "edBottom", 50, 400);
    auto* margins = new QGridLayout;
    margins->addWidget(new QLabel("links", tsEinstellungen), 0, 0);
    margins->addWidget(edLeft, 0, 1);
    margins->addWidget(new QLabel("rechts", tsEinstellungen), 0, 2);
    margins->addWidget(edRight, 0, 3);
    margins->addWidget(new QLabel("oben", tsEinstellungen), 1, 0);
    margins->addWidget(edTop, 1, 1);
    margins->addWidget(new QLabel("unten", tsEinstellungen), 1, 2);
    margins->addWidget(edBottom, 1, 3);
    form->addRow("Ränder:", margins);
    form->addRow(new QLabel("Angaben in 1/10 mm", tsEinstellungen));
    cbOutputbin = new QComboBox(tsEinstellungen);
    cbOutputbin->setObjectName("cbOutputbin");
    form->addRow("Ausgabeschacht:", cbOutputbin);
    edCopies = spinEdit(tsEinstellungen, "edCopies", 1, 999);
    form->addRow("Kopien:", edCopies);
    cbWaitA5 = checkBox(tsEinstellungen, "cbWaitA5", "&Warten vor dem Bedrucken von Formularen");
    form->addRow(cbWaitA5);
    cbInvertRot = checkBox(tsEinstellungen, "cbInvertRot", "in&vertieren");
    form->addRow("Drehung bei Querformat:", cbInvertRot);
    btnSetup->OnClick = [this] { btnSetupClick(); };
    // Both corrections go straight into cHorz and cVert on every change, ahead of
    // takePrinterSettings.
    edHorz->OnChange = [this] { cHorz = edHorz->Value(); };
    edVert->OnChange = [this] { cVert = edVert->Value(); };
    // Copies and bin reach the printer as soon as they change, so the next job uses them even
    // before the dialog closes.
    edCopies->OnChange = [this] { applyJobSettings(); };
    ConnectGuarded(cbOutputbin, &QComboBox::currentIndexChanged, this, [this] { applyJobSettings(); });
}

void TFrmPrinter::FormCreate()
{
    const TDateTime today = Date();
    setDate(dtDate, today);
    seFirst->SetValue(FirstHr);
    seLast->SetValue(LastHr);
    setDate(dtVon, today);
    // The lesson-plan range starts as today to a week later, the same 7-day span dtVonChange
    // keeps.
    setDate(dtBis, today + 7);
    pcPrint->SetActivePageIndex(ppTermine);

    cbWCnt->setCurrentIndex(WCnt);
    cbUW->setChecked(DoUW);
    // The stored value is an offset from the calendar week; with week 3 and an offset of -5 this
    // yields -2, which the check further down turns into 50.
    seUW->SetValue(WeekNumber(today) + DeltaUWKW);

    // Filled in kOutputBins order, so a list position is an index into that table.
    for (const TOutputBin& bin : kOutputBins)
        cbOutputbin->addItem(QString::fromUtf8(bin.Text));
    showPrinterSettings();
    cbAlle->setChecked(UPLAlle);

    QStringList printers;
    try {
        // A failure to list the printers is treated like having none.
        printers = Printer()->Printers();
    } catch (const std::exception&) {
        printers.clear();
    }
    if (!printers.isEmpty()) {
        PrinterName = Printer()->PrinterName();
        lbPrinter->setText(PrinterName);
        // Deliberately: the settings of the printer last chosen in an earlier
        // session were shown for today's printer and written over its own on
        // closing; the printer shown brings its own settings.
        if (MakeFileName(PrinterName) != Drucker) {
            LoadPrinterSettings(PrinterName);
            showPrinterSettings();
        }
    } else if (MessageDlg("Der aktuelle Drucker konnte nicht festgestellt werden.\r\n"
                          "Für Druckfunktionen und Druckvorschau muss ein Drucker installiert sein.\r\n"
                          "Druck sollte abgebrochen werden.",
                          mtConfirmation, {mbOK, mbIgnore}) == mrOk) {
        // OK closes the dialog by a posted message once control returns to the event loop; Ignore
        // leaves the dialog open without a printer.
        PostMessage(Handle(), WM_CLOSE, 0, 0);
    }

    // A negative lesson week wraps into the previous year by adding 52.
    if (seUW->Value() < 0)
        seUW->SetValue(seUW->Value() + 52);

    // setChecked does not emit QRadioButton::clicked, so the handlers are called by hand to bring
    // visibility and enabling in line with the initial choices.
    rgTermindruckClick();
    rbSpalte->setChecked(true);
    rbOptionClick(rbSpalte);
    rbSF->setChecked(true);
    rbNOptionClick(rbSF);
    cbFitToHeight->setChecked(FitToHeight);
}

void TFrmPrinter::showPrinterSettings()
{
    edHorz->SetValue(cHorz);
    edVert->SetValue(cVert);
    edLeft->SetValue(cLeft);
    edRight->SetValue(cRight);
    edTop->SetValue(cTop);
    edBottom->SetValue(cBottom);
    cbInvertRot->setChecked(InvertRotation);
    // Deliberately: the stored bin is looked up in the bin table; taken as the
    // list position it chose the wrong bin or none.
    cbOutputbin->setCurrentIndex(OutputBinIndex(OutputBin));
    cbWaitA5->setChecked(WaitA5);
    edCopies->SetValue(Copies);
    applyJobSettings();
}

void TFrmPrinter::takePrinterSettings()
{
    cHorz = edHorz->Value();
    cVert = edVert->Value();
    cLeft = edLeft->Value();
    cRight = edRight->Value();
    cTop = edTop->Value();
    cBottom = edBottom->Value();
    // With no bin selected, for example when the stored code is not in the list, the stored bin is
    // kept rather than replaced by pbAuto.
    if (cbOutputbin->currentIndex() >= 0)
        OutputBin = OutputBinCode(cbOutputbin->currentIndex());
    WaitA5 = cbWaitA5->isChecked();
    Copies = edCopies->Value();
    InvertRotation = cbInvertRot->isChecked();
}

void TFrmPrinter::applyJobSettings()
{
    Printer()->Copies = edCopies->Value();
    // An index of -1 gives pbAuto through OutputBinCode.
    Printer()->OutputBin = OutputBinCode(cbOutputbin->currentIndex());
}

void TFrmPrinter::FormShow()
{
    // The hours are read again from the stored values on each showing, since FormClose writes them
    // back.
    seFirst->SetValue(FirstHr);
    seLast->SetValue(LastHr);
    // Without a connected database the page controls stay as they are and neither query is opened.
    if (!dmMain || !dmMain->ADOConn.Connected())
        return;
    // The chooser works on the data module, which is made after this dialog.
    if (!KlGr) {
        KlGr = new TfraKlGrFach(tsUPL, "KlGr");
        // Relies on tsUPL's layout being the QFormLayout made in buildUPL; the chooser becomes its
        // first row.
        static_cast<QFormLayout*>(tsUPL->layout())->insertRow(0, KlGr);
    }
    // At least 1 even with no half years; a value above the new maximum falls back to 1.
    seJSub->SetMaxValue(std::max(1, dmMain->GetHJCount()));
    if (seJSub->Value() > seJSub->MaxValue())
        seJSub->SetValue(1);
    ADQTermine.SetConnection(&dmMain->ADOConn);
    ADQUPL.SetConnection(&dmMain->ADOConn);
    // The appointment query is bound to the data module's current class or group and subject
    // before it opens.
    ADQTermine.Parameters.ParamByName("KID1")->Value = dmMain->GetAktKlGrID();
    ADQTermine.Parameters.ParamByName("FID1")->Value = dmMain->GetAktFachID();
    ADQTermine.Open();
    ADQUPL.Open();
    KlGrFachChange();
    // The correction aid can only be chosen while the correction page has a work selected (id
    // above 0).
    rbMatrix->setEnabled(FraKorrektur && FraKorrektur->GetAktNGID() > 0);
    dmMain->FillSchuelerCombo(cbSchueler);
}

void TFrmPrinter::FormClose(TCloseAction&)
{
    const TDateTime today = Date();
    WCnt = cbWCnt->currentIndex();
    DoUW = cbUW->isChecked();
    // Stores the lesson week as its distance from today's calendar week, so it moves on by itself
    // with the weeks; FormCreate reverses this.
    DeltaUWKW = seUW->Value() - WeekNumber(today);
    FirstHr = seFirst->Value();
    LastHr = seLast->Value();
    UPLAlle = cbAlle->isChecked();
    takePrinterSettings();
    // Deliberately: bin, waiting before forms, copies and rotation were shown
    // but never kept; they go into the printer's section with its margins.
    SavePrinterSettings(PrinterName);
}

void TFrmPrinter::WMSelectionChanged(TMessage&)
{
    if (!dmMain || !dmMain->ADOConn.Connected())
        return;
    dmMain->FillSchuelerCombo(cbSchueler);
    KlGrFachChange();
}

void TFrmPrinter::SetPrintDate(TDateTime date)
{
    // Kept in PrintDate and shown in dtDate, so both agree after a calendar print request.
    PrintDate = date;
    setDate(dtDate, date);
}

void TFrmPrinter::SetAktKlGr(int KID) { dmMain->SetAktKlGr(KID); }

void TFrmPrinter::SetAktFach(int FID) { dmMain->SetAktFach(FID); }

int TFrmPrinter::GetAktKlGrID() const { return dmMain->GetAktKlGrID(); }

int TFrmPrinter::GetAktFachID() const { return dmMain->GetAktFachID(); }

void TFrmPrinter::rgTermindruckClick()
{
    const int variant = rgTermindruck->ItemIndex();
    cbWCnt->setVisible(variant == tvWocheKomprimiert || variant == tvTimerWoche);
    // Only the single-day variants (tvTag and tvTimerTag) default to portrait (item 0); every
    // other variant defaults to landscape.
    rgOrientation->SetItemIndex(variant == tvTag || variant == tvTimerTag ? 0 : 1);
    // The orientation can be changed only for variants 0 to 3; the Dediv variants keep the
    // orientation set just above.
    rgOrientation->setEnabled(variant >= tvTag && variant <= tvWocheKomprimiert);
}

void TFrmPrinter::cbAlleClick()
{
    dtVon->setEnabled(!cbAlle->isChecked());
    dtBis->setEnabled(!cbAlle->isChecked());
}

// Keeps the range non-empty: with Von on the 10th and Bis on the 8th, Bis moves to the 17th.
void TFrmPrinter::dtVonChange()
{
    if (dateOf(dtVon) >= dateOf(dtBis))
        setDate(dtBis, dateOf(dtVon) + 7);
}

void TFrmPrinter::rbOptionClick(QRadioButton* sender)
{
    const int option = tagOf(sender);
    clbListe->setVisible(option == loName || option == loA5);
    // isVisibleTo is used because the dialog may still be hidden, as it is during FormCreate, and
    // isVisible would then answer false.
    lbListe->setVisible(clbListe->isVisibleTo(tsSchueler));
    cbAdressen->setVisible(option == loStamm);
    btnSetupEti->setVisible(option == loEtikett);
    cbFitToHeight->setVisible(option == loName || option == loSpalte);
    // The chosen option is what ListPrint dispatches on later.
    ListOption = option;
}

void TFrmPrinter::rbNOptionClick(QRadioButton* sender)
{
    NotenOption = tagOf(sender);
    // The combo's background marks whether it applies: window colour when it is used, button-face
    // colour when it is not.
    auto colour = [](QComboBox* combo, bool window) {
        QPalette pal = combo->palette();
        pal.setColor(QPalette::Base, ColorToQColor(window ? clWindow : clBtnFace));
        combo->setPalette(pal);
    };
    colour(cbSchueler, NotenOption == noSF || NotenOption == noSA);
    colour(cbFachNList, !(NotenOption == noSA || NotenOption == noKA));
    lbJSub->setVisible(NotenOption == noEnd);
    seJSub->setVisible(NotenOption == noEnd);
    rgMode->setVisible(NotenOption == noKF || NotenOption == noKA);
    // The curve and the without-details option apply only to the overview options noSF to noKA.
    cbKurve->setEnabled(NotenOption >= noSF && NotenOption <= noKA);
    cbOhneDetail->setEnabled(cbKurve->isEnabled());
}

void TFrmPrinter::btnSetupClick()
{
    TPrinterSetupDialog dlgPSetup;
    if (!dlgPSetup.Execute())
        return;
    // Deliberately: what was typed for the previous printer is kept in its
    // section before the new printer's settings replace it.
    takePrinterSettings();
    // Runs only when the setup dialog was confirmed; a cancelled dialog leaves printer and
    // settings unchanged.
    SavePrinterSettings(PrinterName);
    PrinterName = Printer()->PrinterName();
    lbPrinter->setText(PrinterName);
    LoadPrinterSettings(PrinterName);
    // Deliberately: the edits show the new printer's settings; they kept the
    // old printer's and wrote them over the new ones on closing.
    showPrinterSettings();
}

void TFrmPrinter::btnSetupEtiClick()
{
    TFrmEti eti;
    eti.ShowModal();
}

int TFrmPrinter::FieldMask() const
{
    int mask = 0;
    for (int i = 0; i < clbListe->count(); ++i)
        if (clbListe->item(i)->checkState() == Qt::Checked)
            mask += 1 << i;
    return mask;
}

int TFrmPrinter::NotenFlags() const
{
    int flags = 0;
    if (rgLTypSort->ItemIndex() == 0)
        flags |= nfDatumTyp;
    if (cbKurve->isChecked())
        flags |= nfKurve;
    // Details are on unless excluded; with every control at its default the word is nfDetails
    // alone, 4096.
    if (!cbOhneDetail->isChecked())
        flags |= nfDetails;
    return flags;
}

void TFrmPrinter::ListPrint(QObject* Sender)
{
    // Any sender other than btnListPrev prints.
    const bool preview = Sender == btnListPrev;
    switch (ListOption) {
    case loName:
    case loA5: printListe(ListOption, FieldMask(), preview); break;
    case loSpalte:
    case loTimer:
    case loFehl: printListe(ListOption, 0, preview); break;
    case loEtikett: printEtiketten(preview); break;
    // For the master data list the field mask only says whether addresses are printed (1) or not
    // (0).
    case loStamm: printListe(loStamm, cbAdressen->isChecked() ? 1 : 0, preview); break;
    }
}

void TFrmPrinter::NotenPrint(QObject* Sender)
{
    const bool preview = Sender == btnPrevN;
    const int flags = NotenFlags();
    // Page-by-page mode applies only to the class options noKF and noKA; for example noKF with
    // default details and page mode gives 4096 | 256 | 512 = 4864.
    const int seitenweise = rgMode->ItemIndex() == 0 ? nfSeitenweise : 0;
    switch (NotenOption) {
    case noSF: printUebersicht(noSF, flags | nfEinSchueler | nfAktFach, preview); break;
    case noSA: printUebersicht(noSA, flags | nfEinSchueler, preview); break;
    case noKF: printUebersicht(noKF, flags | nfAktFach | seitenweise, preview); break;
    case noKA: printUebersicht(noKA, flags | seitenweise, preview); break;
    case noMatrix:
        // Repeats FormShow's check because the correction page's selection may change while this
        // dialog is open.
        if (!FraKorrektur || FraKorrektur->GetAktNGID() < 1)
            MessageDlg("Es ist aktuell keine Arbeit ausgewählt.", mtError, {mbOK});
        else
            PrintKorrekturhilfe(preview, false);
        break;
    case noKFMatrix: PrintNotenliste(preview, false, false); break;
    case noKFMatrixQuer: PrintNotenliste(preview, true, false); break;
    case noNTimer: printNTimer(preview); break;
    case noNTimerQuer: PrintNotenliste(preview, true, true); break;
    case noEnd: printEndnoten(seJSub->Value(), preview); break;
    }
}

void TFrmPrinter::btnUPrintClick()
{
    // SetUPLRange must run before the renderer is made, since BeginUPL reads the lessons of that
    // range.
    SetUPLRange();
    RunPrint(poLandscape, "QM Unterrichtsplanung", uplRenderer());
}

// Deliberately: the preview shows the pages landscape, as they are printed,
// and its "Drucken" prints them, as every other preview does.
void TFrmPrinter::btnUPrevClick()
{
    // The preview's renderer draws its own pages; a confirmed preview starts a separate print run
    // through btnUPrintClick, which builds the range again.
    SetUPLRange();
    if (RunPreview(kPreviewLandscape, uplRenderer()) == mrOk)
        btnUPrintClick();
}

void TFrmPrinter::printListe(int option, int fieldMask, bool preview)
{
    // Made on first use with this dialog as owner and kept for later calls.
    if (!Reports)
        Reports = new TFrmReports(this);
    Reports->PrintListe(option, fieldMask, preview);
}

void TFrmPrinter::printUebersicht(int option, int flags, bool preview)
{
    // Made on first use, owned by this dialog, and reused like Reports.
    if (!ReportsN)
        ReportsN = new TFrmReportsN(this);
    ReportsN->PrintUebersicht(option, flags, preview);
}

void TFrmPrinter::printEndnoten(int halfYear, bool preview)
{
    // A fresh end-grade form for each call, destroyed when the call returns.
    TFrmEnd end;
    end.DoPrint(noEnd, halfYear, preview);
}

void TFrmPrinter::printEtiketten(bool preview)
{
    // A fresh label form for each call, as in btnSetupEtiClick.
    TFrmEti eti;
    eti.PrintEtiketten(preview);
}
