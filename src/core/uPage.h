#pragma once
// One page of the main window's page control. Its subsystem builds it on the
// tab sheet the shell made for it and the main block plugs it in; the shell
// knows pages only through this interface and loops over them.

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
};
