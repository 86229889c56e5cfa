/*
 * The main window creates the page control, actions, menus and message handlers, then its
 * FormCreate shows the splash and hides the pages. The subsystems' TMainPage objects sit in pages_
 * at their MainPage index, and every dispatch below skips empty slots. StartupDone, posted with
 * the database state, informs the pages and runs the login; only then does the page control show.
 * Change messages only set flags in pending_, and one queued applyChanges passes them to the
 * pages. The caption joins the page title with the active page's detail once someone is logged in.
 */
#include "core/uMain.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uLogin.h"
#include "core/uPasswort.h"
#include "core/uSchluesselListe.h"
#include "core/uSettings.h"
#include "core/uSplash.h"
#include "core/uUtils.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmMain* FrmMain = nullptr;
// Replaced in FormCreate by the width of "0.00" in the window's font plus 6.
int NumColWidth = 26;

namespace {

struct PageInfo {
    const char* title;
    const char* help;
};
// Indexed by MainPage; the sixth, blank entry belongs to the debug page, so its caption is just
// "Quilmar " and it has no help.
const PageInfo kPages[] = {{"Schülerverwaltung", "Schueler.htm"},    {"Notenverwaltung", "Notenverwaltung.htm"},
                           {"Korrekturhilfe", "Korrekturhilfe.htm"}, {"Leistungsübersicht", "Leistungsuebersicht.htm"},
                           {"Einstellungen", "ParameterNeu.htm"},    {"", ""}};

}  // namespace

TFrmMain::TFrmMain()
{
    FrmMain = this;
    setObjectName("FrmMain");
    SetCaption("Quilmar");
    resize(1000, 700);
    // The form sees keys before the focused control, so FormKeyDown can take Shift+F3 and pass all
    // other keys to the active page.
    KeyPreview = true;
    OnKeyDown = [this](Word& key, TShiftState shift) { FormKeyDown(key, shift); };
    // Each paint refreshes the caption; the splash is raised only on the first paint while it
    // exists.
    OnPaint = [this] {
        UpdateCaption();
        // The main window shows before its pages and data load; the splash
        // stays over it until the start is done.
        if (splash_ && !splashRaised_) {
            splashRaised_ = true;
            splash_->raise();
        }
    };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };

    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(4, 4, 4, 4);
    pcMain = new TPageControl(Client(), "pcMain");
    layout->addWidget(pcMain);
    StatusBar = new QLabel(Client());
    StatusBar->setObjectName("StatusBar");
    layout->addWidget(StatusBar);
    // The sheets are created in MainPage order, so each sheet's index equals its enum value, which
    // Page(), kPages and the menu tags rely on.
    tsSchueler = new TTabSheet(pcMain, "tsSchueler", "Schüler");
    tsNoten = new TTabSheet(pcMain, "tsNoten", "Noten");
    tsKorrektur = new TTabSheet(pcMain, "tsKorrektur", "Korrektur");
    tsLeistung = new TTabSheet(pcMain, "tsLeistung", "Leistung");
    tsParams = new TTabSheet(pcMain, "tsParams", "Einstellungen");
    tsDebug0 = new TTabSheet(pcMain, "tsDebug0", "Debug");
    pcMain->OnChange = [this] { pcMainChange(); };

    // Actions come before the menus that add them; FormCreate comes last because it uses the
    // sheets, acUser and the page menus.
    buildActions();
    BuildDebugPage();
    buildMenus();
    wireMessages();
    FormCreate();
}

TFrmMain::~TFrmMain()
{
    // Saves the window position and the active page, then frees a splash that is still open.
    FormDestroy();
    if (FrmMain == this)
        FrmMain = nullptr;
}

void TFrmMain::buildActions()
{
    acOpenDB = new TAction(this, "acOpenDB", "Datenbank öffnen...", "Datei");
    acPrint = new TAction(this, "acPrint", "Drucken...", "Datei");
    acKennwort = new TAction(this, "acKennwort", "Kennwort/Namen ändern...", "Datei");
    acUser = new TAction(this, "acUser", "Benutzerverwaltung...", "Datei");
    acClose = new TAction(this, "acClose", "Beenden", "Datei");
    acHelp = new TAction(this, "acHelp", "Hilfe", "Hilfe");
    acHelp->setShortcut(QKeySequence(Qt::Key_F1));
    acOpenDB->OnExecute = [this] { acOpenDBExecute(); };
    acKennwort->OnExecute = [this] { acKennwortExecute(); };
    acClose->OnExecute = [this] { acCloseExecute(); };
    acHelp->OnExecute = [this] { acHelpExecute(); };
    popMatrix = new TPopupMenu(this, "popMatrix");
    popArbeit = new TPopupMenu(this, "popArbeit");
    popKey = new TPopupMenu(this, "popKey");
}

void TFrmMain::buildMenus()
{
    QMenuBar* bar = Menu();
    mnDatei = bar->addMenu("&Datei");
    mnDatei->setObjectName("mnDatei");
    mnDatei->addAction(acOpenDB);
    mnDatei->addAction(acPrint);
    mnDatei->addSeparator();
    mnDatei->addAction(acKennwort);
    mnDatei->addAction(acUser);
    mnDatei->addSeparator();
    // Tag 0 here means nothing; only the Funktion and sort items read their tag.
    mnBackup = AddMenuItem(mnDatei, "mnBackup", "Datenbank sichern...", 0, [this](QAction*) { mnBackupClick(); });
    mnRestore =
        AddMenuItem(mnDatei, "mnRestore", "Sicherung zurückspielen...", 0, [this](QAction*) { mnRestoreClick(); });
    mnDatei->addSeparator();
    mnDatei->addAction(acClose);

    mnFunktion = bar->addMenu("&Funktion");
    mnFunktion->setObjectName("mnFunktion");
    const char* items[] = {"Schülerdaten", "Notenlisten", "Korrekturhilfe", "Leistungsübersicht", "Einstellungen"};
    const char* names[] = {"mnSchueler", "mnNoten", "mnKorrektur", "mnLeistung", "mnEinstellungen"};
    // The loop variable is both the array index and the tag, so mnFunktionClick selects the sheet
    // with that index.
    for (int i = pgSchueler; i <= pgParams; ++i)
        AddMenuItem(mnFunktion, names[i], items[i], i, [this](QAction* item) { mnFunktionClick(item); });
    mnFunktion->addSeparator();
    // These two items get no handler here.
    mnTermin = AddMenuItem(mnFunktion, "mnTermin", "Terminplanung", 0, nullptr);
    mnUPL = AddMenuItem(mnFunktion, "mnUPL", "Unterrichtsplanung", 0, nullptr);

    mn_Sort = bar->addMenu("&Sortierung");
    mn_Sort->setObjectName("mn_Sort");
    const char* sorts[] = {"Kat.Nr.", "Familienname", "Weibl.-Männl.", "Männl.-Weibl.",     "Geburtsdatum",
                           "PLZ",     "Religion",     "Sprache",       "Staatsbürgerschaft"};
    // The tag i is the sort code passed to SetSchuelerSort; items are checkable so mn_SortClick
    // can tick the current sort each time the menu opens.
    for (int i = 0; i < 9; ++i) {
        QAction* item =
            AddMenuItem(mn_Sort, QString("mnSort%1").arg(i), sorts[i], i, [this](QAction* a) { mnSortClick(a); });
        item->setCheckable(true);
    }
    QObject::connect(mn_Sort, &QMenu::aboutToShow, this, [this] { mn_SortClick(); });

    mnKorr = bar->addMenu("&Korrektur");
    mnKorr->setObjectName("mnKorr");
    mnAnzeige = bar->addMenu("&Anzeige");
    mnAnzeige->setObjectName("mnAnzeige");
    QMenu* help = bar->addMenu("&?");
    help->setObjectName("mnHilfe");
    help->addAction(acHelp);
}

void TFrmMain::wireMessages()
{
    OnMessage(WM_STARTUPDONE, [this](TMessage& m) { StartupDone(m); });
    OnMessage(WM_SELECTIONCHANGED, [this](TMessage& m) { WMSelectionChanged(m); });
    OnMessage(WM_FACHCHANGED, [this](TMessage& m) { WMFachChanged(m); });
    OnMessage(WM_SCHUELERCHANGED, [this](TMessage& m) { WMSchuelerChanged(m); });
    OnMessage(WM_JAHRCHANGED, [this](TMessage& m) { WMJahrChanged(m); });
    OnMessage(WM_SORTCHANGED, [this](TMessage& m) { WMSortChanged(m); });
    OnMessage(WM_PARAMSCHANGED, [this](TMessage& m) { WMParamsChanged(m); });
    OnMessage(WM_NOTIFY_QM, [this](TMessage& m) { WMNotify(m); });
    OnMessage(WM_UPDATECAPTION, [this](TMessage& m) { WMUpdateCaption(m); });
}

// ---------------------------------------------------------------- creation and destruction

void TFrmMain::FormCreate()
{
    // ProcessMessages lets the splash paint before the slower steps that follow.
    splash_ = new TFrmSplash;
    splash_->Show();
    Application->ProcessMessages();
    LoadFormPos(this);
    gridNames_ = {"MAIN"};
    Application->ShowHint = true;
    NumColWidth = fontMetrics().horizontalAdvance("0.00") + 6;
    // Tabs stay hidden; pages change only through the menu Funktion and Shift+F3.
    for (int i = 0; i < pcMain->PageCount(); ++i)
        pcMain->Pages(i)->SetTabVisible(false);
    // A stored index of pgParams or beyond falls back to the Schüler page: PageIndex 2 reopens
    // Korrektur, while 4 (Einstellungen) or 5 (Debug) gives 0.
    pcMain->SetActivePageIndex(PageIndex < pgParams ? PageIndex : pgSchueler);
    acUser->SetVisible(false);
    showPageMenus();
    // Stays hidden until a successful login in StartupDone.
    pcMain->setVisible(false);
}

void TFrmMain::FormDestroy()
{
    SaveFormPos(this);
    // Stored as it is; FormCreate filters it when reading it back.
    PageIndex = pcMain->ActivePageIndex();
    FreeSplash();
}

// Deliberately: what is typed into a cell and not yet confirmed is stored
// before the program ends, as leaving the cell would store it; a value the
// grid's page refuses keeps the program open with the page's message.
void TFrmMain::FormCloseQuery(bool& CanClose)
{
    // Every page is asked first; the first refusal keeps the window open before any grid commits.
    for (const auto& p : pages_)
        if (p && !p->CanLeave()) {
            CanClose = false;
            return;
        }
    for (TDrawGrid* grid : findChildren<TDrawGrid*>())
        if (!grid->CommitEdit()) {
            CanClose = false;
            return;
        }
}

void TFrmMain::FreeSplash()
{
    delete splash_;
    splash_ = nullptr;
}

void TFrmMain::StartupDone(TMessage& msg)
{
    // A nonzero WParam means the database opened.
    DBReady = msg.WParam != 0;
    // Every page hears the state, but DatabaseReady goes out only when the database is ready.
    for (const auto& p : pages_)
        if (p)
            p->StartupDone(DBReady);
    if (DBReady) {
        for (const auto& p : pages_)
            if (p)
                p->DatabaseReady();
        // The active page is shown and painted before the splash is freed; without the database
        // the splash stays until FormDestroy.
        pcMainChange();
        Application->ProcessMessages();
        FreeSplash();
    }
    // The login runs whether or not the database is ready.
    if (Login()) {
        dmMain->LoggedIn = true;
        // Only an administrator can reach the user administration.
        acUser->SetVisible(dmMain->ADOPersonen.Active() && !dmMain->ADOPersonen.IsEmpty() &&
                           dmMain->ADOPersonen.FieldByName("IsAdmin")->AsBoolean());
        pcMain->setVisible(true);
        RefreshPage(true);
    } else {
        // A failed or cancelled login closes the main window.
        Close();
    }
}

// ---------------------------------------------------------------- pages

void TFrmMain::pcMainChange()
{
    // Every page gets BeforePageChange before any page gets PageChange, which also needs dmMain.
    for (const auto& p : pages_)
        if (p)
            p->BeforePageChange();
    if (dmMain)
        for (const auto& p : pages_)
            if (p)
                p->PageChange();
    const int page = pcMain->ActivePageIndex();
    showPageMenus();
    // The newly active page is shown only over an open connection.
    if (dmMain && dmMain->ADOConn.Connected()) {
        switch (page) {
            break;
        default: break;
        }
        if (TMainPage* p = Page(page))
            p->Show();
    }
    UpdateCaption();
}

// The menus of the correction and grade pages show only with their page,
// also while start-up has not reached the pages (a window with menus only).
void TFrmMain::showPageMenus()
{
    const int page = pcMain->ActivePageIndex();
    mnKorr->menuAction()->setVisible(page == pgKorrektur);
    mnAnzeige->menuAction()->setVisible(page == pgNoten);
}

void TFrmMain::RefreshPage(bool reload)
{
    switch (pcMain->ActivePageIndex()) {
    default: break;
    }
    if (TMainPage* p = Page(pcMain->ActivePageIndex()))
        p->Refresh(reload);
    UpdateCaption();
}

void TFrmMain::AddPage(MainPage index, std::unique_ptr<TMainPage> page)
{
    // Grows to fit the index; skipped indexes stay null.
    if (pages_.size() <= static_cast<size_t>(index))
        pages_.resize(index + 1);
    pages_[index] = std::move(page);
}

TMainPage* TFrmMain::Page(int index) const
{
    // Null for an index out of range or never filled.
    return index >= 0 && static_cast<size_t>(index) < pages_.size() ? pages_[index].get() : nullptr;
}

void TFrmMain::PrintKorrekturhilfe(bool preview)
{
    // Does nothing until printing sets the callback.
    if (OnPrintKorrekturhilfe)
        OnPrintKorrekturhilfe(preview);
}

QString TFrmMain::PageTitle(int page) const
{
    return page >= 0 && page < static_cast<int>(std::size(kPages)) ? QString::fromUtf8(kPages[page].title) : QString();
}

void TFrmMain::UpdateCaption()
{
    const int page = pcMain->ActivePageIndex();
    // The prefix and title stay even when the title is empty, as on the debug page.
    QString caption = "Quilmar " + PageTitle(page);
    // Before the login nobody may read whose record is current.
    if (dmMain && dmMain->ADOConn.Connected() && dmMain->LoggedIn) {
        if (const TMainPage* p = Page(page); p && !p->CaptionDetail().isEmpty())
            caption += ": " + p->CaptionDetail();
    }
    // OnPaint calls this on every paint; the caption is set only when its text differs.
    if (Caption() != caption)
        SetCaption(caption);
}

// ---------------------------------------------------------------- messages

void TFrmMain::WMSelectionChanged(TMessage& msg)
{
    // Before the database is ready the message is dropped, not saved for later.
    if (!DBReady)
        return;
    pending_.refresh = true;
    // Bit 0 of WParam asks for a reload; OR-ing keeps any reload request of the batch.
    pending_.reload |= (msg.WParam & 1) != 0;
    pending_.selection = true;
    scheduleChanges();
}

void TFrmMain::WMFachChanged(TMessage&)
{
    if (!DBReady)
        return;
    pending_.refresh = pending_.reload = true;
    scheduleChanges();
}

void TFrmMain::WMSchuelerChanged(TMessage&)
{
    // Not batched: only the active page hears it, at once and even before the database is ready.
    switch (pcMain->ActivePageIndex()) {
        break;
    default: break;
    }
    if (TMainPage* p = Page(pcMain->ActivePageIndex()))
        p->SchuelerChanged();
}

// Deliberately: the year parts are only shown here, not rewritten. A change
// of year during start-up arrives before the page is ready, and rewriting
// with the count shown then would delete the parts beyond it; parts change
// only through the add and remove actions.
void TFrmMain::WMJahrChanged(TMessage&)
{
    // JahrSelected reaches every page at once, even during start-up; JahrChanged follows in the
    // batch.
    for (const auto& p : pages_)
        if (p)
            p->JahrSelected();
    if (!DBReady)
        return;
    pending_.jahr = pending_.refresh = pending_.reload = true;
    scheduleChanges();
}

void TFrmMain::WMSortChanged(TMessage&)
{
    if (!DBReady)
        return;
    pending_.refresh = pending_.reload = true;
    scheduleChanges();
}

// Queued behind the messages posted so far, which one change posts together.
void TFrmMain::scheduleChanges()
{
    // One queued call per batch; later messages only add flags.
    if (pending_.scheduled)
        return;
    pending_.scheduled = true;
    QMetaObject::invokeMethod(
        this, [this] { applyChanges(); }, Qt::QueuedConnection);
}

void TFrmMain::applyChanges()
{
    // Copied and cleared first, so a message sent while the pages react starts a new batch.
    const TPendingChanges changes = pending_;
    pending_ = {};
    // When the database stopped being ready after scheduling, the batch is dropped.
    if (!DBReady)
        return;
    // The year comes first, then the refresh, then the selection.
    if (changes.jahr)
        for (const auto& p : pages_)
            if (p)
                p->JahrChanged();
    if (changes.refresh)
        RefreshPage(changes.reload);
    if (changes.selection)
        for (const auto& p : pages_)
            if (p)
                p->SelectionChanged();
}

void TFrmMain::WMParamsChanged(TMessage&)
{
    for (const auto& p : pages_)
        if (p)
            p->ParamsChanged();
}

void TFrmMain::WMNotify(TMessage& msg)
{
    // Only the nkSchnittart notice is handled; LParam carries the type.
    if (msg.WParam != nkSchnittart)
        return;
    // A type changed again since this message was posted: the later message
    // brings the type in force, and the pages need not show this one between.
    if (dmMain && static_cast<int>(msg.LParam) != dmMain->GetSchnittart())
        return;
    for (const auto& p : pages_)
        if (p)
            p->SchnittartChanged(static_cast<int>(msg.LParam));
}

void TFrmMain::WMUpdateCaption(TMessage&) { UpdateCaption(); }

void TFrmMain::WndProc(TMessage& msg)
{
    // The base class handles every message first; a qcReload from another instance then reloads
    // only the active page, and only over an open connection.
    TForm::WndProc(msg);
    if (msg.Msg != WM_QUILMAR || msg.WParam != qcReload || !dmMain || !dmMain->ADOConn.Connected())
        return;
    switch (pcMain->ActivePageIndex()) {
    default: break;
    }
    if (TMainPage* p = Page(pcMain->ActivePageIndex()))
        p->ReloadFromOtherInstance();
}

// ---------------------------------------------------------------- keys and commands

void TFrmMain::FormKeyDown(Word& key, TShiftState shift)
{
    // Shift+F3 opens the debug page; pcMainChange is called directly, and key = 0 keeps the page
    // from seeing the key.
    if (key == VK_F3 && (shift & ssShift)) {
        pcMain->SetActivePageIndex(pgDebug);
        pcMainChange();
        key = 0;
        return;
    }
    if (TMainPage* p = Page(pcMain->ActivePageIndex()))
        p->KeyDown(key, shift);
}

void TFrmMain::mnFunktionClick(QAction* item)
{
    // The item's tag is the sheet index set in buildMenus.
    pcMain->SetActivePageIndex(Tag(item));
    pcMainChange();
}

void TFrmMain::acHelpExecute()
{
    const int page = pcMain->ActivePageIndex();
    // Help exists only for the five pages in kPages with a help file.
    if (page < pgSchueler || page > pgParams)
        return;
    OpenHelpPage(kPages[page].help, SW_SHOWMAXIMIZED);
}

void TFrmMain::acCloseExecute() { Close(); }

void TFrmMain::mnSortClick(QAction* item) { dmMain->SetSchuelerSort(Tag(item)); }

void TFrmMain::mn_SortClick()
{
    // Ticks exactly the item whose tag equals the current sort.
    for (QAction* item : mn_Sort->actions())
        item->setChecked(Tag(item) == dmMain->SchuelerSort);
}

void TFrmMain::acKennwortExecute() { ChangePasswort(); }
