#pragma once
// Preparing a handheld for synchronisation: the desktop suite's HotSync
// libraries, the conduit copied into the desktop folder and registered in
// the suite's key, the handheld program queued for the chosen user's next
// HotSync, and the presets the conduit reads. All of it runs from the tab
// "Synchronisation" of the settings page.

#include "platform/Handheld.h"

#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class TButton;

extern QString PalmDesktopPath;  // the desktop folder, with its trailing delimiter
extern QString ConduitFileName;

// The desktop suite's libraries and their entries. An entry stays empty while
// its library did not load, so a caller can tell before calling it.
class TInstAide {
public:
    void SetInstAideHandle(HMODULE handle) { hInstAide_ = handle; }
    void SetHSAPIHandle(HMODULE handle) { hHSAPI_ = handle; }
    void SetPalmPath(const QString& path) { palmPath_ = path; }
    // 0 when the libraries loaded; -1 without "CondMgr.dll" (then nothing is
    // loaded), -2 without "InstAide.dll", -3 without "HSAPI.dll". Each missing
    // library is named in Missing.
    int LoadLibraries();
    // Every entry is resolved.
    bool Ready() const;
    // What the last load did not find, one text per library.
    const QStringList& Missing() const { return missing_; }

    std::function<int()> CmGetLibVersion;
    std::function<int(QString&)> CmGetHotSyncExecPath;
    std::function<uint16_t(const QString&, const QString&)> PltInstallFile;
    std::function<uint16_t()> PltGetUserCount;
    std::function<int(int, QString&)> PltGetUser;
    std::function<int()> HsRefreshConduitInfo;
    std::function<int(int, int)> HsSetAppStatus;
    std::function<int()> HsDisplayCustomDlg;
    std::function<int()> HsDisplaySetupDlg;
    std::function<int()> HsCheckApiStatus;

private:
    HMODULE hInstAide_ = 0;
    QString palmPath_;
    HMODULE hHSAPI_ = 0;
    QStringList missing_;
};

// Created by the first InitInstAide; the libraries it loaded stay loaded.
extern std::unique_ptr<TInstAide> InstAide;
// Reads the desktop folder and loads the libraries, again on each call
// while one is missing. Answers whether every entry is there to be called.
bool InitInstAide();
// The unit's end: forgets the helper object.
void FinalizePalmInstallUnit();

// The handheld part of the tab "Synchronisation".
class TfraPalmInstall : public QWidget {
    Q_OBJECT

public:
    explicit TfraPalmInstall(QWidget* parent);

    QLabel* lbPalmPath;
    QLabel* lbPalmLibs;  // the libraries not found; hidden while all are there
    QPlainTextEdit* edPalmInfo;
    QListWidget* lstUser;
    TButton* btnPALM;
    TButton* btnHotsync;
    TButton* btnHSSetup;

    void LoadPalmUsers();
    void InstallPalmProgram(const QString& path);
    void btnPALMClick();
    void btnHotsyncClick();
    void btnHSSetupClick();

private:
    void note(const QString& text);
    void showMissingLibraries();
    void closeHotSync();
    // The conduit's section of the suite's key; empty when every one belongs
    // to another program.
    QString findConduitSection(bool& installed);
    void copyConduit();
    void registerConduit(const QString& section);
    void installProgram();
    void writePresets();
    void restartHotSync();
    void showHotSyncDialog(const std::function<int()>& dialog);
};

// Puts the handheld part on the tab "Synchronisation" of the settings page's
// page control (adding the tab when there is none); the user list is filled
// whenever the user turns to that tab.
TfraPalmInstall* AddPalmInstallPage(QWidget* settingsPage);
