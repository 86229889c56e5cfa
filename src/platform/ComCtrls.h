#pragma once
// The platform's common controls that Qt has no direct match for: page and
// tab controls whose events follow the platform, the month calendar with the
// program's German calendar, and the spin edit with the platform's limits.

#include "platform/SysUtils.h"

#include <QCalendarWidget>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QStackedWidget;
class QTabBar;
class QVBoxLayout;
class TPageControl;

// One page of a page control. A page whose tab is hidden can still be made
// the active page by code.
class TTabSheet : public QWidget {
    Q_OBJECT

public:
    // Appends the page to pageControl.
    TTabSheet(TPageControl* pageControl, const QString& name, const QString& caption);
    ~TTabSheet() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    bool TabVisible() const { return tabVisible_; }
    void SetTabVisible(bool visible);
    int PageIndex() const;
    TPageControl* PageControl() const { return pageControl_; }

private:
    friend class TPageControl;
    TPageControl* pageControl_;
    QString caption_;
    bool tabVisible_ = true;
};

// Tabs over a stack of pages. OnChange fires after the user switched pages
// by a tab, as on the platform; switching by code (ActivePage,
// ActivePageIndex) fires nothing, so the program calls its handler itself.
class TPageControl : public QWidget {
    Q_OBJECT

public:
    TPageControl(QWidget* parent, const QString& name);
    ~TPageControl() override;

    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int index) const;
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    int ActivePageIndex() const;  // -1 without pages
    void SetActivePageIndex(int index);

    std::function<void()> OnChange;

private:
    friend class TTabSheet;
    void addPage(TTabSheet* page);
    void removePage(TTabSheet* page);
    void rebuildTabs();
    void tabVisibilityChanged(TTabSheet* page);
    void showActiveTab();
    void tabChosen(int tab);

    QTabBar* tabs_;
    QStackedWidget* stack_;
    std::vector<TTabSheet*> pages_;
    bool rebuilding_ = false;
};

// A row of tabs over one client area shared by all tabs. OnChange fires
// after the user chose a tab, not when TabIndex is set by code.
class TTabControl : public QWidget {
    Q_OBJECT

public:
    TTabControl(QWidget* parent, const QString& name);

    QStringList Tabs() const;
    void SetTabs(const QStringList& tabs);
    int TabIndex() const;  // -1 without tabs
    void SetTabIndex(int index);
    // The area below the tabs, where the controls of the tab control go.
    QWidget* Client() const { return client_; }

    std::function<void()> OnChange;

private:
    QTabBar* tabs_;
    QWidget* client_;
    bool settingByCode_ = false;
};

// A month calendar: weeks start on Monday, months and days in German.
// OnClick fires when the user clicks a day, OnDblClick on a double click or
// Enter.
class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    TMonthCalendar(QWidget* parent, const QString& name);

    TDateTime Date() const;
    void SetDate(TDateTime date);
    QSize sizeHint() const override { return QCalendarWidget::sizeHint().expandedTo(minimumSize()); }

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
};

// A spin edit whose limits apply only when MaxValue differs from MinValue,
// as on the platform (both 0: no limits). OnChange fires on every change of the
// value, by the user or by code.
class TSpinEdit : public QSpinBox {
    Q_OBJECT

public:
    TSpinEdit(QWidget* parent, const QString& name);

    int Value() const { return value(); }
    void SetValue(int v);
    int MinValue() const { return min_; }
    void SetMinValue(int v);
    int MaxValue() const { return max_; }
    void SetMaxValue(int v);

    std::function<void()> OnChange;

private:
    void applyLimits();
    int min_ = 0;
    int max_ = 0;
};
