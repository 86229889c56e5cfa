/*
 * A date picker dialog with a year panel and arrows, a month combo with arrows, and a calendar
 * below. year_, month_ and day_ hold the date. The arrows, the combo and the keys change it
 * through changeYear and changeMonth, which refuse a day the new month lacks. showDate then makes
 * every widget show the date. A click on the calendar takes its date as a whole. A double click or
 * Return closes with mrOk, Escape with mrCancel, and PgUp/PgDn step the month. SetDate is called
 * before showing and GetDate after.
 */
#include "core/uFrmDate.h"

#include "platform/Dialogs.h"
#include "platform/Windows.h"

#include <QGridLayout>
#include <QSignalBlocker>

namespace {

// The year arrows stop at these two years.
constexpr int kFirstYear = 1800;
constexpr int kLastYear = 3000;

const QStringList& monthNames()
{
    static const QStringList names{QStringLiteral("Jänner"),  QStringLiteral("Februar"),  QStringLiteral("März"),
                                   QStringLiteral("April"),   QStringLiteral("Mai"),      QStringLiteral("Juni"),
                                   QStringLiteral("Juli"),    QStringLiteral("August"),   QStringLiteral("September"),
                                   QStringLiteral("Oktober"), QStringLiteral("November"), QStringLiteral("Dezember")};
    return names;
}

TButton* arrowButton(QWidget* parent, const QString& name, const QString& caption, const QString& hint)
{
    auto* b = new TButton(parent, name, caption);
    b->setToolTip(hint);
    b->setFixedWidth(24);
    return b;
}

// Runs a change that the picker may refuse; the refusal reaches the user as
// an error message and leaves the picker as it was.
void refusable(const std::function<void()>& change)
{
    try {
        change();
    } catch (const EConvertError& e) {
        MessageDlg(e.Message, mtError, {mbOK});
    }
}

}  // namespace

TfrmDate::TfrmDate()
{
    setObjectName(QStringLiteral("frmDate"));
    SetCaption(QStringLiteral("Datum wählen:"));
    SetBorderStyle(bsToolWindow);
    KeyPreview = true;

    QWidget* client = Client();
    btnBackY = arrowButton(client, QStringLiteral("btnBackY"), QStringLiteral("<"), QStringLiteral("Voriges Jahr"));
    panYear = new TPanel(client, QStringLiteral("panYear"));
    panYear->SetBevelOuter(bvLowered);
    btnFwdY = arrowButton(client, QStringLiteral("btnFwdY"), QStringLiteral(">"), QStringLiteral("Nächstes Jahr"));
    btnBackM = arrowButton(client, QStringLiteral("btnBackM"), QStringLiteral("<"), QStringLiteral("Voriges Monat"));
    cbMonth = new QComboBox(client);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    cbMonth->addItems(monthNames());
    btnFwdM = arrowButton(client, QStringLiteral("btnFwdM"), QStringLiteral(">"), QStringLiteral("Nächstes Monat"));
    Cal = new TMonthCalendar(client, QStringLiteral("Cal"));
    Cal->setNavigationBarVisible(false);

    auto* grid = new QGridLayout(client);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(2);
    grid->addWidget(btnBackY, 0, 0);
    grid->addWidget(panYear, 0, 1);
    grid->addWidget(btnFwdY, 0, 2);
    grid->addWidget(btnBackM, 1, 0);
    grid->addWidget(cbMonth, 1, 1);
    grid->addWidget(btnFwdM, 1, 2);
    grid->addWidget(Cal, 2, 0, 1, 3);

    btnBackY->OnClick = [this] { btnBackYClick(); };
    btnFwdY->OnClick = [this] { btnFwdYClick(); };
    btnBackM->OnClick = [this] { btnBackMClick(); };
    btnFwdM->OnClick = [this] { btnFwdMClick(); };
    ConnectGuarded(cbMonth, &QComboBox::activated, this, [this] { cbMonthChange(); });
    Cal->OnClick = [this] { CalClick(); };
    Cal->OnDblClick = [this] { CalDblClick(); };
    OnKeyDown = [this](Word& key, TShiftState shift) { FormKeyDown(key, shift); };
    OnKeyUp = [this](Word& key, TShiftState shift) { FormKeyUp(key, shift); };

    // The picker opens on today until SetDate replaces it.
    const QDate today = CurrentDate();
    year_ = today.year();
    month_ = today.month();
    day_ = today.day();
    showDate();
    adjustSize();
}

void TfrmDate::SetDate(TDateTime date)
{
    DecodeDate(date, year_, month_, day_);
    showDate();
}

TDateTime TfrmDate::GetDate() const { return EncodeDate(year_, month_, day_); }

// Every month has days 1 to 28, so only a later day is tested. Day 31 with month 4 is refused, and
// so is day 29 of February in a year without it. The date is then left unchanged.
void TfrmDate::checkDay(int year, int month) const
{
    TDateTime unused = 0;
    if (day_ > 28 && !TryEncodeDate(year, month, day_, unused))
        throw EConvertError(QStringLiteral("'%1.%2.%3' ist kein gültiges Datum.").arg(day_).arg(month).arg(year));
}

void TfrmDate::changeYear(int year)
{
    checkDay(year, month_);
    year_ = year;
    showDate();
}

void TfrmDate::changeMonth(int month)
{
    // A month outside 1 to 12 becomes 1.
    if (month < 1 || month > 12)
        month = 1;
    checkDay(year_, month);
    month_ = month;
    showDate();
}

void TfrmDate::showDate()
{
    panYear->SetCaption(QString::number(year_));
    {
        // Signals of the month combo are blocked while it follows month_, so this update is not
        // taken for a new choice.
        const QSignalBlocker block(cbMonth);
        cbMonth->setCurrentIndex(month_ - 1);
    }
    Cal->setCurrentPage(year_, month_);
    Cal->setSelectedDate(QDate(year_, month_, day_));
}

void TfrmDate::btnBackYClick()
{
    if (year_ > kFirstYear)
        refusable([this] { changeYear(year_ - 1); });
}

void TfrmDate::btnFwdYClick()
{
    if (year_ < kLastYear)
        refusable([this] { changeYear(year_ + 1); });
}

void TfrmDate::btnBackMClick()
{
    if (month_ > 1)
        refusable([this] { changeMonth(month_ - 1); });
}

void TfrmDate::btnFwdMClick()
{
    if (month_ < 12)
        refusable([this] { changeMonth(month_ + 1); });
}

void TfrmDate::cbMonthChange()
{
    refusable([this] { changeMonth(cbMonth->currentIndex() + 1); });
    // After a refused month, this puts the combo back on the month still held.
    showDate();
}

// A day of a neighbouring month shown on the calendar takes its month along.
void TfrmDate::CalClick()
{
    // The calendar gives only valid dates, so no check is needed.
    const QDate d = Cal->selectedDate();
    year_ = d.year();
    month_ = d.month();
    day_ = d.day();
    showDate();
}

void TfrmDate::CalDblClick()
{
    CalClick();
    finish(mrOk);
}

// The picker's keys act on release; their presses are kept from the
// calendar, which would otherwise turn its page itself.
void TfrmDate::FormKeyDown(Word& key, TShiftState)
{
    // Zeroing the key keeps the calendar from acting on the press; FormKeyUp handles the key on
    // release.
    if (key == VK_RETURN || key == VK_ESCAPE || key == VK_PRIOR || key == VK_NEXT)
        key = 0;
}

void TfrmDate::FormKeyUp(Word& key, TShiftState)
{
    switch (key) {
    case VK_RETURN: finish(mrOk); break;
    case VK_ESCAPE: finish(mrCancel); break;
    case VK_PRIOR: btnBackMClick(); break;
    case VK_NEXT: btnFwdMClick(); break;
    default: break;
    }
}

// Setting the modal result closes the dialog with that result.
void TfrmDate::finish(int result) { SetModalResult(result); }
