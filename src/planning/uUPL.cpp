/*
 * Builds the lesson-planning window with two main pages, one by lessons and one by topics, plus a
 * preview of the unit selected among those assigned to the current lesson. The constructor makes
 * only the widgets; bindDataModule, run on the first show after the data module exists, sets the
 * grids' sources and columns and builds the popup menus and menu bar from the data module's
 * actions. From then on, messages from the data module refresh the header labels. A unit
 * notification also makes ShowPreview choose a preview page from the unit's DTID. The browser and
 * the media player are made only when first needed.
 */
#include "planning/uUPL.h"

#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "planning/uDmUPL.h"
#include "planning/uFrmEditDoc.h"
#include "platform/ComCtrls.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Jpeg.h"
#include "platform/Menus.h"
#include "platform/RichEdit.h"
#include "platform/StdCtrls.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QVBoxLayout>

// The single window instance: the constructor sets it, and the destructor clears it only while it
// still points here.
TFormOnDemand<TfrmUPL> frmUPL;
// Stays empty until the printing side sets it; bindDataModule enables the print action from it,
// and acPrintExecute checks it again before calling.
std::function<void(int KID, int FID)> TfrmUPL::PrintHandler;

namespace {

// Makes a child label; the object name is set only when one is given.
QLabel* label(QWidget* parent, const QString& text, const char* name = nullptr)
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(name);
    return l;
}

// Every grid selects whole rows, keeps the selection visible when it loses focus, and never edits
// in a cell, whatever readOnly says.
TDBGrid* grid(QWidget* parent, const char* name, bool readOnly)
{
    auto* g = new TDBGrid(parent, name);
    g->SetReadOnly(readOnly);
    g->SetOptions((g->Options() | dgRowSelect | dgAlwaysShowSelection) & ~dgEditing);
    return g;
}

// A titled block of a page: a caption over its grid.
QWidget* block(QWidget* caption, QWidget* content)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(caption);
    layout->addWidget(content, 1);
    return box;
}

// width 0: wide enough for the field's values. A topic's title is a long
// text field, so its column gets a width, or it would push the units' columns
// out of sight.
void column(TDBGrid* g, const char* field, const QString& title = QString(), int width = 0)
{
    TColumn* c = g->Columns().Add();
    c->SetFieldName(field);
    if (!title.isEmpty())
        c->SetTitle(title);
    if (width > 0)
        c->SetWidth(width);
}

constexpr int kTitelWidth = 160;
// A date with its time of day, seconds included.
constexpr int kZeitWidth = 150;

}  // namespace

TfrmUPL::TfrmUPL()
{
    // frmUPL points at this window from the start of construction, not only after new returns.
    frmUPL = this;
    setObjectName("frmUPL");
    SetCaption("Quilmar Unterrichtsplanung");

    acPrint = new TAction(this, "acPrint", "Drucken...");
    acPrint->OnExecute = [this] { acPrintExecute(); };
    acCloseUPL = new TAction(this, "acCloseUPL", "UPL Beenden");
    acCloseUPL->OnExecute = [this] { Close(); };
    acCloseAll = new TAction(this, "acCloseAll", "Quilmar beenden");
    // Ends the whole program by posting a quit message to the main window; without a main form it
    // does nothing.
    acCloseAll->OnExecute = [] {
        if (Application->MainForm)
            PostMessage(Application->MainForm->Handle(), WM_QUIT, 0, 0);
    };
    acHelp = new TAction(this, "acHelp", "Hilfe");
    acHelp->OnExecute = [this] { acHelpExecute(); };

    // Header grid: row 0 holds the topic or unit and the lesson navigator, row 1 the class and
    // subject with the unit navigator, row 2 the lesson and the count of assignments; columns 1
    // and 3 take the extra width.
    auto* layout = new QVBoxLayout(Client());
    auto* header = new QGridLayout;
    lbThema = new TDBText(Client(), "lbThema");
    lbTermin = new TDBText(Client(), "lbTermin");
    lbKlasse = label(Client(), QString(), "lbKlasse");
    lbFach = label(Client(), QString(), "lbFach");
    lbRecCnt = label(Client(), QString(), "lbRecCnt");
    header->addWidget(label(Client(), "Aktuelles Thema / Einheit:"), 0, 0);
    header->addWidget(lbThema, 0, 1, 1, 3);
    header->addWidget(label(Client(), "Klasse/Gruppe:"), 1, 0);
    header->addWidget(lbKlasse, 1, 1);
    header->addWidget(label(Client(), "Fach:"), 1, 2);
    header->addWidget(lbFach, 1, 3);
    header->addWidget(label(Client(), "Aktueller Termin:"), 2, 0);
    header->addWidget(lbTermin, 2, 1);
    header->addWidget(label(Client(), "Anzahl Zuordnungen:"), 2, 2);
    header->addWidget(lbRecCnt, 2, 3);
    navTermine = new TDBNavigator(Client(), "navTermine");
    // Only the moving buttons are shown: the navigators browse lessons and units but never insert,
    // delete or edit.
    navTermine->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    navTermine->SetHints({"Erster Termin", "Vorheriger Termin", "Nächster Termin", "Letzter Termin"});
    navDocs = new TDBNavigator(Client(), "navDocs");
    navDocs->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    navDocs->SetHints({"Erste Einheit", "Vorherige Einheit", "Nächste Einheit", "Letzte Einheit"});
    header->addWidget(navTermine, 0, 4);
    header->addWidget(navDocs, 1, 4);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);
    layout->addLayout(header);

    pcMain = new TPageControl(Client(), "pcMain");
    layout->addWidget(pcMain, 1);

    // Lesson planning by lessons.
    tsUPL = new TTabSheet(pcMain, "tsUPL", "Unterrichtsplanung nach Terminen");
    auto* page1 = new QVBoxLayout(tsUPL);
    auto* selectors = new QHBoxLayout;
    selectors->addWidget(label(tsUPL, "Klasse/Gruppe"));
    cbKlGrUPL = new QComboBox(tsUPL);
    cbKlGrUPL->setObjectName("cbKlGrUPL");
    SetTag(cbKlGrUPL, 0);
    selectors->addWidget(cbKlGrUPL);
    selectors->addWidget(label(tsUPL, "Fach"));
    cbFachUPL = new QComboBox(tsUPL);
    cbFachUPL->setObjectName("cbFachUPL");
    SetTag(cbFachUPL, 1);
    selectors->addWidget(cbFachUPL);
    selectors->addStretch();
    page1->addLayout(selectors);
    auto* split1 = new QSplitter(Qt::Horizontal, tsUPL);
    auto* left = new QSplitter(Qt::Vertical, split1);
    // The topic grids pass false for read-only and the unit and lesson grids pass true; in-place
    // editing is off for all of them through grid().
    dbgThemen = grid(tsUPL, "dbgThemen", false);
    left->addWidget(block(label(tsUPL, "Themen:"), dbgThemen));
    dbgThDocs = grid(tsUPL, "dbgThDocs", true);
    left->addWidget(block(label(tsUPL, "Zu diesem Thema vorhandene Einheiten:"), dbgThDocs));
    lbTermine = label(tsUPL, "Termine:", "lbTermine");
    dbgTermine = grid(tsUPL, "dbgTermine", true);
    left->addWidget(block(lbTermine, dbgTermine));
    auto* right = new QSplitter(Qt::Vertical, split1);
    dbgUPL = grid(tsUPL, "dbgUPL", true);
    right->addWidget(block(label(tsUPL, "Dem aktuellen Termin zugeordnete Einheiten"), dbgUPL));
    auto* preview = new QWidget;
    // buildPreview fills the lower right pane and creates the preview's pages and controls.
    buildPreview(preview);
    right->addWidget(preview);
    split1->addWidget(left);
    split1->addWidget(right);
    page1->addWidget(split1, 1);

    // Lesson planning by topics.
    tsUPL2 = new TTabSheet(pcMain, "tsUPL2", "Unterrichtsplanung nach Themen");
    auto* page2 = new QVBoxLayout(tsUPL2);
    auto* split2 = new QSplitter(Qt::Vertical, tsUPL2);
    auto* themenHead = new QWidget;
    auto* themenRow = new QHBoxLayout(themenHead);
    themenRow->setContentsMargins(0, 0, 0, 0);
    themenRow->addWidget(label(themenHead, "  Themenübersicht"));
    // On every show WMFilterChanged replaces "---" with the subject-filter text, or with nothing.
    lbWarnFilter = label(themenHead, "---", "lbWarnFilter");
    themenRow->addWidget(lbWarnFilter, 1);
    dbgThemen2 = grid(tsUPL2, "dbgThemen2", false);
    split2->addWidget(block(themenHead, dbgThemen2));
    dbgUPLT = grid(tsUPL2, "dbgUPLT", true);
    split2->addWidget(block(label(tsUPL2, "  Einheiten zu diesem Thema"), dbgUPLT));
    dbgUPLTermine = grid(tsUPL2, "dbgUPLTermine", true);
    split2->addWidget(block(label(tsUPL2, "  Vorgesehen in:"), dbgUPLTermine));
    page2->addWidget(split2, 1);

    popThemen = new TPopupMenu(this, "popThemen");
    popThDocs = new TPopupMenu(this, "popThDocs");
    popUPLDocs = new TPopupMenu(this, "popUPLDocs");

    OnShow = TApplication::Guarded([this] { FormShow(); });
    // Closing only saves the window's place; the close action is passed on unchanged.
    OnClose = [this](TCloseAction&) { SaveFormPos(this); };
    // Each of the three handlers returns at once while dmUPL is null, so early messages are
    // dropped.
    OnMessage(WM_TERMINECHANGED, [this](TMessage& m) { WMTermineChanged(m); });
    OnMessage(WM_FILTERCHANGED, [this](TMessage& m) { WMFilterChanged(m); });
    OnMessage(WM_NOTIFY_QM, [this](TMessage& m) { WMNotify(m); });
    resize(1000, 700);
    // Loaded after resize, so a stored place overrides the default 1000 by 700 size.
    LoadFormPos(this);
}

TfrmUPL::~TfrmUPL()
{
    // The program ended with the window open: it keeps its place as on closing.
    if (isVisible())
        SaveFormPos(this);
    // A different window held in frmUPL is left in place.
    if (frmUPL == this)
        frmUPL = nullptr;
}

void TfrmUPL::buildPreview(QWidget* parent)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label(parent, "  Vorschau zugeordnete Einheit:"));
    pcUPL = new TPageControl(parent, "pcUPL");
    layout->addWidget(pcUPL, 1);

    // tsNone is the fallback page for an empty list, an unknown type, or a file that cannot be
    // shown. lbInfo says why, and btnExec opens the file.
    tsNone = new TTabSheet(pcUPL, "tsNone", QString());
    auto* none = new QVBoxLayout(tsNone);
    none->addWidget(label(tsNone, "Vorschau nicht verfügbar."));
    lbInfo = label(tsNone, QString(), "lbInfo");
    none->addWidget(lbInfo);
    btnExec = new TButton(tsNone, "btnExec", "Datei ausführen...");
    none->addWidget(btnExec, 0, Qt::AlignLeft);
    none->addStretch();

    tsRTFUPL = new TTabSheet(pcUPL, "tsRTFUPL", QString());
    rtfUPL = new QPlainTextEdit(tsRTFUPL);
    rtfUPL->setObjectName("rtfUPL");
    rtfUPL->setReadOnly(true);
    (new QVBoxLayout(tsRTFUPL))->addWidget(rtfUPL);

    tsimUPL = new TTabSheet(pcUPL, "tsimUPL", QString());
    imUPL = new TImage(tsimUPL, "imUPL");
    imUPL->SetProportional(true);
    imUPL->SetCenter(true);
    (new QVBoxLayout(tsimUPL))->addWidget(imUPL);

    tsUPLBrowser = new TTabSheet(pcUPL, "tsUPLBrowser", QString());
    // The browser page gets only an empty layout here; navigate adds the browser widget to it on
    // first use.
    new QVBoxLayout(tsUPLBrowser);

    tsMedia = new TTabSheet(pcUPL, "tsMedia", QString());
    auto* media = new QVBoxLayout(tsMedia);
    auto* mediaRow = new QHBoxLayout;
    lbMedia = label(tsMedia, QString(), "lbMedia");
    mediaRow->addWidget(lbMedia);
    auto* play = new TButton(tsMedia, "btnPlay", "Abspielen");
    auto* stop = new TButton(tsMedia, "btnStop", "Stopp");
    mediaRow->addWidget(play);
    mediaRow->addWidget(stop);
    mediaRow->addStretch();
    media->addLayout(mediaRow);
    // This stretch keeps the button row at the top until playMedia swaps it for the video widget,
    // so it must remain the layout's last item.
    media->addStretch(1);
    // Both buttons do nothing until the first media unit has made a player.
    play->OnClick = [this] {
        if (MPlayer)
            MPlayer->Play();
    };
    stop->OnClick = [this] {
        if (MPlayer)
            MPlayer->Stop();
    };

    // With every tab hidden, the preview page changes only through SetActivePage calls in the
    // preview code.
    for (int i = 0; i < pcUPL->PageCount(); ++i)
        pcUPL->Pages(i)->SetTabVisible(false);
    pcUPL->SetActivePage(tsNone);
}

// The data module is made after this window, so the grids find their data
// when the window is first shown.
void TfrmUPL::bindDataModule()
{
    // Binding happens once. While the data module is missing, it is tried again on the next show,
    // because FormShow calls this every time.
    if (bound_ || !dmUPL)
        return;
    bound_ = true;
    lbThema->SetDataSource(&dmUPL->dsThDocs);
    lbThema->SetDataField("Beschreibung");
    lbTermin->SetDataSource(&dmUPL->dsTermine);
    lbTermin->SetDataField("TerminText");
    navTermine->SetDataSource(&dmUPL->dsTermine);
    navDocs->SetDataSource(&dmUPL->dsThDocs);

    dbgThemen->SetDataSource(&dmUPL->dsThemen);
    dbgThemen2->SetDataSource(&dmUPL->dsThemen);
    // Both topic grids get the same four columns. The unit grids on both pages share five columns,
    // and the topic page's grid adds the Medien, Punkte and Verlauf columns below.
    for (TDBGrid* g : {dbgThemen, dbgThemen2}) {
        column(g, "Titel", "Thema", kTitelWidth);
        column(g, "Stufe");
        column(g, "Fach");
        column(g, "AbstractKurz", "Beschreibung");
    }
    dbgThDocs->SetDataSource(&dmUPL->dsThDocs);
    dbgUPLT->SetDataSource(&dmUPL->dsThDocs);
    for (TDBGrid* g : {dbgThDocs, dbgUPLT}) {
        column(g, "R");
        column(g, "strInhalt", "Einheit");
        column(g, "Typ");
        column(g, "strQuellen", "Quelle");
        column(g, "FileExists", "Datei");
    }
    column(dbgUPLT, "strMedien", "Medien");
    column(dbgUPLT, "strPunkte", "Punkte");
    column(dbgUPLT, "strVerlauf", "Verlauf");
    dbgTermine->SetDataSource(&dmUPL->dsTermine);
    column(dbgTermine, "TerminText", "Termin");
    dbgUPL->SetDataSource(&dmUPL->dsUPL);
    column(dbgUPL, "R");
    column(dbgUPL, "Titel", "Thema", kTitelWidth);
    column(dbgUPL, "strInhalt", "Einheit");
    column(dbgUPL, "Typ");
    column(dbgUPL, "strQuellen");
    column(dbgUPL, "FileExists");
    dbgUPLTermine->SetDataSource(&dmUPL->dsUPLT);
    column(dbgUPLTermine, "Beginn", QString(), kZeitWidth);
    column(dbgUPLTermine, "Ende", QString(), kZeitWidth);
    column(dbgUPLTermine, "Klasse");
    column(dbgUPLTermine, "Fach");

    // In a topic's unit list, a double click runs the data module's connect action. In the two
    // other unit grids it edits the unit, and fromTopic tells EditDoc which grid it came from.
    dbgThDocs->OnDblClick = [](QObject*) { dmUPL->acConnectDoc->Execute(); };
    dbgUPL->OnDblClick = [this](QObject*) { acEditDocExecute(false); };
    dbgUPLT->OnDblClick = [this](QObject*) { acEditDocExecute(true); };
    // The button starts disabled; showNone enables it only when the current assigned unit's file
    // exists.
    btnExec->setEnabled(false);
    btnExec->OnClick = [] { dmUPL->acExecDoc->Execute(); };

    popThemen->addAction(dmUPL->acEditThema);
    popThemen->addAction(dmUPL->acAddThema);
    popThemen->addAction(dmUPL->acDelThema);
    popThemen->addSeparator();
    popThemen->addAction(dmUPL->acFachFilter);
    popThemen->addAction(dmUPL->acFilterThema);
    popThemen->addAction(dmUPL->acDelFilter);
    // The remove-filter action is re-checked at every popup and is enabled only while the topic
    // table is filtered.
    popThemen->OnPopup = [] { dmUPL->acDelFilter->SetEnabled(dmUPL->ADOThemen.Filtered()); };
    popThemen->AttachTo(dbgThemen2);
    popThemen->AttachTo(dbgThemen);
    for (TAction* a : {dmUPL->acEditDoc1, dmUPL->acAddDoc, dmUPL->acDelDoc, dmUPL->acRDocsPlus, dmUPL->acRDocsMinus})
        popThDocs->addAction(a);
    popThDocs->addSeparator();
    popThDocs->addAction(dmUPL->acConnectDoc);
    popThDocs->AttachTo(dbgUPLT);
    popThDocs->AttachTo(dbgThDocs);
    for (TAction* a :
         {dmUPL->acEditDoc2, dmUPL->acConnectNew, dmUPL->acConnectDoc, dmUPL->acDisconnectDoc, dmUPL->acExecDoc})
        popUPLDocs->addAction(a);
    popUPLDocs->addSeparator();
    popUPLDocs->addAction(dmUPL->acRPlus);
    popUPLDocs->addAction(dmUPL->acRMinus);
    popUPLDocs->addSeparator();
    popUPLDocs->addAction(dmUPL->acDocsPlus);
    popUPLDocs->addAction(dmUPL->acDocsMinus);
    // This grid's menu is not attached like the others: the data module's popUPLDocsPopup runs
    // first, and the menu opens at the click only if it returns true.
    dbgUPL->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(dbgUPL, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        Application->Guard([&] {
            if (dmUPL->popUPLDocsPopup())
                popUPLDocs->popup(dbgUPL->mapToGlobal(pos));
        });
    });

    QMenu* datei = Menu()->addMenu("Datei");
    datei->addAction(acPrint);
    datei->addAction(acCloseUPL);
    datei->addAction(acCloseAll);
    QMenu* thema = Menu()->addMenu("Thema");
    for (TAction* a : {dmUPL->acAddThema, dmUPL->acEditThema, dmUPL->acDelThema, dmUPL->acFilterThema})
        thema->addAction(a);
    QMenu* einheit = Menu()->addMenu("Einheit");
    for (TAction* a : {dmUPL->acAddDoc, dmUPL->acEditDoc2, dmUPL->acDelDoc, dmUPL->acConnectNew, dmUPL->acConnectDoc})
        einheit->addAction(a);
    Menu()->addAction(acHelp);
    // PrintHandler is read here once, at the first binding.
    acPrint->SetEnabled(static_cast<bool>(PrintHandler));
}

void TfrmUPL::FormShow()
{
    bindDataModule();
    // Every show starts on the lessons page.
    pcMain->SetActivePage(tsUPL);
    OpenTables();
    // The handlers ignore their message, so an empty one serves to refresh the lesson count,
    // header and filter text once the tables are open.
    TMessage none{};
    WMTermineChanged(none);
    WMFilterChanged(none);
}

void TfrmUPL::OpenTables()
{
    if (dmUPL)
        dmUPL->OpenUPLTables();
}

void TfrmUPL::updateHeader()
{
    if (!dmUPL)
        return;
    lbKlasse->setText(dmMain->GetAktKlGrKurz());
    lbFach->setText(dmMain->GetAktFachName());
    // The count of units assigned to the current lesson, or 0 while that query is closed.
    lbRecCnt->setText(dmUPL->ADQUPL.Active() ? IntToStr(dmUPL->ADQUPL.RecordCount()) : "0");
}

void TfrmUPL::WMTermineChanged(TMessage&)
{
    if (!dmUPL)
        return;
    // An open lesson query with 12 rows gives "Termine (12)"; a closed one gives plain "Termine".
    lbTermine->setText(dmUPL->ADQTermine.Active() ? "Termine (" + IntToStr(dmUPL->ADQTermine.RecordCount()) + ")"
                                                  : QStringLiteral("Termine"));
    updateHeader();
}

void TfrmUPL::WMFilterChanged(TMessage&)
{
    if (!dmUPL)
        return;
    // With the subject filter off, the label is empty.
    lbWarnFilter->setText(dmUPL->FachFilter ? "...gefiltert nach Fach: " + dmMain->GetAktFachName() : QString());
}

void TfrmUPL::WMNotify(TMessage& msg)
{
    if (!dmUPL)
        return;
    updateHeader();
    // Only a unit notification redraws the preview; other kinds, such as kNotifyFerien, only
    // refresh the header.
    if (msg.WParam == kNotifyUnit)
        ShowPreview();
}

void TfrmUPL::showNone()
{
    pcUPL->SetActivePage(tsNone);
    // The execute button is enabled only when the current assigned unit's file exists; otherwise
    // the info line reads "Keine Datei".
    const bool exists =
        dmUPL->ADQUPL.Active() && !dmUPL->ADQUPL.IsEmpty() && dmUPL->ADQUPL.FieldByName("FileExists")->AsBoolean();
    btnExec->setEnabled(exists);
    lbInfo->setText(exists ? QString() : QStringLiteral("Keine Datei"));
}

void TfrmUPL::ShowPreview()
{
    TADOQuery& upl = dmUPL->ADQUPL;
    // With a closed or empty query, no row's fields are read; the fallback page is shown instead.
    if (!upl.Active() || upl.IsEmpty()) {
        showNone();
        return;
    }
    // Quellen holds the unit's file path or address, trimmed of surrounding spaces; plain text
    // units ignore it and show Inhalt instead.
    const QString file = upl.FieldByName("Quellen")->AsString().trimmed();
    switch (upl.FieldByName("DTID")->AsInteger()) {
    case dtText:
        pcUPL->SetActivePage(tsRTFUPL);
        rtfUPL->setPlainText(upl.FieldByName("Inhalt")->AsString());
        return;
    case dtTextDatei:
    // Text files and RTF files both pass through RtfToPlainText into the read-only editor; a
    // missing or unreadable file falls back to the page without a preview.
    case dtRTF: {
        QFile f(file);
        if (!FileExists(file) || !f.open(QIODevice::ReadOnly)) {
            showNone();
            return;
        }
        pcUPL->SetActivePage(tsRTFUPL);
        rtfUPL->setPlainText(RtfToPlainText(f.readAll()));
        return;
    }
    case dtBild: showPicture(file); return;
    case dtInternet:
        pcUPL->SetActivePage(tsUPLBrowser);
        navigate(QUrl::fromUserInput(file));
        return;
    case dtMedia:
        pcUPL->SetActivePage(tsMedia);
        playMedia(file);
        return;
    // Plain file units (dtDatei) and any unknown DTID get no preview, only the execute button when
    // the file exists.
    default: showNone(); return;
    }
}

// Deliberately: a picture that does not decode says so on the page without
// a preview instead of raising an error box at every move through the list.
// A kind of picture the preview cannot draw (Windows metafiles among them:
// no reader for them is kept well enough to be trusted with a teacher's
// files) clears the picture and says so, where it showed the previous unit's
// picture; "Datei ausführen..." opens the file in the desktop's program.
void TfrmUPL::showPicture(const QString& file)
{
    // The previous unit's picture is cleared first, so it never stays on screen after a failed
    // load.
    imUPL->SetPicture(QImage());
    if (!FileExists(file)) {
        showNone();
        return;
    }
    // The extension is compared in upper case, so "bild.jpg" and "BILD.JPG" both load through
    // LoadPictureFile.
    const QString ext = ExtractFileExt(file).toUpper();
    try {
        // JPEG and BMP load through LoadPictureFile and ICO through Qt's ICO reader; every other
        // extension goes to the page without a preview.
        if (ext == ".JPG" || ext == ".JPEG" || ext == ".BMP")
            imUPL->SetPicture(LoadPictureFile(file));
        else if (ext == ".ICO")
            imUPL->SetPicture(QImage(file, "ICO"));
        else {
            showNone();
            lbInfo->setText("Bilder der Art " + (ext.isEmpty() ? QStringLiteral("(ohne Endung)") : ext) +
                            " zeigt die Vorschau nicht.");
            return;
        }
    } catch (const std::exception& e) {
        showNone();
        // The error text replaces the info line that showNone has just set.
        lbInfo->setText(ExceptionMessage(e));
        return;
    }
    pcUPL->SetActivePage(tsimUPL);
}

void TfrmUPL::navigate(const QUrl& url)
{
    // The address is stored before any check, so it is kept even when no browser can be made.
    BrowserUrl = url;
    // Deliberately: without a screen (the offscreen platform) no browser is
    // started; the address is kept and shown once a screen is there.
    if (QGuiApplication::platformName() == "offscreen")
        return;
    if (!wbUPL) {
        // When no web preview can be made, the failure is logged and the page stays empty; wbUPL
        // stays null, so the next call tries again.
        wbUPL = CreateWebPreview(tsUPLBrowser);
        if (!wbUPL) {
            if (FrmDebug)
                FrmDebug->Log("Webvorschau nicht verfügbar: " + LastMediaError());
            return;
        }
        wbUPL->Widget()->setObjectName("wbUPL");
        tsUPLBrowser->layout()->addWidget(wbUPL->Widget());
    }
    wbUPL->SetUrl(url);
}

// The player and its video widget are made with the first media unit: the
// media system starts only when something is to be played.
void TfrmUPL::playMedia(const QString& file)
{
    // Any earlier unit's playback is stopped before the new source is checked.
    if (MPlayer)
        MPlayer->Stop();
    if (!FileExists(file)) {
        // Clearing the source keeps the Play button from replaying the previous unit's file.
        if (MPlayer)
            MPlayer->SetSource(QUrl());
        lbMedia->setText("Datei nicht gefunden.");
        return;
    }
    if (!MPlayer) {
        MPlayer = CreateMediaPlayer(tsMedia, true);
        if (!MPlayer) {
            if (FrmDebug)
                FrmDebug->Log("Medienwiedergabe nicht verfügbar: " + LastMediaError());
            lbMedia->setText("Ungeeignetes Dateiformat.");
            return;
        }
        videoUPL = MPlayer->VideoWidget();
        videoUPL->setObjectName("videoUPL");
        auto* media = static_cast<QVBoxLayout*>(tsMedia->layout());
        // Runs only once, because MPlayer stays set from then on.
        delete media->takeAt(media->count() - 1);  // the stretch that held its place
        media->addWidget(videoUPL, 1);
        // Reports formats the player rejects after loading, beyond the immediate IsAvailable check
        // below.
        MPlayer->OnInvalidMedia = [this] { lbMedia->setText("Ungeeignetes Dateiformat."); };
    }
    lbMedia->setText("Abspielen:");
    MPlayer->SetSource(QUrl::fromLocalFile(file));
    if (!MPlayer->IsAvailable())
        lbMedia->setText("Ungeeignetes Dateiformat.");
}

// Reached from the assigned-units grid and from the topic page's unit grid; fromTopic is true only
// for the latter.
void TfrmUPL::acEditDocExecute(bool fromTopic) { dmUPL->EditDoc(fromTopic); }

void TfrmUPL::acPrintExecute()
{
    // Passes the main module's current class-or-group ID and subject ID to the print page.
    if (PrintHandler)
        PrintHandler(dmMain->GetAktKlGrID(), dmMain->GetAktFachID());
}

void TfrmUPL::acHelpExecute() { OpenHelpPage("Unterrichtsplanung.htm", SW_SHOWMAXIMIZED); }
