#include "platform/ComCtrls.h"

#include "platform/Forms.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

QTabBar* makeTabBar(QWidget* parent)
{
    auto* bar = new QTabBar(parent);
    bar->setObjectName(parent->objectName() + QStringLiteral("Tabs"));
    bar->setDrawBase(false);
    bar->setExpanding(false);
    return bar;
}

QVBoxLayout* tightLayout(QWidget* w)
{
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

}  // namespace

// ------------------------------------------------------------------ tab sheet

TTabSheet::TTabSheet(TPageControl* pageControl, const QString& name, const QString& caption)
    : QWidget(nullptr), pageControl_(pageControl), caption_(caption)
{
    setObjectName(name);
    pageControl_->addPage(this);
}

TTabSheet::~TTabSheet()
{
    if (pageControl_)
        pageControl_->removePage(this);
}

void TTabSheet::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    pageControl_->rebuildTabs();
}

void TTabSheet::SetTabVisible(bool visible)
{
    if (visible == tabVisible_)
        return;
    tabVisible_ = visible;
    pageControl_->tabVisibilityChanged(this);
}

int TTabSheet::PageIndex() const
{
    const auto& pages = pageControl_->pages_;
    return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

// --------------------------------------------------------------- page control

TPageControl::TPageControl(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    tabs_ = makeTabBar(this);
    stack_ = new QStackedWidget(this);
    QVBoxLayout* layout = tightLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    tabs_->hide();
    connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) { Application->Guard([&] { tabChosen(tab); }); });
}

TPageControl::~TPageControl()
{
    // The pages go with the stack after this; they must not call back.
    for (TTabSheet* page : pages_)
        page->pageControl_ = nullptr;
}

// A new page is the last: its tab goes after the others. Rebuilding every
// tab for each page made building a window of many pages quadratic.
void TPageControl::addPage(TTabSheet* page)
{
    pages_.push_back(page);
    stack_->addWidget(page);
    if (!page->TabVisible())
        return;
    rebuilding_ = true;
    tabs_->setTabData(tabs_->addTab(page->Caption()), page->PageIndex());
    tabs_->setVisible(true);
    rebuilding_ = false;
    showActiveTab();
}

void TPageControl::removePage(TTabSheet* page)
{
    pages_.erase(std::remove(pages_.begin(), pages_.end(), page), pages_.end());
    stack_->removeWidget(page);
    rebuildTabs();
}

TTabSheet* TPageControl::Pages(int index) const { return index >= 0 && index < PageCount() ? pages_[index] : nullptr; }

TTabSheet* TPageControl::ActivePage() const { return static_cast<TTabSheet*>(stack_->currentWidget()); }

void TPageControl::SetActivePage(TTabSheet* page)
{
    if (!page || page->PageControl() != this)
        return;
    stack_->setCurrentWidget(page);
    showActiveTab();
}

int TPageControl::ActivePageIndex() const { return stack_->currentIndex(); }

void TPageControl::SetActivePageIndex(int index) { SetActivePage(Pages(index)); }

// The tab bar shows the visible tabs only and disappears when there are none.
void TPageControl::rebuildTabs()
{
    rebuilding_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    for (TTabSheet* page : pages_) {
        if (page->TabVisible())
            tabs_->setTabData(tabs_->addTab(page->Caption()), page->PageIndex());
    }
    tabs_->setVisible(tabs_->count() > 0);
    rebuilding_ = false;
    showActiveTab();
}

// Only the page's own tab comes or goes; the others keep theirs.
void TPageControl::tabVisibilityChanged(TTabSheet* page)
{
    rebuilding_ = true;
    const int index = page->PageIndex();
    if (page->TabVisible()) {
        int position = 0;
        for (int i = 0; i < index; ++i)
            position += pages_[static_cast<size_t>(i)]->TabVisible() ? 1 : 0;
        tabs_->setTabData(tabs_->insertTab(position, page->Caption()), index);
    } else {
        for (int tab = 0; tab < tabs_->count(); ++tab)
            if (tabs_->tabData(tab).toInt() == index) {
                tabs_->removeTab(tab);
                break;
            }
    }
    tabs_->setVisible(tabs_->count() > 0);
    rebuilding_ = false;
    showActiveTab();
}

void TPageControl::showActiveTab()
{
    rebuilding_ = true;
    for (int tab = 0; tab < tabs_->count(); ++tab)
        if (tabs_->tabData(tab).toInt() == ActivePageIndex())
            tabs_->setCurrentIndex(tab);
    rebuilding_ = false;
}

void TPageControl::tabChosen(int tab)
{
    if (rebuilding_ || tab < 0)
        return;
    TTabSheet* page = Pages(tabs_->tabData(tab).toInt());
    if (!page || page == ActivePage())
        return;
    stack_->setCurrentWidget(page);
    if (OnChange)
        OnChange();
}

// ---------------------------------------------------------------- tab control

TTabControl::TTabControl(QWidget* parent, const QString& name) : QWidget(parent)
{
    setObjectName(name);
    tabs_ = makeTabBar(this);
    client_ = new QWidget(this);
    QVBoxLayout* layout = tightLayout(this);
    layout->addWidget(tabs_);
    layout->addWidget(client_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int) {
        if (!settingByCode_ && OnChange)
            Application->Guard([this] { OnChange(); });
    });
}

QStringList TTabControl::Tabs() const
{
    QStringList tabs;
    for (int i = 0; i < tabs_->count(); ++i)
        tabs << tabs_->tabText(i);
    return tabs;
}

void TTabControl::SetTabs(const QStringList& tabs)
{
    settingByCode_ = true;
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    for (const QString& t : tabs)
        tabs_->addTab(t);
    settingByCode_ = false;
}

int TTabControl::TabIndex() const { return tabs_->currentIndex(); }

void TTabControl::SetTabIndex(int index)
{
    if (index < 0 || index >= tabs_->count())
        return;
    settingByCode_ = true;
    tabs_->setCurrentIndex(index);
    settingByCode_ = false;
}

// ------------------------------------------------------------ month calendar

TMonthCalendar::TMonthCalendar(QWidget* parent, const QString& name) : QCalendarWidget(parent)
{
    setObjectName(name);
    setLocale(ProgramLocale());
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(false);
    setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
    // Seven columns wide enough for the longest short day name ("Mo." was
    // cut to an ellipsis in the first one).
    setMinimumWidth(7 * (fontMetrics().horizontalAdvance(QStringLiteral("Mo. ")) + 12));
    connect(this, &QCalendarWidget::clicked, this, [this](QDate) {
        if (OnClick)
            Application->Guard([this] { OnClick(); });
    });
    connect(this, &QCalendarWidget::activated, this, [this](QDate) {
        if (OnDblClick)
            Application->Guard([this] { OnDblClick(); });
    });
}

TDateTime TMonthCalendar::Date() const { return QDateToDateTime(selectedDate()); }

void TMonthCalendar::SetDate(TDateTime date) { setSelectedDate(DateTimeToQDate(date)); }

// ------------------------------------------------------------------ spin edit

TSpinEdit::TSpinEdit(QWidget* parent, const QString& name) : QSpinBox(parent)
{
    setObjectName(name);
    applyLimits();
    connect(this, &QSpinBox::valueChanged, this, [this](int) {
        if (OnChange)
            Application->Guard([this] { OnChange(); });
    });
}

void TSpinEdit::SetValue(int v) { setValue(v); }

void TSpinEdit::SetMinValue(int v)
{
    min_ = v;
    applyLimits();
}

void TSpinEdit::SetMaxValue(int v)
{
    max_ = v;
    applyLimits();
}

void TSpinEdit::applyLimits()
{
    if (min_ == max_)
        setRange(INT_MIN, INT_MAX);
    else
        setRange(min_, std::max(min_, max_));
}
