/*
 * Calendar window that shows one to seven consecutive days as TTag columns, with navigation, hour
 * range, minute grid, day font and appointment commands. The constructor builds the actions, then
 * the menus and top panel that use them, then the first day Tag1, which serves as the template:
 * every further day copies its view and handlers. SetDayCount adds or removes days and SetAktDatum
 * places them around the current date. Appointment commands act on the day and box recorded by
 * popTerminPopup, go through dmQuilmar and end in a reload. Outside code sets the static hooks
 * OpenPlanning, OnSyncOutlook and PrintHandler, and WndProc answers the WM_QUILMAR handshake
 * between instances.
 */
#include "calendar/uCalendar.h"

#include "calendar/uDmQuilmar.h"
#include "calendar/uEditTermin.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uSTPL.h"
#include "calendar/uStplAll.h"
#include "calendar/uTermine.h"
#include "core/uDebug.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/ActnList.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Menus.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor, so it is null whenever no calendar window
// exists.
TFrmCalendar* FrmCalendar = nullptr;
// Hooks filled from outside; each use checks for an empty function first. PrintHandler is read in
// buildActions as well, so it must be set before the window is made or printing stays disabled.
std::function<void(int TID)> TFrmCalendar::OpenPlanning;
std::function<void()> TFrmCalendar::OnSyncOutlook;
std::function<void(TDateTime)> TFrmCalendar::PrintHandler;

namespace {

// TDateTime counts days, so one hour is 1/24: 8 * kHour is 08:00.
constexpr double kHour = 1.0 / 24;
// Upper bound for the day font size, used both after the font dialog and when loading the stored
// size.
constexpr int kMaxFontSize = 14;
const QString kSyncQuestion = QStringLiteral("Termine mit dem externen Kalender synchronisieren?");

// OutlkSyncMode values.
enum { smNone = 0, smAsk = 1, smAlways = 2 };

// The hours of the scale: whole hours of a day.
int hourOf(TDateTime t) { return int(Round(t * 24)); }

}  // namespace

TFrmCalendar::TFrmCalendar()
{
    // From here on the global points at this window, although it is still being built.
    FrmCalendar = this;
    setObjectName("FrmCalendar");
    SetCaption("Quilmar Kalender");
    // The log calls below need the debug window, so it is made here if nothing made it before.
    if (!FrmDebug)
        Application->CreateForm(FrmDebug);
    FrmDebug->Log("START");

    // Actions come first because the menus, the top panel and the popup attach them; the top panel
    // must exist before the spin edits are set below.
    buildActions();
    buildMenus();
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    buildTopPanel();
    layout->addWidget(panTop);
    panDays = new QWidget(Client());
    panDays->setObjectName("panDays");
    panDays->installEventFilter(this);
    layout->addWidget(panDays, 1);

    popTermin = new TPopupMenu(this, "popTermin");
    for (TAction* a : {acAddTermin, acAddAufgabe, acEditTermin, acDelTermin, acArchTermin, acUPL})
        popTermin->addAction(a);
    // Records the day the popup came from and the box under the mouse; a popup from anything other
    // than a day gives a null day and box, which disables edit, delete and archive.
    popTermin->OnPopup = [this] {
        auto* day = dynamic_cast<TTag*>(popTermin->PopupComponent);
        popTerminPopup(day, day ? day->PopupTermin() : nullptr);
    };

    // Tag1 is never removed (SetDayCount keeps at least one day); newTag copies its view, and the
    // hour and font commands read its Ansicht.
    Tag1 = new TTag(panDays);
    Tag1->setObjectName("Tag1");
    Tag1->SetPopupTermin(popTermin);
    Tag1->SetMinTick(MinTickOfIndex(StdMinTick));
    // Only Tag1 gets the stored font; later days take it from Tag1 in newTag.
    loadFont();
    Tage.push_back(Tag1);
    Tag1->installEventFilter(this);
    Tag1->OnGetData = [](TTag* tag) { dmQuilmar->LoadTermine(tag); };
    Tag1->OnEditTermin = [this](TTermin* box) { EditTermin(Tag1, box); };
    Tag1->OnDblClickDay = [this](TTag* tag) { NewTermin(false, tag->ClickAufgaben); };
    // Every move reloads all days, because a box may move from one shown day to another.
    Tag1->OnTerminMoved = [this](TTag*, TTag*, int) { ReloadAll(); };

    // Set before SetDayCount, which ends by calling SetAktDatum to place the days around this
    // date.
    aktDatum_ = Date();
    Tag1->SetDay(Date());
    dmQuilmar->LoadTermine(Tag1);
    seStartzeit->SetValue(FirstHr);
    seEndzeit->SetValue(LastHr);
    // Only Tag1 exists at this point; days made later copy its start and end times.
    applyHours(FirstHr, LastHr);
    // A stored day count outside 1..7 is clamped: 9 shows seven days, 0 shows one.
    SetDayCount(std::clamp(cDayCount, 1, 7));
    // Applies the stored grid to the days and checks the matching grid action.
    acMinutesExecute(StdMinTick);
    FrmDebug->Log("wm_Quilmar registered");
    // Announces this window to other instances; an instance that answers with its own handle
    // becomes the partner in WndProc's handshake.
    PostMessage(HWND_BROADCAST, WM_QUILMAR, ccHandshake, LPARAM(Handle()));
    FrmDebug->Log("Broadcast...");

    OnShow = [this] { Application->Guard([this] { FormShow(); }); };
    OnClose = [this](TCloseAction&) { Application->Guard([this] { FormClose(); }); };
    resize(1000, 680);
    // The default size is set first, and the stored placement may then replace it.
    LoadFormPos(this);
    // Runs the sync without asking when OutlkSyncMode is 2, asks when it is 1 and does nothing
    // when it is 0.
    askSync();
    acOutlook->SetVisible(true);
}

TFrmCalendar::~TFrmCalendar()
{
    // The placement is kept only while the window shows; when the user closes it, FormClose has
    // already saved it.
    if (isVisible())
        SaveFormPos(this);
    // The editor is made on the first edit in EditTermin and owned by this window.
    delete FrmEditTermin;
    FrmCalendar = nullptr;
}

// ------------------------------------------------------------------ building

void TFrmCalendar::buildActions()
{
    // Makes a TAction owned by the window with a caption and an optional hint, running fn when
    // executed.
    auto action = [this](const char* name, const QString& caption, std::function<void()> fn,
                         const QString& hint = QString()) {
        auto* a = new TAction(this, name, caption, QString(), hint);
        a->OnExecute = std::move(fn);
        return a;
    };
    // The group keeps one day-count action checked; each action's Tag holds its count, which
    // SetDayCount compares to check the right one.
    auto* days = new QActionGroup(this);
    auto dayAction = [&](const char* name, const QString& caption, int n) {
        TAction* a = action(name, caption, [this, n] { acDayCountExecute(n); });
        a->SetTag(n);
        a->setCheckable(true);
        days->addAction(a);
        return a;
    };
    ac1Tag = dayAction("ac1Tag", "1 Tag", 1);
    ac2Tag = dayAction("ac2Tag", "2 Tage", 2);
    ac5Tag = dayAction("ac5Tag", "5 Tage", 5);
    ac6Tag = dayAction("ac6Tag", "6 Tage", 6);
    ac7Tag = dayAction("ac7Tag", "7 Tage", 7);
    // The Tag holds the step in days, positive forward and negative back, that acMoveExecute adds
    // to the current date.
    auto move = [&](const char* name, const QString& caption, const QString& hint, int n) {
        TAction* a = action(
            name, caption, [this, n] { acMoveExecute(n); }, hint);
        a->SetTag(n);
        return a;
    };
    acVor1 = move("acVor1", ">", "1 Tag vor", 1);
    acVor7 = move("acVor7", ">>", "1 Woche vor", 7);
    acBack1 = move("acBack1", "<", "1 Tag zurück", -1);
    acBack7 = move("acBack7", "<<", "1 Woche zurück", -7);
    acStartMinus = action("acStartMinus", "Startzeit vor", [this] { acStartMinusExecute(); });
    acStartPlus = action("acStartPlus", "Startzeit zurück", [this] { acStartPlusExecute(); });
    acEndMinus = action("acEndMinus", "Endzeit früher", [this] { acEndMinusExecute(); });
    acEndPlus = action("acEndPlus", "Endzeit später", [this] { acEndPlusExecute(); });
    auto* minutes = new QActionGroup(this);
    // The index i + 1 is the TMinTick index 1..8 that MinTickOfIndex maps: 15 minutes is index 5,
    // and index 3 (10 minutes) is the fallback in acMinutesExecute.
    const int grid[] = {5, 6, 10, 12, 15, 20, 30, 60};
    for (int i = 0; i < 8; ++i) {
        const int index = i + 1;  // the TMinTick index
        TAction* a = action(qPrintable("acMinutes" + QString::number(grid[i])), QString::number(grid[i]) + " Minuten",
                            [this, index] { acMinutesExecute(index); });
        a->SetTag(index);
        a->setCheckable(true);
        minutes->addAction(a);
        acMinutes.push_back(a);
    }
    acFont = action("acFont", "Schrift...", [this] { acFontExecute(); });
    acAddTermin = action("acAddTermin", "Termin hinzufügen", [this] { NewTermin(true, false); });
    acAddAufgabe = action("acAddAufgabe", "Aufgabe hinzufügen...", [this] { NewTermin(true, true); });
    acEditTermin = action("acEditTermin", "Termin bearbeiten...", [this] { acEditTerminExecute(); });
    acDelTermin = action("acDelTermin", "Termin löschen", [this] { acDelTerminExecute(); });
    acArchTermin = action("acArchTermin", "Termin archivieren", [this] { acArchTerminExecute(); });
    acUPL = action("acUPL", "Unterrichtsplanung...", [this] { acUPLExecute(); });
    acPrint = action("acPrint", "Drucken...", [this] { acPrintExecute(); });
    acSTPL = action("acSTPL", "Stundenplan...", [this] { acSTPLExecute(); });
    acFerien = action("acFerien", "Ferien und Feiertage...", [this] { acFerienExecute(); });
    acParams = action("acParams", "Parameter abgleichen...", [] {});
    acReload = action("acReload", "Aktualisieren", [this] { ReloadAll(); });
    acHelp = action("acHelp", "Hilfe", [this] { acHelpExecute(); });
    acOutlook = action("acOutlook", "Synchronisation (externer Kalender)", [this] { acOutlookExecute(); });
    acClose = action("acClose", "Schließen", [this] { Close(); });
    // Editing, deleting and archiving stay off until a popup over a box enables them in
    // popTerminPopup.
    for (TAction* a : {acEditTermin, acDelTermin, acArchTermin})
        a->SetEnabled(false);
    acPrint->SetEnabled(static_cast<bool>(PrintHandler));
}

void TFrmCalendar::buildMenus()
{
    QMenuBar* bar = Menu();
    QMenu* datei = bar->addMenu("Datei");
    datei->setObjectName("mnDatei");
    for (TAction* a : {acPrint, acOutlook, acParams})
        datei->addAction(a);
    datei->addSeparator();
    datei->addAction(acClose);
    QMenu* ansicht = bar->addMenu("Ansicht");
    ansicht->setObjectName("mnAnsicht");
    for (TAction* a : {ac1Tag, ac2Tag, ac5Tag, ac6Tag, ac7Tag})
        ansicht->addAction(a);
    ansicht->addSeparator();
    for (TAction* a : {acStartMinus, acStartPlus, acEndMinus, acEndPlus})
        ansicht->addAction(a);
    mnMinuten = ansicht->addMenu("Minutenraster");
    mnMinuten->setObjectName("mnMinuten");
    for (TAction* a : acMinutes)
        mnMinuten->addAction(a);
    ansicht->addAction(acFont);
    ansicht->addSeparator();
    ansicht->addAction(acReload);
    QMenu* termine = bar->addMenu("Termine");
    termine->setObjectName("mnTermine");
    for (TAction* a : {acAddTermin, acAddAufgabe, acUPL})
        termine->addAction(a);
    termine->addSeparator();
    for (TAction* a : {acSTPL, acFerien})
        termine->addAction(a);
    QMenu* hilfe = bar->addMenu("Hilfe");
    hilfe->setObjectName("mnHilfe");
    hilfe->addAction(acHelp);
    // A menu of the bar acts on no box: what the last popup offered is forgotten.
    for (QMenu* menu : {datei, ansicht, termine, hilfe})
        QObject::connect(menu, &QMenu::aboutToShow, this, [this] { popTerminPopup(nullptr, nullptr); });
}

void TFrmCalendar::buildTopPanel()
{
    panTop = new TPanel(Client(), "panTop");
    panTop->setToolTip(QString());
    panTop->OnDblClick = [this] { Application->Guard([this] { panTopDblClick(); }); };
    auto* row = new QHBoxLayout(panTop);
    row->setContentsMargins(6, 4, 6, 4);
    auto nav = [this, row](const char* name, TAction* action) {
        auto* b = new TButton(panTop, name, QString());
        b->SetAction(action);
        b->setToolTip(action->Hint());
        b->setFixedWidth(36);
        row->addWidget(b);
        return b;
    };
    btnBack7 = nav("btnBack7", acBack7);
    btnBack1 = nav("btnBack1", acBack1);
    DatePicker = new TDateTimePicker(panTop, "DatePicker");
    row->addWidget(DatePicker);
    QObject::connect(DatePicker, &QDateEdit::dateChanged, this,
                     [this](const QDate& d) { Application->Guard([this, d] { SetAktDatum(QDateToDateTime(d)); }); });
    btnVor1 = nav("btnVor1", acVor1);
    btnVor7 = nav("btnVor7", acVor7);
    lbDate = new QLabel(panTop);
    lbDate->setObjectName("lbDate");
    lbDate->setMinimumWidth(110);
    QFont bold = lbDate->font();
    bold.setBold(true);
    lbDate->setFont(bold);
    row->addSpacing(8);
    row->addWidget(lbDate);
    row->addSpacing(12);
    row->addWidget(new QLabel("Uhrzeit von", panTop));
    // The start can be 0..23 and the end 1..23; their change handlers store the hours and apply
    // them to every day.
    seStartzeit = new TSpinEdit(panTop, "seStartzeit");
    seStartzeit->SetMinValue(0);
    seStartzeit->SetMaxValue(23);
    row->addWidget(seStartzeit);
    row->addWidget(new QLabel("bis", panTop));
    seEndzeit = new TSpinEdit(panTop, "seEndzeit");
    seEndzeit->SetMinValue(1);
    seEndzeit->SetMaxValue(23);
    row->addWidget(seEndzeit);
    seStartzeit->OnChange = [this] { seStartzeitChange(); };
    seEndzeit->OnChange = [this] { seEndzeitChange(); };
    row->addSpacing(12);
    cbShowArchived = new QCheckBox("Archivierte anzeigen", panTop);
    cbShowArchived->setObjectName("cbShowArchived");
    // Starts from the data module's flag; toggling writes the flag back and reloads.
    cbShowArchived->setChecked(dmQuilmar->ShowArchived);
    QObject::connect(cbShowArchived, &QCheckBox::toggled, this,
                     [this] { Application->Guard([this] { cbShowArchivedClick(); }); });
    row->addWidget(cbShowArchived);
    row->addStretch(1);
}

// Makes the next day column with Tag1's colour, border, font, hours, grid and handlers; the caller
// appends it to Tage. With two days shown, the new column is named "Tag3".
TTag* TFrmCalendar::newTag()
{
    auto* tag = new TTag(panDays);
    tag->setObjectName("Tag" + QString::number(Tage.size() + 1));
    tag->SetPopupTermin(popTermin);
    tag->SetColor(Tag1->Ansicht().Color);
    tag->SetBorderWidth(Tag1->Ansicht().BorderWidth);
    tag->SetTagFont(Tag1->Ansicht().Font);
    tag->SetStartTime(Tag1->Ansicht().StartTime);
    tag->SetEndTime(Tag1->Ansicht().EndTime);
    tag->SetMinTick(Tag1->Ansicht().MinTick);
    tag->installEventFilter(this);
    tag->OnGetData = Tag1->OnGetData;
    // Unlike the copied handlers, the edit handler captures this column, so an edit acts on the
    // day that was clicked.
    tag->OnEditTermin = [this, tag](TTermin* box) { EditTermin(tag, box); };
    tag->OnDblClickDay = Tag1->OnDblClickDay;
    tag->OnTerminMoved = Tag1->OnTerminMoved;
    // A first guess that follows the last day; SetAktDatum assigns the final days afterwards.
    tag->SetDay(Tage.back()->Day() + 1);
    tag->show();
    return tag;
}

// ------------------------------------------------------------------ what is shown

void TFrmCalendar::SetDayCount(int n)
{
    // A count below 1 becomes 1, so Tag1 always stays; there is no upper bound here, but the
    // actions only offer 1, 2, 5, 6 and 7.
    n = std::max(1, n);
    while (DayCount() > n) {
        TTag* last = Tage.back();
        Tage.pop_back();
        // A popup that points at the column being removed is forgotten first, so PopupBox never
        // reads a deleted day.
        if (popupTag_ == last)
            popTerminPopup(nullptr, nullptr);
        delete last;
    }
    while (DayCount() < n)
        Tage.push_back(newTag());
    // Stored as the count the next constructor starts with.
    cDayCount = n;
    for (TAction* a : {ac1Tag, ac2Tag, ac5Tag, ac6Tag, ac7Tag})
        a->SetChecked(a->Tag() == n);
    LayoutDays();
    SetAktDatum(aktDatum_);
}

TTag* TFrmCalendar::TagOf(TDateTime date) const
{
    for (TTag* tag : Tage)
        if (Trunc(tag->Day()) == Trunc(date))
            return tag;
    return nullptr;
}

void TFrmCalendar::SetAktDatum(TDateTime date)
{
    // Guards against reentry while the days and the picker change; a call that arrives during this
    // one is dropped.
    if (settingDate_)
        return;
    QScopedValueRollback<bool> guard(settingDate_, true);
    TDateTime d = Trunc(date);
    for (TTag* tag : Tage)
        tag->SetActive(false);
    const int n = DayCount();
    TDateTime first = Trunc(Tag1->Day());
    // With fewer than five days, the view stays put unless the date falls outside it, and then the
    // date becomes the first day. With five or more, the view starts on the Monday of the date's
    // week: a Wednesday (dow 4) gives d - 2, and a Sunday (dow 1) gives d - 6.
    if (n < 5) {
        if (d < first || d > first + n - 1)
            first = d;
    } else {
        const int dow = DayOfWeek(d);  // 1 Sunday
        first = dow == 1 ? d - 6 : d - (dow - 2);
    }
    // With five days from Monday, a Saturday or Sunday lies past the last day, so the current date
    // becomes that Friday: for a Sunday, first is d - 6 and the last day is d - 2.
    if (d > first + n - 1)
        d = first + n - 1;
    aktDatum_ = d;
    for (int i = 0; i < n; ++i)
        Tage[size_t(i)]->SetDay(first + i);
    {
        QSignalBlocker block(DatePicker);
        DatePicker->setDate(DateTimeToQDate(d));
    }
    // Never null: d lies between first and first + n - 1, and TagOf compares whole days.
    TTag* active = TagOf(d);
    active->SetActive(true);
    lbDate->setText(FormatDateTime("dddd", d));
    QPalette palette = lbDate->palette();
    // The label takes the holiday colour of the current day.
    palette.setColor(QPalette::WindowText, ColorToQColor(active->FeiertagFarbe()));
    lbDate->setPalette(palette);
    if (isVisible())
        active->setFocus();
}

void TFrmCalendar::ReloadAll()
{
    {
        // The hourglass goes also when a load fails.
        struct Hourglass {
            Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~Hourglass() { QApplication::restoreOverrideCursor(); }
        } hourglass;
        // Every shown day reloads its boxes through the data module; the label colour is then
        // refreshed, since the reload may change the holiday colour.
        for (TTag* tag : Tage)
            dmQuilmar->LoadTermine(tag);
    }
    if (TTag* active = TagOf(aktDatum_)) {
        QPalette palette = lbDate->palette();
        palette.setColor(QPalette::WindowText, ColorToQColor(active->FeiertagFarbe()));
        lbDate->setPalette(palette);
    }
}

// Splits the panel's width between the days, with 10 pixels left for the margins. Each column
// takes an equal part of what is left and overlaps the one before by one pixel. For a width of 510
// and two days (gap 20), x starts at -10: the first column is (500 + 10) / 2 - 20 = 235 wide at
// 10, then x = 244 and the second is 500 - 244 - 20 = 236 wide at 264. Plans (Vorhaben) show only
// for one or two days.
void TFrmCalendar::LayoutDays()
{
    const int n = DayCount();
    const int gap = n == 2 ? 20 : 5;
    const int usable = panDays->width() - 10;
    const int height = std::max(0, panDays->height() - 10);
    int x = 10 - gap;
    for (int i = 0; i < n; ++i) {
        TTag* tag = Tage[size_t(i)];
        const int width = std::max(0, (usable - x) / (n - i) - gap);
        tag->setGeometry(x + gap, 5, width, height);
        tag->SetShowVorhaben(n < 3);
        x += width - 1 + gap;
    }
}

bool TFrmCalendar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == panDays && event->type() == QEvent::Resize)
        LayoutDays();
    // A press on any day makes its day current, and the event still goes on to the day, because
    // the base filter's result is returned.
    if (event->type() == QEvent::MouseButtonPress)
        if (auto* tag = dynamic_cast<TTag*>(watched))
            Application->Guard([this, tag] { SetAktDatum(tag->Day()); });
    return TForm::eventFilter(watched, event);
}

void TFrmCalendar::resizeEvent(QResizeEvent* event)
{
    TForm::resizeEvent(event);
    LayoutDays();
}

// ------------------------------------------------------------------ navigation, hours, grid, font

void TFrmCalendar::acDayCountExecute(int n) { SetDayCount(n); }

void TFrmCalendar::acMoveExecute(int days) { SetAktDatum(aktDatum_ + days); }

void TFrmCalendar::applyHours(int first, int last)
{
    for (TTag* tag : Tage) {
        tag->SetStartTime(first * kHour);
        tag->SetEndTime(last * kHour);
    }
}

void TFrmCalendar::acStartMinusExecute()
{
    if (Tag1->Ansicht().StartTime > 0.9998 * kHour)
        seStartzeit->SetValue(hourOf(Tag1->Ansicht().StartTime) - 1);
}

void TFrmCalendar::acStartPlusExecute()
{
    // Moves the start up only while it is at most 10:00, so the latest start this way is 11:00.
    if (Tag1->Ansicht().StartTime < 10 * kHour + 1e-9)
        seStartzeit->SetValue(hourOf(Tag1->Ansicht().StartTime) + 1);
}

void TFrmCalendar::acEndMinusExecute()
{
    // Moves the end down only while it is later than about 15:00, so the earliest end this way is
    // 14:00.
    if (Tag1->Ansicht().EndTime > 14 * kHour + 0.9998 * kHour)
        seEndzeit->SetValue(hourOf(Tag1->Ansicht().EndTime) - 1);
}

void TFrmCalendar::acEndPlusExecute()
{
    // Moves the end up only while it is at most 22:00, so the end stops at 23, the spin edit's
    // maximum.
    if (Tag1->Ansicht().EndTime < 22 * kHour + 1e-9)
        seEndzeit->SetValue(hourOf(Tag1->Ansicht().EndTime) + 1);
}

void TFrmCalendar::seStartzeitChange()
{
    // FirstHr and LastHr are the hours the constructor starts the next window with.
    FirstHr = seStartzeit->Value();
    for (TTag* tag : Tage)
        tag->SetStartTime(FirstHr * kHour);
}

void TFrmCalendar::seEndzeitChange()
{
    LastHr = seEndzeit->Value();
    for (TTag* tag : Tage)
        tag->SetEndTime(LastHr * kHour);
}

void TFrmCalendar::acMinutesExecute(int index)
{
    // An index outside 1..8 falls back to 3, the 10-minute grid; StdMinTick is what the
    // constructor starts with.
    if (index < 1 || index > 8)
        index = 3;
    StdMinTick = index;
    for (TTag* tag : Tage)
        tag->SetMinTick(MinTickOfIndex(index));
    for (TAction* a : acMinutes)
        a->SetChecked(a->Tag() == index);
}

// The dialog starts from the day font, with its size when that is positive. The chosen size is
// clamped to 6..14, and a size the dialog does not report becomes 8: choosing 20 gives 14.
void TFrmCalendar::acFontExecute()
{
    TFontDialog dialog;
    dialog.Font = Tag1->Ansicht().Font.ToQFont();
    if (Tag1->Ansicht().Font.Size() > 0)
        dialog.Font.setPointSize(Tag1->Ansicht().Font.Size());
    if (!dialog.Execute())
        return;
    TFont font = Tag1->Ansicht().Font;
    font.SetName(dialog.Font.family());
    font.SetSize(std::clamp(dialog.Font.pointSize() > 0 ? dialog.Font.pointSize() : 8, 6, kMaxFontSize));
    for (TTag* tag : Tage)
        tag->SetTagFont(font);
    saveFont();
}

// Deliberately: the day font is kept beside the window's placement, so the
// calendar looks the same after a restart.
void TFrmCalendar::saveFont() const
{
    TRegIniFile r(RegKey);
    r.WriteString(objectName(), "FontName", Tag1->Ansicht().Font.Name());
    r.WriteInteger(objectName(), "FontSize", Tag1->Ansicht().Font.Size());
}

// Without a stored size, Tag1 keeps its default font; a stored size is clamped as in the font
// dialog, so a stored 3 gives 6.
void TFrmCalendar::loadFont()
{
    TRegIniFile r(RegKey);
    if (!r.ValueExists(objectName(), "FontSize"))
        return;
    TFont font = Tag1->Ansicht().Font;
    font.SetName(r.ReadString(objectName(), "FontName", font.Name()));
    font.SetSize(std::clamp(r.ReadInteger(objectName(), "FontSize", font.Size()), 6, kMaxFontSize));
    Tag1->SetTagFont(font);
}

// ------------------------------------------------------------------ appointments

TTermin* TFrmCalendar::PopupBox() const { return popupTag_ ? popupTag_->Daten().Find(popupBox_) : nullptr; }

// Keeps the day and the box's serial, not the box pointer, so PopupBox can look the box up again
// after a reload and gets null if the box is gone. A null day, as from the menu bar, shows both
// add commands. Over a day's empty task area, with plans shown, only the task command shows, and
// otherwise only the appointment command.
void TFrmCalendar::popTerminPopup(TTag* day, TTermin* box)
{
    popupTag_ = day;
    popupBox_ = box ? box->Serial : 0;
    acAddTermin->SetEnabled(true);
    for (TAction* a : {acEditTermin, acDelTermin, acArchTermin})
        a->SetEnabled(box != nullptr);
    const bool aufgabe = day && !box && day->Ansicht().ShowVorhaben && day->ClickAufgaben;
    acAddAufgabe->SetVisible(!day || aufgabe);
    acAddTermin->SetVisible(!day || !aufgabe);
}

// Reloads before the message so the days show what is stored; a reason, if there is one, goes on a
// second line.
void TFrmCalendar::reportFailure(const QString& what, const QString& reason)
{
    ReloadAll();
    MessageDlg(reason.isEmpty() ? what : what + "\r\n" + reason, mtError, {mbOK});
}

void TFrmCalendar::EditTermin(TTag* day, TTermin* box)
{
    if (!day || !box)
        return;
    if (!FrmEditTermin)
        FrmEditTermin = new TFrmEditTermin;
    const TDateTime date = day->Day();
    // Only stored boxes (TID > 0) are read again from the database before editing; a new box has
    // TID 0.
    if (box->TID > 0)
        dmQuilmar->LoadTermin(*box);
    FrmEditTermin->LoadFromTermin(*box);
    FrmEditTermin->SetDate(date);
    const quint64 serial = box->Serial;
    if (FrmEditTermin->ShowModal() != mrOk)
        return;
    // The day may have reloaded while the editor was open: the box is looked up again.
    box = day->Daten().Find(serial);
    if (!box) {
        reportFailure("Der Termin konnte nicht gespeichert werden.",
                      "Die Tagesansicht wurde inzwischen neu geladen; bitte den Termin erneut bearbeiten.");
        return;
    }
    if (FrmEditTermin->DeleteFlag) {
        // A new box that was never stored has nothing to delete.
        if (box->TID == 0)
            return;
        // drFailed counts as an error only when LastSaveResult is not srOK; any other result just
        // reloads.
        const int result = dmQuilmar->DeleteTermin(*box, date);
        if (result == drFailed && dmQuilmar->LastSaveResult != srOK)
            reportFailure("Der Termin konnte nicht gelöscht werden.",
                          dmQuilmar->SaveErrorText(dmQuilmar->LastSaveResult));
        else
            ReloadAll();
        return;
    }
    FrmEditTermin->StoreToTermin(*box);
    const int result = dmQuilmar->SaveTermin(*box);
    if (result != srOK) {
        box->Changed = false;
        reportFailure("Der Termin konnte nicht gespeichert werden.", dmQuilmar->SaveErrorText(result));
        return;
    }
    if (FrmEditTermin->SplitFlag) {
        // A count of 0 or more reports how many appointments the split made, spRefused stays
        // silent, and any other negative value is shown as an error code.
        const int count = dmQuilmar->SplitSerie(box->TID);
        if (count >= 0)
            MessageDlg("Termin wurde in " + IntToStr(count) + " Termine gesplittet.", mtInformation, {mbOK});
        else if (count != spRefused)
            MessageDlg("Fehler beim Splitten: " + IntToStr(count), mtError, {mbOK});
    }
    ReloadAll();
}

void TFrmCalendar::NewTermin(bool fromMenu, bool aufgabe)
{
    // The box goes to the current day, or to Tag1 if that day is not shown.
    TTag* day = TagOf(aktDatum_);
    if (!day)
        day = Tag1;
    auto box = std::make_unique<TTermin>();
    // Deliberately: "Termin hinzufügen" from a menu adds an appointment and
    // "Aufgabe hinzufügen..." a task, whatever part of a day was clicked last.
    box->NoTime = aufgabe;
    // From the menu the box starts at 08:00 of the day; otherwise it starts at the time under the
    // last mouse position. It lasts StdDauer minutes, so a StdDauer of 45 adds 45/1440 of a day.
    box->Beginn = fromMenu ? Trunc(day->Day()) + 8 * kHour : Trunc(day->Day()) + Frac(day->TimeAtY(day->LastMouseY()));
    box->Ende = box->Beginn + StdDauer / 1440.0;
    TTermin* t = box.get();
    const quint64 serial = t->Serial;
    day->AddTermin(std::move(box));
    EditTermin(day, t);
    // Not stored: the box goes again (a stored one went with the reload).
    if (TTermin* left = day->Daten().Find(serial))
        day->DeleteTermin(left);
    day->setFocus();
    ReloadAll();
}

void TFrmCalendar::acEditTerminExecute()
{
    // Acts on the box recorded at the last popup; nothing happens when a reload has removed it.
    TTermin* box = PopupBox();
    if (!box)
        return;
    EditTermin(popupTag_, box);
    ReloadAll();
}

void TFrmCalendar::acDelTerminExecute()
{
    TTermin* box = PopupBox();
    if (!box)
        return;
    const int result = dmQuilmar->DeleteTermin(*box, popupTag_->Day());
    if (result == drFailed && dmQuilmar->LastSaveResult != srOK)
        reportFailure("Der Termin konnte nicht gelöscht werden.", dmQuilmar->SaveErrorText(dmQuilmar->LastSaveResult));
    else
        ReloadAll();
}

void TFrmCalendar::acArchTerminExecute()
{
    TTermin* box = PopupBox();
    if (!box)
        return;
    TTag* day = popupTag_;
    const quint64 serial = box->Serial;
    if (MessageDlg("Termin archivieren: " + box->Text() + "(" + DateTimeToStr(box->Beginn) + ")", mtConfirmation,
                   {mbYes, mbNo}) != mrYes)
        return;
    // The box is looked up again after the confirmation and nothing is archived if it is gone.
    box = day->Daten().Find(serial);
    if (!box)
        return;
    box->Archived = true;
    box->Changed = true;
    const int result = dmQuilmar->SaveTermin(*box);
    if (result != srOK) {
        reportFailure("Der Termin konnte nicht archiviert werden.", dmQuilmar->SaveErrorText(result));
        return;
    }
    // Only this day reloads, by a message to it, instead of every shown day.
    PostMessage(day->Handle(), WM_TAG, tcGetData, 0);
}

void TFrmCalendar::acUPLExecute()
{
    TTermin* box = PopupBox();
    if (box) {
        // The box's class or group and its subject become current in the main data module before
        // planning opens; without a box, planning gets TID 0.
        if (box->KID != 0)
            dmMain->SetAktKlGr(box->KID);
        if (box->FID != 0)
            dmMain->SetAktFach(box->FID);
    }
    const int TID = box ? box->TID : 0;
    // Deliberately: no "to front" message to this window after the menu
    // command; it brought the calendar back over the lesson-planning window,
    // which comes to the front by itself.
    if (OpenPlanning)
        OpenPlanning(TID);
}

void TFrmCalendar::acPrintExecute()
{
    if (PrintHandler)
        PrintHandler(aktDatum_);
}

void TFrmCalendar::acSTPLExecute()
{
    if (!FrmStplAll)
        Application->CreateForm(FrmStplAll);
    // Modal, and the days reload afterwards.
    FrmStplAll->ShowModal();
    ReloadAll();
}

void TFrmCalendar::acFerienExecute()
{
    if (!FrmFerien)
        Application->CreateForm(FrmFerien);
    // Not modal, so the calendar stays usable.
    FrmFerien->Show();
}

void TFrmCalendar::acHelpExecute() { OpenHelpPage("Terminplanung.htm"); }

void TFrmCalendar::acOutlookExecute()
{
    // Does nothing when no sync hook is set.
    if (!OnSyncOutlook)
        return;
    {
        // The hourglass goes also when the run fails.
        struct Hourglass {
            Hourglass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~Hourglass() { QApplication::restoreOverrideCursor(); }
        } hourglass;
        FrmDebug->Log("Sync gestartet.");
        OnSyncOutlook();
        FrmDebug->Log("Sync beendet.");
        // Restores the window caption, and the main window is told by messages to update its
        // caption and show itself.
        SetCaption("Quilmar Kalender");
        if (FrmMain) {
            PostMessage(FrmMain->Handle(), WM_UPDATECAPTION, 0, 0);
            PostMessage(FrmMain->Handle(), WM_SHOWFORM, 0, 0);
        }
    }
    if (isVisible())
        Show();
    ReloadAll();
}

void TFrmCalendar::askSync()
{
    if (OutlkSyncMode == smAlways ||
        (OutlkSyncMode == smAsk && MessageDlg(kSyncQuestion, mtConfirmation, {mbYes, mbNo}) == mrYes))
        acOutlookExecute();
}

// Deliberately: the archived items show at once, not only at the next load.
void TFrmCalendar::cbShowArchivedClick()
{
    // The data module's flag decides what the loads include, so it is set before the reload.
    dmQuilmar->ShowArchived = cbShowArchived->isChecked();
    ReloadAll();
}

void TFrmCalendar::panTopDblClick()
{
    // Purging is reached only by a double click on the top panel, and only after the user
    // confirms.
    if (MessageDlg("Alle Detailtermine zu gelöschten Serienterminen löschen?\r\nACHTUNG: Es werden alle gesplitteten "
                   "Termine, bei denen der zugehörige Stundenplaneintrag gelöscht worden ist, gelöscht.",
                   mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    dmQuilmar->PurgeDetailTermine();
    ReloadAll();
}

void TFrmCalendar::FormShow()
{
    // The checkbox is brought in line with the data module before the days are placed and
    // reloaded.
    cbShowArchived->setChecked(dmQuilmar->ShowArchived);
    SetAktDatum(aktDatum_);
    ReloadAll();
    if (TTag* active = TagOf(aktDatum_))
        active->setFocus();
}

void TFrmCalendar::FormClose()
{
    // The sync question also comes on closing, before the placement is saved.
    askSync();
    SaveFormPos(this);
}

void TFrmCalendar::WndProc(TMessage& msg)
{
    // The base form handles every message first; only WM_QUILMAR is handled further here, and it
    // always gets a Result of 1.
    TForm::WndProc(msg);
    if (msg.Msg != WM_QUILMAR)
        return;
    switch (msg.WParam) {
    // Only sets the flag; nothing in this window closes.
    case ccCloseRequest: closeRequested_ = true; break;
    case ccToFront:
    case ccToFront2: {
        // The program comes to the front with the window the user works in.
        QWidget* front = QApplication::activeWindow();
        if (!front)
            front = this;
        front->raise();
        front->activateWindow();
        break;
    }
    case ccHandshake: {
        // An instance's own handle, the known partner or a null handle is ignored, and any new
        // handle is stored and answered once. A broadcasts, B stores A and answers, A stores B and
        // answers, and B then sees its partner again and stops, so the exchange ends.
        const HWND other = HWND(msg.LParam);
        if (other == Handle() || other == partner_ || other == 0)
            break;
        partner_ = other;
        PostMessage(other, WM_QUILMAR, ccHandshake, LPARAM(Handle()));
        break;
    }
    default: break;
    }
    msg.Result = 1;
}
