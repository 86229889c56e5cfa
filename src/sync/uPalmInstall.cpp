/*
 * Prepares a handheld for HotSync from the settings page. The global InstAide loads CondMgr.dll,
 * InstAide.dll and HSAPI.dll from the desktop folder and turns each export into a std::function,
 * which stays empty when its library or export is missing. InitInstAide retries the load on every
 * call until all entries are there. TfraPalmInstall uses the helper to list users, and its install
 * button runs one fixed order: close HotSync, reread the folder, find or register the conduit's
 * section, copy the conduit, queue the program, write presets, restart HotSync. Each step reports
 * into the read-only memo through note.
 */
#include "sync/uPalmInstall.h"

#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpacerItem>

// Filled from Core/Path under kPalmDesktopKey with the current value as the default, then given a
// trailing delimiter by AddBackslash.
QString PalmDesktopPath;
QString ConduitFileName = QStringLiteral("QMPalm4.dll");
// Created lazily by InitInstAide and dropped by FinalizePalmInstallUnit.
std::unique_ptr<TInstAide> InstAide;

namespace {

const QString kCore = QStringLiteral("Core");
const QString kPath = QStringLiteral("Path");
const QString kEinstellungen = QStringLiteral("Einstellungen");
const QString kPrcName = QStringLiteral("QM41.prc");
const QString kCreator = QStringLiteral("QM40");
const QString kRemoteDB = QStringLiteral("RA4DB");
// The search covers the sections Application0 to Application19.
constexpr int kConduitSections = 20;
constexpr int kConduitPriority = 2;
// kSyncTypeFast is the lasting SyncType preset; kSyncTypeDesktopOverwrites is only written as the
// one-time SyncTypeTemp when the user agrees.
constexpr int kSyncTypeFast = 0;
constexpr int kSyncTypeDesktopOverwrites = 2;
// What the platform's LoadLibrary answers up to for a library it could not load.
constexpr HMODULE kLastErrorCode = 32;

// The entry of the loaded library, calling through the platform's service;
// empty when the library does not have it.
template <class R, class... A>
void resolve(HMODULE library, const char* name, std::function<R(A...)>& entry, R (THotSyncService::*call)(A...))
{
    // Cleared first, so an export that no longer resolves on a reload leaves the entry empty
    // instead of keeping an earlier one.
    entry = nullptr;
    if (HotSync().Resolves(library, QString::fromLatin1(name)))
        entry = [call](A... args) { return (HotSync().*call)(args...); };
}

// Loads the library; a missing one is named in missing with the text given.
HMODULE loadLibrary(const QString& path, const QString& text, QStringList& missing)
{
    const HMODULE handle = HotSync().LoadLibrary(path);
    // A handle not above the threshold counts as failure: the text is recorded and 0 is returned,
    // so callers can test it as false.
    if (handle > kLastErrorCode)
        return handle;
    missing << text;
    return 0;
}

// The four characters of a creator code, the first in the most significant byte.
int creatorCode(const QString& code)
{
    // Only the low byte of each of the first four characters is used; a shorter code yields a
    // smaller value, and characters past the fourth are ignored.
    uint32_t value = 0;
    for (QChar c : code.left(4))
        value = value << 8 | (c.unicode() & 0xFF);
    return static_cast<int>(value);
}

// Links are resolved, so two spellings of one existing file compare equal; a path that does not
// exist yields an empty string.
QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

}  // namespace

// ---------------------------------------------------------------- libraries

int TInstAide::LoadLibraries()
{
    // Each later failure overwrites the result, so with both InstAide.dll and HSAPI.dll missing
    // the answer is -3.
    int result = 0;
    // Cleared so Missing names only what this load did not find.
    missing_.clear();
    const HMODULE condMgr =
        loadLibrary(palmPath_ + "CondMgr.dll", "Für Palm-User: CondMgr.dll nicht gefunden.", missing_);
    // Without CondMgr the method returns before touching palmPath_ or the other libraries.
    if (!condMgr)
        return -1;
    resolve(condMgr, "CmGetLibVersion", CmGetLibVersion, &THotSyncService::CmGetLibVersion);
    resolve(condMgr, "CmGetHotSyncExecPath", CmGetHotSyncExecPath, &THotSyncService::CmGetHotSyncExecPath);
    QString execPath;
    // A non-empty exec path reported with result 0 replaces the registry folder, so the other two
    // libraries load from HotSync's own folder.
    if (CmGetHotSyncExecPath && CmGetHotSyncExecPath(execPath) == 0 && !execPath.isEmpty())
        palmPath_ = ExtractFilePath(execPath);

    // The handle is stored even when it is 0, so the check below reads the member.
    SetInstAideHandle(loadLibrary(palmPath_ + "InstAide.dll", "InstAide.dll nicht gefunden.", missing_));
    if (!hInstAide_) {
        result = -2;
    } else {
        resolve(hInstAide_, "PltInstallFile", PltInstallFile, &THotSyncService::PltInstallFile);
        resolve(hInstAide_, "PltGetUserCount", PltGetUserCount, &THotSyncService::PltGetUserCount);
        resolve(hInstAide_, "PltGetUser", PltGetUser, &THotSyncService::PltGetUser);
    }

    SetHSAPIHandle(loadLibrary(palmPath_ + "HSAPI.dll", "HSAPI.dll nicht gefunden.", missing_));
    if (!hHSAPI_) {
        result = -3;
    } else {
        resolve(hHSAPI_, "HsRefreshConduitInfo", HsRefreshConduitInfo, &THotSyncService::HsRefreshConduitInfo);
        resolve(hHSAPI_, "HsSetAppStatus", HsSetAppStatus, &THotSyncService::HsSetAppStatus);
        resolve(hHSAPI_, "HsDisplayCustomDlg", HsDisplayCustomDlg, &THotSyncService::HsDisplayCustomDlg);
        resolve(hHSAPI_, "HsDisplaySetupDlg", HsDisplaySetupDlg, &THotSyncService::HsDisplaySetupDlg);
        resolve(hHSAPI_, "HsCheckApiStatus", HsCheckApiStatus, &THotSyncService::HsCheckApiStatus);
    }
    return result;
}

// All ten entries are required, so a single missing export makes the helper unready even when all
// three libraries loaded.
bool TInstAide::Ready() const
{
    return CmGetLibVersion && CmGetHotSyncExecPath && PltInstallFile && PltGetUserCount && PltGetUser &&
           HsRefreshConduitInfo && HsSetAppStatus && HsDisplayCustomDlg && HsDisplaySetupDlg && HsCheckApiStatus;
}

bool InitInstAide()
{
    // The registry is read on every call, falling back to the value already held.
    PalmDesktopPath = TRegIniFile(kPalmDesktopKey).ReadString(kCore, kPath, PalmDesktopPath);
    AddBackslash(PalmDesktopPath);
    if (!InstAide)
        InstAide = std::make_unique<TInstAide>();
    // Deliberately: answers whether the entries are there on every call, not
    // only on the first. After a failed load the object stays, and a later
    // "ready" sent the user list and the installation into libraries that
    // never loaded. A library still missing is looked for again, so a file
    // added while the program runs is found without a restart, and the
    // missing ones are named on the tab instead of in a box at every visit.
    if (!InstAide->Ready()) {
        // The path is reset to the registry folder on each retry, replacing an exec path taken on
        // an earlier attempt.
        InstAide->SetPalmPath(PalmDesktopPath);
        InstAide->LoadLibraries();
    }
    return InstAide->Ready();
}

void FinalizePalmInstallUnit() { InstAide.reset(); }

// ---------------------------------------------------------------- the page

TfraPalmInstall::TfraPalmInstall(QWidget* parent) : QWidget(parent)
{
    // The left column holds the user list and the three buttons; the right column takes the extra
    // width for the folder label, the missing-library label and the hint memo.
    setObjectName("fraPalmInstall");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel("Palm User:", this));
    lstUser = new QListWidget(this);
    lstUser->setObjectName("lstUser");
    left->addWidget(lstUser);
    btnPALM = new TButton(this, "btnPALM", "PALM Installation");
    btnHotsync = new TButton(this, "btnHotsync", "Hotsync - Einstellungen");
    btnHSSetup = new TButton(this, "btnHSSetup", "Hotsync - Setup");
    for (TButton* b : {btnPALM, btnHotsync, btnHSSetup})
        left->addWidget(b);
    row->addLayout(left);

    auto* right = new QVBoxLayout;
    lbPalmPath = new QLabel("Palm-Ordner: ", this);
    lbPalmPath->setObjectName("lbPalmPath");
    right->addWidget(lbPalmPath);
    lbPalmLibs = new QLabel(this);
    lbPalmLibs->setObjectName("lbPalmLibs");
    lbPalmLibs->setVisible(false);
    right->addWidget(lbPalmLibs);
    auto* hinweise = new QGroupBox("Hinweise", this);
    auto* memo = new QVBoxLayout(hinweise);
    edPalmInfo = new QPlainTextEdit(hinweise);
    edPalmInfo->setObjectName("edPalmInfo");
    edPalmInfo->setReadOnly(true);
    edPalmInfo->setPlainText("Wählen Sie einen Palm User aus, bevor Sie mit der Installation \nbeginnen.");
    memo->addWidget(edPalmInfo);
    right->addWidget(hinweise);
    row->addLayout(right, 1);

    btnPALM->OnClick = [this] { btnPALMClick(); };
    btnHotsync->OnClick = [this] { btnHotsyncClick(); };
    btnHSSetup->OnClick = [this] { btnHSSetupClick(); };
}

void TfraPalmInstall::note(const QString& text) { edPalmInfo->appendPlainText(text); }

void TfraPalmInstall::showMissingLibraries()
{
    // Before the first InitInstAide there is no helper; the empty list then hides the label.
    const QStringList missing = InstAide ? InstAide->Missing() : QStringList();
    lbPalmLibs->setText(missing.join('\n'));
    lbPalmLibs->setVisible(!missing.isEmpty());
}

void TfraPalmInstall::LoadPalmUsers()
{
    const bool ready = InitInstAide();
    showMissingLibraries();
    // The list is cleared before the ready check, so an unready helper leaves it empty rather than
    // showing earlier users.
    lstUser->clear();
    if (!ready)
        return;
    // A user whose PltGetUser result is nonzero is skipped, so the list can be shorter than count.
    const int count = InstAide->PltGetUserCount();
    for (int i = 0; i < count; ++i) {
        QString name;
        if (InstAide->PltGetUser(i, name) == 0)
            lstUser->addItem(name);
    }
    // The first user is preselected, so the installation has a selection unless the user clears
    // it.
    if (lstUser->count() > 0)
        lstUser->setCurrentRow(0);
}

void TfraPalmInstall::InstallPalmProgram(const QString& path)
{
    // Checked again because the method is public and can be called without btnPALMClick's checks.
    if (!InitInstAide() || !InstAide->PltInstallFile)
        return;
    const QList<QListWidgetItem*> selected = lstUser->selectedItems();
    if (selected.isEmpty()) {
        MessageDlg("Es muss ein User ausgewählt werden.", mtError, {mbOK});
        return;
    }
    // Only the first selected user is used. A result other than the two success codes is shown as
    // a signed 16-bit number, so 0xFFFF reads as -1.
    const uint16_t result = InstAide->PltInstallFile(selected.first()->text(), path);
    if (result == kInstallQueued || result == kInstallReplaced) {
        note("Anwendung QM41.prc wurde zur Installation vorbereitet.");
        note("Die Installation erfolgt beim nächsten HotSync.");
    } else {
        note("Die Anwendung QM41.prc Konnte nicht zur Installation vorbereitet werden. (ErrCode:" +
             QString::number(static_cast<int16_t>(result)) + ")");
        note("Sie können QM41.prc auch mit dem Programm 'InstApp' im Palm-Verzeichnis installieren.");
    }
}

void TfraPalmInstall::btnPALMClick()
{
    // The memo is cleared on each click, so it shows only this run's report.
    edPalmInfo->clear();
    note("(Hinweise)");
    // Deliberately: without the suite's libraries or a chosen user the
    // installation says what is missing and does nothing else; it went on
    // to register the conduit and write the presets for a HotSync that
    // could not take the program.
    const bool ready = InitInstAide();
    showMissingLibraries();
    if (!ready) {
        lbPalmPath->setText("Palm-Ordner: " + PalmDesktopPath);
        // InitInstAide has created the helper by this point, so dereferencing it is valid even
        // when loading failed.
        for (const QString& text : InstAide->Missing())
            note(text);
        note("Die Installation wurde nicht ausgeführt.");
        return;
    }
    if (lstUser->selectedItems().isEmpty()) {
        MessageDlg("Es muss ein User ausgewählt werden.", mtError, {mbOK});
        note("Die Installation wurde nicht ausgeführt.");
        return;
    }
    // HotSync is closed before the registry and files change. No step between here and
    // restartHotSync returns early, so it is always restarted afterwards.
    closeHotSync();
    note(" ");
    note("***** Lesen der Palm Registry *****");
    // The label shows the folder before AddBackslash adds the delimiter.
    PalmDesktopPath = TRegIniFile(kPalmDesktopKey).ReadString(kCore, kPath, PalmDesktopPath);
    lbPalmPath->setText("Palm-Ordner: " + PalmDesktopPath);
    AddBackslash(PalmDesktopPath);

    bool installed = false;
    // installed becomes true only when a section already holds this conduit.
    const QString section = findConduitSection(installed);
    if (!section.isEmpty()) {
        note(kPalmDesktopKey + "\\" + section);
        note("Conduit=" + ConduitFileName);
        note("Creator=" + kCreator);
        note("Directory=");
        note("Priority=" + QString::number(kConduitPriority));
        note("Remote0=" + kRemoteDB);
    }
    copyConduit();
    // An existing registration is not rewritten; an empty section is reported by registerConduit.
    if (!installed)
        registerConduit(section);
    if (!PalmDesktopPath.isEmpty())
        ForceDirectories(PalmDesktopPath + "Install/");
    installProgram();
    writePresets();
    note("WICHTIG: Sie können die Einstellungen im Menü 'Benutzerdefiniert' ");
    note("des Programms HotSync ändern.");
    restartHotSync();
}

void TfraPalmInstall::closeHotSync()
{
    if (!InstAide || !InstAide->HsSetAppStatus)
        return;
    // A status result of 0 counts as success.
    if (InstAide->HsSetAppStatus(kHsClose, 0) == 0)
        note("HotSync Manager wurde geschlossen.");
    else
        note("HotSync Manager konnte nicht geschlossen werden.");
}

QString TfraPalmInstall::findConduitSection(bool& installed)
{
    const TRegIniFile reg(kPalmDesktopKey);
    // The sections are read once. A gap before the conduit's own section is taken as free: with
    // Application2 absent and Application3 holding this conduit, Application2 comes back.
    const QStringList existing = reg.ReadSections();
    for (int n = 0; n < kConduitSections; ++n) {
        const QString section = "Application" + QString::number(n);
        // The registry's key names know no letter case.
        const auto found = std::find_if(existing.begin(), existing.end(),
                                        [&](const QString& s) { return s.compare(section, Qt::CaseInsensitive) == 0; });
        if (found == existing.end())
            return section;
        // The section name is returned in the spelling the registry holds.
        if (reg.ReadString(*found, "Conduit", QString()).compare(ConduitFileName, Qt::CaseInsensitive) == 0) {
            note("Conduit wurde bereits installiert - " + section);
            installed = true;
            return *found;
        }
    }
    // Deliberately: when all twenty sections belong to other programs the
    // conduit is not registered; taking the last one overwrote another
    // program's conduit.
    note("Kein freier Eintrag für das Conduit in der Palm Registry (Application0 bis Application" +
         QString::number(kConduitSections - 1) + " sind belegt).");
    return QString();
}

void TfraPalmInstall::copyConduit()
{
    const QString name = ConduitFileName;
    note("***** Installation Conduit (" + name + ") *****");
    // The source starts in the program folder; the dialog appears only when the file is neither
    // there nor in the desktop folder.
    QString source = ProgPath;
    if (!FileExists(PalmDesktopPath + name) && !FileExists(source + name)) {
        ShowMessage("Die zu installierende Datei " + name + " muss gesucht werden.");
        TOpenDialog dialog;
        dialog.InitialDir = source;
        dialog.Filter = "*.dll|*.dll";
        dialog.FileName = name;
        dialog.Title = name + " suchen:";
        // A cancelled dialog keeps the program folder as the source.
        if (dialog.Execute())
            source = ExtractFilePath(dialog.FileName);
    }
    const QString target = PalmDesktopPath + name;
    // Deliberately: the file already in the desktop folder is not copied
    // onto itself; replacing it by itself could lose the only copy.
    const bool sameFile = !PalmDesktopPath.isEmpty() && canonical(source + name) == canonical(target);
    if (!FileExists(source + name)) {
        note("Palm Conduit (" + name + ") wurde nicht kopiert.");
    } else if (!sameFile) {
        // Deliberately: without a desktop folder nothing is copied; the file
        // went into whatever folder was current.
        if (!PalmDesktopPath.isEmpty() && CopyFile(source + name, target, false))
            note(name + " nach " + PalmDesktopPath + " kopiert.");
        else
            note("Kopieren von " + name + " in das Palm-Verzeichnis (" + PalmDesktopPath + ") fehlgeschlagen.");
    }
    // Presence is reported separately from the copy, so a file already in place is confirmed even
    // when nothing was copied.
    if (!PalmDesktopPath.isEmpty() && FileExists(target))
        note("Palm Conduit (" + name + ") ist im Palm-Verzeichnis  (" + PalmDesktopPath + ") vorhanden.");
}

void TfraPalmInstall::registerConduit(const QString& section)
{
    // An empty section means findConduitSection found no free entry.
    if (section.isEmpty()) {
        note("Conduit wurde nicht in der Registry eingetragen.");
        return;
    }
    TRegIniFile reg(kPalmDesktopKey);
    reg.WriteString(section, "Conduit", ConduitFileName);
    // For "QM40" the creator code is 0x514D3430, written as the integer 1364014128.
    reg.WriteInteger(section, "Creator", creatorCode(kCreator));
    reg.WriteString(section, "Directory", QString());
    reg.WriteInteger(section, "Priority", kConduitPriority);
    reg.WriteString(section, "Remote0", kRemoteDB);
    reg.WriteString(section, "Name", kCreator);
    // UpdateFile writes the entries before the note claims success.
    reg.UpdateFile();
    note("Conduit in der Registry eingetragen.");
}

void TfraPalmInstall::installProgram()
{
    note("***** Installation RA4 für Palm (" + kPrcName + ") *****");
    // PRCPath is global; a folder picked in the dialog stays for later runs.
    if (!FileExists(PRCPath + kPrcName)) {
        ShowMessage("Die zu installierende Datei " + kPrcName + " muss gesucht werden.");
        TOpenDialog dialog;
        dialog.InitialDir = PRCPath;
        dialog.Filter = "*.prc|*.prc";
        dialog.FileName = kPrcName;
        dialog.Title = kPrcName + " suchen:";
        if (dialog.Execute())
            PRCPath = ExtractFilePath(dialog.FileName);
    }
    // The delimiter is added so the file name can be appended directly.
    AddBackslash(PRCPath);
    if (FileExists(PRCPath + kPrcName))
        InstallPalmProgram(PRCPath + kPrcName);
    else
        note("Palm Programm (" + kPrcName + ") nicht in " + PRCPath + " gefunden.");
}

void TfraPalmInstall::writePresets()
{
    note("***** Voreinstellungen für die Synchronisation *****");
    TRegIniFile reg(ConduitRegKey);
    // Without the main data module, -1 is written as the school year.
    const int jahr = dmMain ? dmMain->GetAktJahrID() : -1;
    reg.WriteInteger(kEinstellungen, "SyncJID", jahr);
    note("Zu synchronisierendes Schuljahr: " + (dmMain ? dmMain->GetAktJahrName() : QString()) +
         " (JID:" + QString::number(jahr) + ")");
    reg.WriteInteger(kEinstellungen, "SyncType", kSyncTypeFast);
    note("Synchronisationsart: schnell");
    // restartHotSync sets this flag to false only when the user asks for the desktop to overwrite
    // the handheld.
    reg.WriteBool(kEinstellungen, "SyncTypeTempHandled", true);
}

void TfraPalmInstall::restartHotSync()
{
    if (!InstAide || !InstAide->HsSetAppStatus)
        return;
    // When the start fails, no prompts follow and the one-time sync type is not written.
    if (InstAide->HsSetAppStatus(kHsStart, 0) != 0) {
        note("HotSync Manager konnte nicht gestartet werden.");
        return;
    }
    note("HotSync Manager wurde wieder gestartet.");
    MessageDlg(
        "Starten Sie jetzt einen Hotsync, um das Programm auf den Palm zu übertragen.\r\n"
        "Schließen Sie danach dieses Dialogfenster.",
        mtInformation, {mbOK});
    TRegIniFile reg(ConduitRegKey);
    if (MessageDlg("Soll für den nächsten Hotsync eingestellt werden, dass die Quilmar-Datenbank\r\n"
                   "vom Desktop auf den Handheld übetragen werden soll?",
                   mtConfirmation, {mbYes, mbNo}) == mrYes) {
        reg.WriteInteger(kEinstellungen, "SyncTypeTemp", kSyncTypeDesktopOverwrites);
        reg.WriteBool(kEinstellungen, "SyncTypeTempHandled", false);
        note("Nächster Hotsync mit Synchronisationsart: Desktop überschreibt Handheld");
    } else {
        reg.WriteBool(kEinstellungen, "SyncTypeTempHandled", true);
    }
    reg.UpdateFile();
    MessageDlg("Starten Sie jetzt einen weiteren Hotsync, um die Quilmar-Datenbank auf den Palm zu übertragen.",
               mtInformation, {mbOK});
}

void TfraPalmInstall::showHotSyncDialog(const std::function<int()>& dialog)
{
    if (!InstAide || !InstAide->HsCheckApiStatus || !InstAide->HsSetAppStatus || !dialog)
        return;
    // A nonzero status is taken as HotSync not being available; it is started once and checked
    // again, and the dialog opens only on a second 0.
    if (InstAide->HsCheckApiStatus() != 0)
        InstAide->HsSetAppStatus(kHsStart, 0);
    if (InstAide->HsCheckApiStatus() == 0)
        dialog();
}

void TfraPalmInstall::btnHotsyncClick()
{
    // The member is passed by reference; an empty entry makes showHotSyncDialog return without
    // calling it.
    if (InstAide)
        showHotSyncDialog(InstAide->HsDisplayCustomDlg);
}

void TfraPalmInstall::btnHSSetupClick()
{
    if (InstAide)
        showHotSyncDialog(InstAide->HsDisplaySetupDlg);
}

// ---------------------------------------------------------------- plug-in

TfraPalmInstall* AddPalmInstallPage(QWidget* settingsPage)
{
    auto* pages = settingsPage ? settingsPage->findChild<TPageControl*>("pcEinstellungen") : nullptr;
    if (!pages)
        return nullptr;
    TTabSheet* tab = nullptr;
    // The first tab captioned "Synchronisation" is used; a new tab is added only when there is
    // none.
    for (int i = 0; i < pages->PageCount() && !tab; ++i)
        if (pages->Pages(i)->Caption() == "Synchronisation")
            tab = pages->Pages(i);
    if (!tab)
        tab = new TTabSheet(pages, "tsSync", "Synchronisation");
    auto* layout = qobject_cast<QBoxLayout*>(tab->layout());
    if (!layout)
        layout = new QVBoxLayout(tab);
    auto* frame = new TfraPalmInstall(tab);
    // Above the stretch that keeps the tab's other controls at the top.
    const int last = layout->count() - 1;
    if (last >= 0 && layout->itemAt(last)->spacerItem())
        layout->insertWidget(last, frame, 1);
    else
        layout->addWidget(frame, 1);

    // The previous OnChange handler is kept and called first, and users are loaded each time the
    // tab becomes active, not when the frame is built.
    auto changed = pages->OnChange;
    pages->OnChange = [pages, tab, frame, changed] {
        if (changed)
            changed();
        if (pages->ActivePage() == tab)
            frame->LoadPalmUsers();
    };
    return frame;
}
