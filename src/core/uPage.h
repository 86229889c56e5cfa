#pragma once
// One page of the main window's page control. Its subsystem builds it on the
// tab sheet the shell made for it and the main block plugs it in; the shell
// knows pages only through this interface and loops over them.

#include "platform/Classes.h"

#include <QString>

class TMainPage {
public:
    virtual ~TMainPage() = default;

    // Start-up opened the database; before the first page is shown. The page
    // may be inactive.
    virtual void DatabaseReady() {}
    // The page control is about to show a page (it may be the same again):
    // what is being typed on the page is stored first. The page may be
    // inactive.
    virtual void BeforePageChange() {}
    // The page became the active one: load what it shows.
    virtual void Show() {}
    // The main window shows a page (another one or the same again), before
    // that page loads: every page, active or not, closes what it keeps open
    // only for its own tabs, storing what is being typed.
    virtual void PageChange() {}
    // The selection or the data it shows changed; reload: the data itself
    // changed, not only which row is current.
    virtual void Refresh(bool reload) {}
    // Class, group, subject or year changed, after the active page was
    // refreshed; the page may be inactive.
    virtual void SelectionChanged() {}
    // The current student moved while the page is active.
    virtual void SchuelerChanged() {}
    // Another school year (or its number of parts) is current; the page may
    // be inactive.
    virtual void JahrChanged() {}
    // Another school year is current, told at once, also while start-up is
    // not complete (JahrChanged waits for it): what the page shows of the
    // year itself, not of its data, follows.
    virtual void JahrSelected() {}
    // The lookup lists changed; the page may be inactive.
    virtual void ParamsChanged() {}
    // The average type (TdmMain::Schnittart) is now n; the page may be inactive.
    virtual void SchnittartChanged(int n) {}
    // Another running copy of the program changed the data.
    virtual void ReloadFromOtherInstance() {}
    // The page is left, or the program closes: what is being typed is stored
    // first. False when it was refused (the user was told): the page stays.
    virtual bool CanLeave() { return true; }
    // What the window's caption shows after the page's title.
    virtual QString CaptionDetail() const { return {}; }
    // A key pressed in the window while the page is active; the page sets
    // key to 0 when it took it.
    virtual void KeyDown(Word& key, TShiftState shift) {}
    // Start-up is done, also after another database was opened; dbReady:
    // its tables are open. The page may be inactive.
    virtual void StartupDone(bool dbReady) {}
};
