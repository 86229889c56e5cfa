#include "platform/ComCtrls.h"

#include "platform/Dialogs.h"
#include "platform/Forms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

QTabBar* makeTabBar(QWidget* parent)
{
    auto* bar = new QTabBar(parent);
    bar->setObjectName(parent->objectName() + QStringLiteral("Tabs"));
    bar->setDrawBase(false);
    bar->setExpanding(false);
    return bar;
}

// The date a typed text names, when it lies between first and last.
std::optional<QDate> typedDate(const QString& text, const QDate& first, const QDate& last)
{
    TDateTime value = 0;
    if (!TryStrToDate(text, value))
        return std::nullopt;
    const QDate date = DateTimeToQDate(value);
    if (!date.isValid() || date < first || date > last)
        return std::nullopt;
    return date;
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
    setDateEditEnabled(false);
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
        view->installEventFilter(this);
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

// The line of a typed date: Enter or leaving it hands the text to the
// calendar, Escape drops it.
class TMonthCalendar::TypedDateEdit : public QLineEdit, public TPendingInput {
public:
    explicit TypedDateEdit(TMonthCalendar* calendar) : QLineEdit(calendar), calendar_(calendar)
    {
        setObjectName(QStringLiteral("edTypedDate"));
        hide();
    }

    bool TakeInput() override { return isHidden() || calendar_->takeTyped(*this); }

    // The calendar takes the keyboard back unless the user went elsewhere.
    void Drop()
    {
        const bool focused = hasFocus();
        hide();
        if (focused)
            calendar_->setFocus(Qt::OtherFocusReason);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (TypeDateKeyInto(this, event))
            return;
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: TakeInput(); return;
        case Qt::Key_Escape: Drop(); return;
        default: QLineEdit::keyPressEvent(event);
        }
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
            TakeInput();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLineEdit::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && !hasSelectedText())
            SelectDatePartIn(this, cursorPosition());
    }

    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        SelectDatePartIn(this, cursorPositionAt(event->position().toPoint()));
    }

private:
    TMonthCalendar* calendar_;
};

QLineEdit* TMonthCalendar::TypedDate() const { return typed_; }

// Qt's own typing into the calendar read "5.3.2026" as another date; a typed
// date goes by the rules of every date field instead.
bool TMonthCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && typed_ && typed_->isVisible()) {
        QCoreApplication::sendEvent(typed_, event);
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        TDateText text;
        if (TypeDateKey(static_cast<QKeyEvent*>(event), text) == TDateKey::Typed && text.Text.size() == 1 &&
            text.Text[0].isDigit()) {
            startTyping(text);
            return true;
        }
    }
    return QCalendarWidget::eventFilter(watched, event);
}

void TMonthCalendar::resizeEvent(QResizeEvent* event)
{
    QCalendarWidget::resizeEvent(event);
    placeTyped();
}

void TMonthCalendar::startTyping(const TDateText& text)
{
    if (!typed_)
        typed_ = new TypedDateEdit(this);
    typed_->setText(text.Text);
    typed_->setCursorPosition(text.SelEnd);
    placeTyped();
    typed_->show();
    typed_->raise();
    typed_->setFocus(Qt::OtherFocusReason);
}

void TMonthCalendar::placeTyped()
{
    if (!typed_)
        return;
    const int height = typed_->sizeHint().height();
    typed_->setGeometry(0, this->height() - height, width(), height);
}

// A date taken is chosen as a click on its day would choose it.
bool TMonthCalendar::takeTyped(TypedDateEdit& edit)
{
    const QString text = edit.text();
    const std::optional<QDate> date = typedDate(text, minimumDate(), maximumDate());
    edit.Drop();
    if (!date) {
        MessageDlg(InvalidDateText(text), mtError, {mbOK});
        return false;
    }
    setSelectedDate(*date);
    if (OnClick)
        Application->Guard([this] { OnClick(); });
    return true;
}

// ------------------------------------------------------------ date field

TDateTimePicker::TDateTimePicker(QWidget* parent, const QString& name) : QDateEdit(parent)
{
    setObjectName(name);
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    lineEdit()->installEventFilter(this);
}

// The month calendar is made when it is first opened: a window of date
// fields would otherwise build a calendar with its icons for each of them.
void TDateTimePicker::makeCalendar()
{
    if (calendarMade_)
        return;
    calendarMade_ = true;
    setCalendarWidget(new TMonthCalendar(this, objectName() + QStringLiteral("Calendar")));
}

bool TDateTimePicker::TakeInput()
{
    if (!typing_)
        return true;
    typing_ = false;
    const QString text = lineEdit()->text();
    const std::optional<QDate> date = typedDate(text, minimumDate(), maximumDate());
    if (date && *date != this->date())
        setDate(*date);
    else
        showDate();
    if (date)
        return true;
    MessageDlg(InvalidDateText(text), mtError, {mbOK});
    return false;
}

TDateText TDateTimePicker::typedText() const { return DateTextOf(lineEdit()); }

// Qt's date field reads its text as a date at every change and puts back
// what it cannot read; the text being typed is kept from it.
void TDateTimePicker::showText(const TDateText& text)
{
    QLineEdit* edit = lineEdit();
    const QSignalBlocker block(edit);
    edit->setText(text.Text);
    SelectDateText(edit, text);
}

void TDateTimePicker::showDate()
{
    const QString text = textFromDateTime(dateTime());
    showText({text, 0, static_cast<int>(text.size())});
}

// Qt's date field mends every text put into it into a date of its own
// making; the text being typed stays as typed until it is taken.
QValidator::State TDateTimePicker::validate(QString& input, int& pos) const
{
    if (typing_)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

bool TDateTimePicker::event(QEvent* event) { return shortcut(event) || QDateEdit::event(event); }

// A shortcut of the window (Alt and a letter) acts on the date taken; a
// refused text keeps it from acting.
bool TDateTimePicker::shortcut(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !typing_ ||
        !(static_cast<QKeyEvent*>(event)->modifiers() & Qt::AltModifier) || TakeInput())
        return false;
    event->accept();
    return true;
}

void TDateTimePicker::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly() && typingKey(event))
        return;
    if (event->key() == Qt::Key_Select)
        makeCalendar();
    switch (event->key()) {
    case Qt::Key_Escape:
        if (typing_) {
            typing_ = false;
            showDate();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        if (typing_ && !(event->modifiers() & Qt::AltModifier)) {
            const QSignalBlocker block(lineEdit());
            static_cast<QObject*>(lineEdit())->event(event);
            return;
        }
        break;
    default: break;
    }
    if (typing_ && event->matches(QKeySequence::SelectAll)) {
        const QSignalBlocker block(lineEdit());
        lineEdit()->selectAll();
        return;
    }
    if (typing_ && event->matches(QKeySequence::Copy)) {
        lineEdit()->copy();
        return;
    }
    // Any other key (Enter, the arrows that step the date, F4 ...) acts on
    // the date taken.
    if (!takeKeepingPart())
        return;
    QDateEdit::keyPressEvent(event);
}

// Takes the typed date and puts the cursor into the part it was in, so a
// step changes that part.
bool TDateTimePicker::takeKeepingPart()
{
    if (!typing_)
        return true;
    const TDateText typed = typedText();
    const int part = static_cast<int>(typed.Text.left(SelectDatePart(typed.Text, typed.SelEnd).SelStart).count(u'.'));
    if (!TakeInput())
        return false;
    const QString text = lineEdit()->text();
    int start = 0;
    for (int i = 0; i < part; ++i)
        start = static_cast<int>(text.indexOf(u'.', start)) + 1;
    lineEdit()->setCursorPosition(start);
    return true;
}

// Typing keys and pastes by the rules; true when the key was one of them.
bool TDateTimePicker::typingKey(QKeyEvent* event)
{
    TDateText text = typedText();
    TDateKey result = TypeDateKey(event, text);
    if (result == TDateKey::Other && event->matches(QKeySequence::Paste)) {
        result = TDateKey::Typed;
        for (const QChar ch : QApplication::clipboard()->text().trimmed())
            if (TypeDateChar(ch, text) != TDateKey::Typed)
                result = TDateKey::Refused;
    }
    switch (result) {
    case TDateKey::Other: return false;
    case TDateKey::Refused: return true;
    case TDateKey::Typed: break;
    }
    typing_ = true;
    showText(text);
    return true;
}

void TDateTimePicker::focusOutEvent(QFocusEvent* event)
{
    // A menu or a window over the field is no leaving: the typing goes on.
    if (typing_ && (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)) {
        const TDateText kept = typedText();
        QDateEdit::focusOutEvent(event);
        showText(kept);
        return;
    }
    TakeInput();
    QDateEdit::focusOutEvent(event);
}

// Deliberately: Tab leaves the field, as the platform's date field does; Qt
// steps through day, month and year with it.
bool TDateTimePicker::focusNextPrevChild(bool next)
{
    if (!TakeInput())
        return true;
    return QAbstractSpinBox::focusNextPrevChild(next);
}

void TDateTimePicker::mousePressEvent(QMouseEvent* event)
{
    if (!TakeInput())
        return;
    makeCalendar();
    QDateEdit::mousePressEvent(event);
}

void TDateTimePicker::wheelEvent(QWheelEvent* event)
{
    if (takeKeepingPart())
        QDateEdit::wheelEvent(event);
}

void TDateTimePicker::contextMenuEvent(QContextMenuEvent* event)
{
    if (TakeInput())
        QDateEdit::contextMenuEvent(event);
}

bool TDateTimePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && (mouse(event) || shortcut(event)))
        return true;
    return QDateEdit::eventFilter(watched, event);
}

// A click into the text selects the part it hit, as a double click does;
// while a date is typed the mouse only moves the cursor in the text.
bool TDateTimePicker::mouse(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    QLineEdit* edit = lineEdit();
    if (type == QEvent::MouseButtonDblClick) {
        showText(SelectDatePart(edit->text(), edit->cursorPositionAt(e->position().toPoint())));
        return true;
    }
    {
        std::optional<QSignalBlocker> block;
        if (typing_)
            block.emplace(edit);
        static_cast<QObject*>(edit)->event(event);
    }
    if (type == QEvent::MouseButtonRelease && e->button() == Qt::LeftButton && !edit->hasSelectedText())
        showText(SelectDatePart(edit->text(), edit->cursorPosition()));
    return true;
}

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
