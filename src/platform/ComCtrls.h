#pragma once
// The platform's common controls that Qt has no direct match for: page and
// tab controls whose events follow the platform, the month calendar with the
// program's German calendar, the date field, and the spin edit with the
// platform's limits.

#include "platform/DateTyping.h"
#include "platform/Forms.h"
#include "platform/SysUtils.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLineEdit;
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
// Enter. A digit typed into it opens a line below the days where a date is
// typed by the rules of every date field (platform/DateTyping.h); Enter or
// leaving the line chooses that date as a click on it would, a text that is
// no date is refused with a message, Escape drops it.
class TMonthCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    TMonthCalendar(QWidget* parent, const QString& name);

    TDateTime Date() const;
    void SetDate(TDateTime date);
    QSize sizeHint() const override { return QCalendarWidget::sizeHint().expandedTo(minimumSize()); }
    // The line of a typed date; nullptr until a date is typed.
    QLineEdit* TypedDate() const;

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class TypedDateEdit;
    void startTyping(const TDateText& text);
    bool takeTyped(TypedDateEdit& edit);
    void placeTyped();
    TypedDateEdit* typed_ = nullptr;
};

// A date field (shown as dd.MM.yyyy) with a month calendar to drop down.
// Typing follows the rules of every date field (platform/DateTyping.h): the
// text is shown as typed and taken when the typing ends (leaving the field,
// Enter, a step with the arrow keys or the wheel, the calendar, a shortcut of
// the window). A text that is no date is refused with the platform's message
// and the field shows its date again. Until then date() is the date the
// field had, and dateChanged fires once, for the date taken. Escape drops
// what was typed; Tab leaves the field, as on the platform.
class TDateTimePicker : public QDateEdit, public TPendingInput {
    Q_OBJECT

public:
    TDateTimePicker(QWidget* parent, const QString& name);

    bool TakeInput() override;
    bool Typing() const { return typing_; }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDateText typedText() const;
    void showText(const TDateText& text);
    void showDate();
    bool typingKey(QKeyEvent* event);
    bool takeKeepingPart();
    bool mouse(QEvent* event);
    bool shortcut(QEvent* event);
    void makeCalendar();
    bool typing_ = false;
    bool calendarMade_ = false;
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
