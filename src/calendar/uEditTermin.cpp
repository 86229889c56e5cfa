/*
 * A modal dialog edits one appointment (TTermin): its times, texts, options, the kind of
 * repetition, exceptions, alarm, and the class and subject of a lesson. LoadFromTermin must run
 * first: it fills the controls and keeps a copy of the appointment, its flags and its documents
 * state. StoreToTermin later rebuilds the appointment from the controls and the kept flags.
 * UpdateControls shows only the pages and panels of the checked options, and FormCloseQuery checks
 * the input before an OK closes the dialog. The Delete, Archive and Split buttons close like OK;
 * the caller reads DeleteFlag, SplitFlag and the stored fields.
 */
#include "calendar/uEditTermin.h"

#include "calendar/uKlGrFach.h"
#include "calendar/uSTPL.h"
#include "core/uDmMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

// Indexes of rgRepeatType: RepeatType - 1.
enum { riTaeglich, riWoechentlich, riMonatlichTag, riMonatlichDatum, riJaehrlich, riJaehrlichTag };

// The order is the weekday order everywhere in the dialog: index 0 is Sunday, bit i of a weekly
// RepeatOn is item i of cbRepeatWOn, and each week row of cbRepeatMOn repeats these seven names.
QStringList weekdayNames() { return {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"}; }

QTimeEdit* timeEdit(QWidget* parent, const char* name)
{
    // The time editors show hours and minutes only; the date part lives in the matching
    // TDateTimePicker.
    auto* e = new QTimeEdit(parent);
    e->setObjectName(name);
    e->setDisplayFormat("HH:mm");
    return e;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(name);
    return c;
}

// Turns the time into a fraction of a day, as TDateTime keeps it: 12:00 is 43200000 ms, divided by
// 86400000 ms gives 0.5.
TDateTime timeOf(const QTimeEdit* e) { return e->time().msecsSinceStartOfDay() / 86400000.0; }
QTime qtimeOf(TDateTime t) { return DateTimeToQDateTime(Frac(t)).time(); }

QString plainText(const QPlainTextEdit* memo)
{
    // The editor's text uses LF; StoreToTermin turns the notes back into CRLF, and LoadFromTermin
    // turns CRLF into LF.
    QString text = memo->toPlainText();
    text.replace("\r\n", "\n");
    return text;
}

}  // namespace

TFrmEditTermin::TFrmEditTermin()
{
    setObjectName("FrmEditTermin");
    SetCaption("Termin bearbeiten:");
    SetBorderStyle(bsDialog);

    auto* outer = new QHBoxLayout(Client());
    auto* left = new QVBoxLayout;
    outer->addLayout(left, 1);

    auto* times = new QGridLayout;
    dtVon = new TDateTimePicker(Client(), "dtVon");
    dtVonTime = timeEdit(Client(), "dtVonTime");
    dtBis = new TDateTimePicker(Client(), "dtBis");
    dtBisTime = timeEdit(Client(), "dtBisTime");
    times->addWidget(new QLabel("Von:", Client()), 0, 0);
    times->addWidget(dtVon, 0, 1);
    times->addWidget(dtVonTime, 0, 2);
    times->addWidget(new QLabel("Bis:", Client()), 1, 0);
    times->addWidget(dtBis, 1, 1);
    times->addWidget(dtBisTime, 1, 2);
    times->setColumnStretch(3, 1);
    left->addLayout(times);

    auto* memos = new QHBoxLayout;
    mmText = new QPlainTextEdit(Client());
    mmText->setObjectName("mmText");
    mmText->setToolTip("Text (Beschreibung)");
    mmText->setPlaceholderText("Text (Beschreibung)");
    mmNotes = new QPlainTextEdit(Client());
    mmNotes->setObjectName("mmNotes");
    mmNotes->setToolTip("Notizen");
    mmNotes->setPlaceholderText("Notizen");
    for (QPlainTextEdit* memo : {mmText, mmNotes}) {
        memo->setTabChangesFocus(true);
        memo->setMinimumHeight(90);
        memos->addWidget(memo);
    }
    left->addLayout(memos);

    auto* options = new QHBoxLayout;
    cbWH = checkBox(Client(), "cbWH", "Terminserie");
    cbAlarm = checkBox(Client(), "cbAlarm", "Alarm");
    cbArchived = checkBox(Client(), "cbArchived", "Archiv");
    cbSecret = checkBox(Client(), "cbSecret", "Privat");
    cbNoTime = checkBox(Client(), "cbNoTime", "Keine Uhrzeit");
    cbStpl = checkBox(Client(), "cbStpl", "Stundenplan");
    for (QCheckBox* c : {cbWH, cbAlarm, cbArchived, cbSecret, cbNoTime, cbStpl})
        options->addWidget(c);
    seStdNr = new TSpinEdit(Client(), "seStdNr");
    seStdNr->SetMinValue(0);
    seStdNr->SetMaxValue(20);
    options->addWidget(new QLabel("Std.Nr.", Client()));
    options->addWidget(seStdNr);
    options->addStretch(1);
    left->addLayout(options);

    pcTermin = new TPageControl(Client(), "pcTermin");
    tsSerie = new TTabSheet(pcTermin, "tsSerie", "Terminserie");
    tsAusnahmen = new TTabSheet(pcTermin, "tsAusnahmen", "Ausnahmen");
    tsAlarm = new TTabSheet(pcTermin, "tsAlarm", "Alarm");
    tsKlasseFach = new TTabSheet(pcTermin, "tsKlasseFach", "Klasse, Fach");
    // The series and exceptions pages are built here. rgRepeatType, cbNoRTime, dtGVon and the
    // exception buttons exist only after this loop, so the connections below must come after it.
    for (auto [sheet, page] : {std::pair{tsSerie, buildSeriePage()}, std::pair{tsAusnahmen, buildAusnahmenPage()},
                               std::pair{tsAlarm, buildAlarmPage()}}) {
        auto* l = new QVBoxLayout(sheet);
        l->addWidget(page);
    }
    KlGrF = new TfraKlGrFach(tsKlasseFach, "KlGrF");
    (new QVBoxLayout(tsKlasseFach))->addWidget(KlGrF);
    pcTermin->setMinimumHeight(300);
    left->addWidget(pcTermin, 1);

    auto* buttons = new QVBoxLayout;
    btnOK = MakeOkButton(Client());
    btnCancel = MakeCancelButton(Client());
    btnHelp = new TButton(Client(), "btnHelp", "&Hilfe");
    // Delete, Archive and Split all close the dialog with mrOk. Their handlers only set a flag or
    // a box that the caller, or StoreToTermin, reads after the dialog has closed.
    btnHelp->OnClick = [] { OpenHelpPage("Terminplanung.htm"); };
    btnDelete = new TButton(Client(), "btnDelete", "Lös&chen");
    btnDelete->ModalResult = mrOk;
    btnDelete->OnClick = [this] { DeleteFlag = true; };
    btnArchiv = new TButton(Client(), "btnArchiv", "Archivieren");
    btnArchiv->ModalResult = mrOk;
    btnArchiv->OnClick = [this] { cbArchived->setChecked(true); };
    btnSplit = new TButton(Client(), "btnSplit", "Splitten");
    btnSplit->ModalResult = mrOk;
    btnSplit->OnClick = [this] { SplitFlag = true; };
    for (TButton* b : {btnOK, btnCancel, btnHelp, btnDelete, btnArchiv, btnSplit})
        buttons->addWidget(b);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // cbNoRTime is included so that checking "Keine Angabe" hides the end date of the validity at
    // once.
    for (QCheckBox* c : {cbWH, cbAlarm, cbNoTime, cbStpl, cbNoRTime})
        QObject::connect(c, &QCheckBox::toggled, this, [this] { UpdateControls(); });
    // The page of an option the user checks comes to the front.
    for (auto [option, page] : {std::pair{cbWH, tsSerie}, std::pair{cbAlarm, tsAlarm}, std::pair{cbStpl, tsKlasseFach}})
        QObject::connect(option, &QCheckBox::toggled, this, [this, page](bool on) {
            if (on)
                pcTermin->SetActivePage(page);
        });
    QObject::connect(dtVon, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        // The validity of a series starts on the appointment's own day, so dtGVon follows dtVon.
        // UpdateControls also renews the month shown for a yearly series.
        dtGVon->setDate(d);
        UpdateControls();
    });
    rgRepeatType->OnClick = [this] { rgRepeatTypeClick(); };
    btnAddException->OnClick = [this] { btnAddExceptionClick(); };
    btnDelException->OnClick = [this] { btnDelExceptionClick(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    resize(760, 300);
    // Nothing is checked yet, so this first call hides pcTermin and shrinks the dialog to its size
    // hint.
    UpdateControls();
}

QWidget* TFrmEditTermin::buildSeriePage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    auto* gueltig = new QGroupBox("Gültigkeit", page);
    auto* g = new QGridLayout(gueltig);
    dtGVon = new TDateTimePicker(gueltig, "dtGVon");
    // The validity starts with the appointment itself.
    dtGVon->setEnabled(false);
    dtGBis = new TDateTimePicker(gueltig, "dtGBis");
    cbNoRTime = checkBox(gueltig, "cbNoRTime", "Keine Angabe");
    g->addWidget(new QLabel("Von:", gueltig), 0, 0);
    g->addWidget(dtGVon, 0, 1);
    g->addWidget(new QLabel("Bis:", gueltig), 1, 0);
    g->addWidget(dtGBis, 1, 1);
    g->addWidget(cbNoRTime, 2, 1);
    g->setRowStretch(3, 1);
    layout->addWidget(gueltig, 0, 0);

    rgRepeatType = new TRadioGroup(page, "rgRepeatType", "Wiederholung");
    rgRepeatType->SetItems(
        {"täglich", "wöchentlich", "monatlich (Wochentag)", "monatlich (Datum)", "jährlich", "jährlich (Wochentag)"});
    // Deliberately: the n-th weekday of a month of the year, as series of the
    // external calendar have it, is shown for such a series and kept; it
    // opened with no kind chosen and could only be stored as another kind.
    // It is offered for such a series only, as the program makes none.
    rgRepeatType->Button(riJaehrlichTag)->setVisible(false);
    layout->addWidget(rgRepeatType, 1, 0);

    panWeekly = new QWidget(page);
    panWeekly->setObjectName("panWeekly");
    auto* w = new QGridLayout(panWeekly);
    w->setContentsMargins(0, 0, 0, 0);
    // A weekly series repeats every 1 to 52 weeks; LoadFromTermin raises a stored value below 1 to
    // 1.
    seRepeatFreq = new TSpinEdit(panWeekly, "seRepeatFreq");
    seRepeatFreq->SetMinValue(1);
    seRepeatFreq->SetMaxValue(52);
    auto* freq = new QHBoxLayout;
    freq->addWidget(new QLabel("Wiederholung jede ", panWeekly));
    freq->addWidget(seRepeatFreq);
    freq->addWidget(new QLabel("Woche", panWeekly));
    freq->addStretch(1);
    w->addLayout(freq, 0, 0);
    cbRepeatWOn = new QListWidget(panWeekly);
    cbRepeatWOn->setObjectName("cbRepeatWOn");
    for (const QString& name : weekdayNames()) {
        auto* item = new QListWidgetItem(name, cbRepeatWOn);
        // Each weekday is a checkable item, not a selection. weekdayBits reads the check states.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    w->addWidget(cbRepeatWOn, 1, 0);
    layout->addWidget(panWeekly, 0, 1, 2, 1);

    panMonthly = new QWidget(page);
    panMonthly->setObjectName("panMonthly");
    auto* m = new QVBoxLayout(panMonthly);
    m->setContentsMargins(0, 0, 0, 0);
    m->addWidget(new QLabel("Wiederholung immer am:", panMonthly));
    cbRepeatMOn = new QComboBox(panMonthly);
    cbRepeatMOn->setObjectName("cbRepeatMOn");
    // 5 weeks times 7 days give 35 entries, and the index is week times 7 plus weekday. For
    // example, "3. Mittwoch" is 2*7+3 = 17, and the "Letzter" row holds indexes 28 to 34.
    for (const QString& week : {QString("1."), QString("2."), QString("3."), QString("4."), QString("Letzter")})
        for (const QString& day : weekdayNames())
            cbRepeatMOn->addItem(week + " " + day);
    m->addWidget(cbRepeatMOn);
    lbRepeatMonth = new QLabel(panMonthly);
    lbRepeatMonth->setObjectName("lbRepeatMonth");
    m->addWidget(lbRepeatMonth);
    m->addStretch(1);
    layout->addWidget(panMonthly, 0, 2, 2, 1);

    seRepeatStartWeek = new TSpinEdit(page, "seRepeatStartWeek");
    // Kept and written back; no rule reads it, so it is not shown.
    seRepeatStartWeek->setVisible(false);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(2, 1);
    return page;
}

QWidget* TFrmEditTermin::buildAusnahmenPage()
{
    auto* page = new QWidget;
    auto* layout = new QGridLayout(page);
    layout->addWidget(new QLabel("Termin gilt nicht am:", page), 0, 0);
    // Each item shows a date and keeps its day number in Qt::UserRole. StoreToTermin and the
    // duplicate check read that number, not the text.
    lbExceptions = new QListWidget(page);
    lbExceptions->setObjectName("lbExceptions");
    layout->addWidget(lbExceptions, 1, 0, 4, 1);
    dtException = new TDateTimePicker(page, "dtException");
    layout->addWidget(dtException, 1, 1);
    btnAddException = new TButton(page, "btnAddException", "Ausnahme hinzufügen");
    layout->addWidget(btnAddException, 2, 1);
    btnDelException = new TButton(page, "btnDelException", "Ausnahme löschen");
    layout->addWidget(btnDelException, 3, 1);
    // The state of this box becomes tfAnFeiertagen in StoreToTermin.
    cbAllTime = checkBox(page, "cbAllTime", "Terminserie gilt an Feiertagen/Ferien");
    layout->addWidget(cbAllTime, 5, 0, 1, 2);
    layout->setRowStretch(4, 1);
    return page;
}

QWidget* TFrmEditTermin::buildAlarmPage()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(new QLabel("Erinnerung", page));
    seAlarm = new TSpinEdit(page, "seAlarm");
    seAlarm->SetMinValue(0);
    seAlarm->SetMaxValue(999);
    layout->addWidget(seAlarm);
    cbAlarmUnit = new QComboBox(page);
    cbAlarmUnit->setObjectName("cbAlarmUnit");
    cbAlarmUnit->addItems({"Minute(n) vorher", "Stunde(n) vorher", "Tag(e) vorher"});
    layout->addWidget(cbAlarmUnit);
    layout->addStretch(1);
    auto* outer = new QWidget;
    auto* v = new QVBoxLayout(outer);
    v->addWidget(page);
    v->addStretch(1);
    return outer;
}

void TFrmEditTermin::SetDate(TDateTime date)
{
    // The exception picker starts on the given date, so an exception for the clicked day needs
    // only one click.
    SetCaption("Termin bearbeiten (" + DateToStr(date) + ")");
    dtException->setDate(DateTimeToQDate(date));
}

// ------------------------------------------------------------------ loading and storing

void TFrmEditTermin::LoadFromTermin(const TTermin& t)
{
    // The copy lets btnAddExceptionClick test the edited appointment without touching the
    // caller's. flags_ keeps the bits the editor does not show, for StoreToTermin.
    termin_ = t;
    loaded_ = true;
    flags_ = t.Flags;
    hasDocuments_ = t.HasDocuments;
    DeleteFlag = false;
    SplitFlag = false;
    dtVon->setDate(DateTimeToQDate(t.Beginn));
    dtVonTime->setTime(qtimeOf(t.Beginn));
    dtBis->setDate(DateTimeToQDate(t.Ende));
    dtBisTime->setTime(qtimeOf(t.Ende));
    mmText->setPlainText(t.Lines.join("\n"));
    mmNotes->setPlainText(QString(t.Notes).replace("\r\n", "\n"));
    // The notes of a lesson with documents are the documents' texts: shown, not edited.
    mmNotes->setReadOnly(hasDocuments_);
    QPalette palette = mmNotes->palette();
    palette.setColor(QPalette::Base, ColorToQColor(hasDocuments_ ? clBtnFace : clWindow));
    mmNotes->setPalette(palette);
    cbStpl->setChecked(t.Stpl);
    // The class and subject are handed to dmMain as the current ones. StoreToTermin reads them
    // back from dmMain, so a lesson's class and subject go to and from the dialog through dmMain.
    if (t.KID > 0)
        dmMain->SetAktKlGr(t.KID);
    if (t.FID > 0)
        dmMain->SetAktFach(t.FID);
    cbSecret->setChecked(t.Secret);
    cbArchived->setChecked(t.Archived);
    cbNoTime->setChecked(t.NoTime);
    seStdNr->SetValue(t.StdNr);

    const bool serie = HasFlag(t.Flags, tfSerie);
    cbWH->setChecked(serie);
    dtGVon->setDate(DateTimeToQDate(t.Beginn));
    for (int i = 0; i < cbRepeatWOn->count(); ++i)
        cbRepeatWOn->item(i)->setCheckState(
            serie && t.RepeatType == rtWeekly && (t.RepeatOn & (1 << i)) ? Qt::Checked : Qt::Unchecked);
    rgRepeatType->Button(riJaehrlichTag)->setVisible(serie && t.RepeatType == rtYearlyByWeekday);
    // RepeatType 1 to 6 selects the button RepeatType-1. Any other value, or an appointment that
    // is not a series, leaves no kind selected, and FormCloseQuery refuses that for a series.
    rgRepeatType->SetItemIndex(serie && t.RepeatType >= rtDaily && t.RepeatType <= rtYearlyByWeekday ? t.RepeatType - 1
                                                                                                     : -1);
    // An end date below 1 means the series has none. The picker then shows today's date but stays
    // hidden, because cbNoRTime is checked.
    const bool noEnd = !serie || t.RepeatEndDate < 1;
    cbNoRTime->setChecked(noEnd);
    dtGBis->setDate(DateTimeToQDate(noEnd ? Date() : t.RepeatEndDate));
    seRepeatFreq->SetValue(serie ? std::max(1, t.RepeatFreq) : 1);
    const bool nthWeekday = t.RepeatType == rtMonthlyByWeekday || t.RepeatType == rtYearlyByWeekday;
    // Only the n-th-weekday kinds store a combo index in RepeatOn; a value outside 0 to 34 selects
    // nothing.
    cbRepeatMOn->setCurrentIndex(serie && nthWeekday && t.RepeatOn >= 0 && t.RepeatOn < 35 ? t.RepeatOn : -1);
    seRepeatStartWeek->SetValue(t.RepeatStartWeek);

    const bool alarm = HasFlag(t.Flags, tfAlarm);
    cbAlarm->setChecked(alarm);
    seAlarm->SetValue(alarm ? t.AlarmAdvanceTime : 0);
    // Units outside the three entries of cbAlarmUnit fall back to minutes.
    cbAlarmUnit->setCurrentIndex(alarm && t.AlarmAdvanceUnit >= 0 && t.AlarmAdvanceUnit <= 2 ? t.AlarmAdvanceUnit : 0);
    cbAllTime->setChecked(HasFlag(t.Flags, tfAnFeiertagen));
    // With a damaged exception list, the exception controls are disabled and StoreToTermin leaves
    // the caller's exceptions as they are.
    exceptionsLocked_ = t.ExceptionsDamaged();
    showExceptions(t.Exceptions());
    UpdateControls();
    pcTermin->SetActivePage(serie ? tsSerie : HasFlag(t.Flags, tfAlarm) ? tsAlarm : t.Stpl ? tsKlasseFach : tsSerie);
}

void TFrmEditTermin::showExceptions(const QByteArray& buffer)
{
    lbExceptions->clear();
    TTermin probe;
    // The list is decoded by a TTermin, so the dates shown follow the same reading as the stored
    // appointment.
    probe.SetExceptions(buffer);
    for (int i = 0; i < probe.NumOfExceptions(); ++i) {
        const int day = probe.GetException(i);
        auto* item = new QListWidgetItem(DateToStr(day), lbExceptions);
        item->setData(Qt::UserRole, day);
    }
    dtException->setEnabled(!exceptionsLocked_);
    btnAddException->setEnabled(!exceptionsLocked_);
    btnDelException->setEnabled(!exceptionsLocked_);
}

// The date of the picker plus the time fraction; for a day with 12:00 this gives the day's number
// plus 0.5.
TDateTime TFrmEditTermin::beginn() const { return QDateToDateTime(dtVon->date()) + timeOf(dtVonTime); }
TDateTime TFrmEditTermin::ende() const { return QDateToDateTime(dtBis->date()) + timeOf(dtBisTime); }

int TFrmEditTermin::weekdayBits() const
{
    // For example, Monday and Wednesday checked set bits 1 and 3, which gives 2 + 8 = 10.
    int bits = 0;
    for (int i = 0; i < cbRepeatWOn->count(); ++i)
        if (cbRepeatWOn->item(i)->checkState() == Qt::Checked)
            bits |= 1 << i;
    return bits;
}

void TFrmEditTermin::StoreToTermin(TTermin& t) const
{
    t.Changed = true;
    t.Beginn = beginn();
    t.Ende = ende();
    QString text = plainText(mmText);
    // Empty text gives an empty list, not one empty line, so tfDescription below stays off.
    t.Lines = text.isEmpty() ? QStringList() : text.split('\n');
    // Deliberately: the documents' texts shown as a lesson's notes are not
    // its notes; the stored notes stay as they are.
    if (!hasDocuments_)
        t.Notes = plainText(mmNotes).replace("\n", "\r\n");
    t.Deleted = DeleteFlag;
    t.Archived = cbArchived->isChecked();
    t.Secret = cbSecret->isChecked();
    t.NoTime = cbNoTime->isChecked();
    t.Stpl = cbStpl->isChecked();
    if (t.Stpl) {
        // A lesson takes the class and subject currently chosen in dmMain. The short names are cut
        // to 10 characters, and an empty text becomes "class subject".
        t.KID = dmMain->GetAktKlGrID();
        t.FID = dmMain->GetAktFachID();
        t.StdNr = seStdNr->Value();
        t.Klasse = dmMain->GetAktKlGrKurz().left(10);
        t.Fach = dmMain->GetAktFachName().left(10);
        if (t.Lines.isEmpty())
            t.Lines = QStringList{dmMain->GetAktKlGrKurz() + " " + dmMain->GetAktFachName()};
    } else {
        t.KID = 0;
        t.FID = 0;
        t.StdNr = 0;
        t.Klasse.clear();
        t.Fach.clear();
    }

    // Deliberately: only the bits the editor shows are rebuilt; the colour
    // variant, the split marker and the inactive mark stay, or the exchange
    // would send a split series again beside its single lessons.
    int flags = flags_ & ~kEditorFlags;
    // With documents, the notes were not edited, so tfNotes keeps its loaded state.
    const bool notes = hasDocuments_ ? HasFlag(flags_, tfNotes) : !t.Notes.isEmpty();
    ChangeFlag(flags, tfNotes, notes);
    ChangeFlag(flags, tfDescription, !t.Lines.isEmpty());
    const bool serie = cbWH->isChecked();
    ChangeFlag(flags, tfSerie, serie);
    ChangeFlag(flags, tfAlarm, cbAlarm->isChecked());
    ChangeFlag(flags, tfAnFeiertagen, cbAllTime->isChecked());

    if (serie) {
        // The inverse of LoadFromTermin: button index 0 to 5 gives RepeatType 1 to 6.
        t.RepeatType = rgRepeatType->ItemIndex() + 1;
        // 0 marks "no end date", which LoadFromTermin reads back through its below-1 test.
        t.RepeatEndDate = cbNoRTime->isChecked() ? 0 : QDateToDateTime(dtGBis->date());
        t.RepeatFreq = seRepeatFreq->Value();
        const bool nthWeekday = t.RepeatType == rtMonthlyByWeekday || t.RepeatType == rtYearlyByWeekday;
        // The meaning of RepeatOn depends on the kind: the combo index for an n-th weekday, the
        // weekday mask for a weekly series, and 0 otherwise.
        t.RepeatOn = nthWeekday                 ? std::max(0, cbRepeatMOn->currentIndex())
                     : t.RepeatType == rtWeekly ? weekdayBits()
                                                : 0;
    } else {
        t.RepeatType = rtNone;
        t.RepeatEndDate = 0;
        t.RepeatFreq = 0;
        t.RepeatOn = 0;
    }
    t.RepeatStartWeek = seRepeatStartWeek->Value();
    t.AlarmAdvanceTime = cbAlarm->isChecked() ? seAlarm->Value() : 0;
    t.AlarmAdvanceUnit = cbAlarm->isChecked() ? cbAlarmUnit->currentIndex() : 0;

    if (!exceptionsLocked_) {
        QByteArray buffer;
        // Each day is stored as two bytes, low byte first. For example, day 45000 (0xAFC8) becomes
        // 0xC8 then 0xAF.
        for (int i = 0; i < lbExceptions->count(); ++i) {
            const int day = lbExceptions->item(i)->data(Qt::UserRole).toInt();
            buffer.append(char(day & 0xFF));
            buffer.append(char((day >> 8) & 0xFF));
        }
        t.SetExceptions(buffer);
    }
    // The count is taken after SetExceptions. When the list is locked, it is the count of the
    // exceptions the caller's appointment already holds.
    ChangeFlag(flags, tfExceptions, t.NumOfExceptions() >= 1);
    t.Flags = flags;
}

// ------------------------------------------------------------------ controls

void TFrmEditTermin::UpdateControls()
{
    const bool serie = cbWH->isChecked();
    const bool alarm = cbAlarm->isChecked();
    const bool stpl = cbStpl->isChecked();
    // A page shows only while its option is checked: series and exceptions with cbWH, alarm with
    // cbAlarm, and class and subject with cbStpl.
    tsSerie->SetTabVisible(serie);
    tsAusnahmen->SetTabVisible(serie);
    tsAlarm->SetTabVisible(alarm);
    tsKlasseFach->SetTabVisible(stpl);
    seStdNr->setEnabled(stpl);
    // Splitting applies to timetable lessons only, so the button shows only when cbStpl is
    // checked.
    btnSplit->setVisible(stpl);
    const int type = rgRepeatType->ItemIndex();
    panWeekly->setVisible(type == riWoechentlich);
    // Only the weekly kind and the two n-th-weekday kinds have extra settings. Daily, by-date and
    // yearly series show no panel.
    panMonthly->setVisible(type == riMonatlichTag || type == riJaehrlichTag);
    lbRepeatMonth->setVisible(type == riJaehrlichTag);
    lbRepeatMonth->setText("im " + FormatDateTime("mmmm", QDateToDateTime(dtVon->date())));
    dtGBis->setEnabled(!cbNoRTime->isChecked());
    dtGBis->setVisible(!cbNoRTime->isChecked());
    dtVonTime->setEnabled(!cbNoTime->isChecked());
    dtBisTime->setEnabled(!cbNoTime->isChecked());

    const bool any = serie || alarm || stpl;
    TTabSheet* active = pcTermin->ActivePage();
    // When the front page was just hidden, the first visible page comes to the front, in the order
    // series, alarm, class.
    if (any && (!active || !active->TabVisible()))
        pcTermin->SetActivePage(serie ? tsSerie : alarm ? tsAlarm : tsKlasseFach);
    // The layout is redone only when the page control appears or disappears, or before the dialog
    // is first shown. When the pages show, the dialog keeps at least its current height; when they
    // hide, it shrinks to its size hint.
    if (any != pcTermin->isVisible() || !isVisible()) {
        pcTermin->setVisible(any);
        for (QLayout* l : {Client()->layout(), layout()}) {
            l->invalidate();
            l->activate();
        }
        resize(width(), any ? std::max(height(), sizeHint().height()) : sizeHint().height());
    }
}

void TFrmEditTermin::rgRepeatTypeClick()
{
    const QDate von = dtVon->date();
    // Qt counts Monday 1 to Sunday 7; modulo 7 turns Sunday into 0, which matches the list order.
    const int weekday = von.dayOfWeek() % 7;  // 0 Sunday
    if (rgRepeatType->ItemIndex() == riWoechentlich && weekdayBits() == 0)
        cbRepeatWOn->item(weekday)->setCheckState(Qt::Checked);
    const int type = rgRepeatType->ItemIndex();
    if ((type == riMonatlichTag || type == riJaehrlichTag) && cbRepeatMOn->currentIndex() < 0)
        cbRepeatMOn->setCurrentIndex((von.day() - 1) / 7 * 7 + weekday);
    UpdateControls();
}

void TFrmEditTermin::btnAddExceptionClick()
{
    const TDateTime day = QDateToDateTime(dtException->date());
    // A date that is already in the list is ignored without a message.
    for (int i = 0; i < lbExceptions->count(); ++i)
        if (lbExceptions->item(i)->data(Qt::UserRole).toInt() == Trunc(day))
            return;
    if (!TTermin::CanBeException(day)) {
        MessageDlg("Ein Termin nach dem " + DateToStr(kLastExceptionDay) +
                       " kann nicht als Ausnahme einer Serie gespeichert werden.",
                   mtError, {mbOK});
        return;
    }
    // Only after LoadFromTermin is there an appointment to test. The probe holds the current
    // edits, so the test uses the series as it now stands in the dialog.
    if (loaded_) {
        TTermin probe = termin_;
        StoreToTermin(probe);
        if (!probe.OccursOn(day) &&
            MessageDlg("Zum angegebenen Datum ist dieser Termin nicht aktiv - Ausnahme trotzdem hinzufügen?",
                       mtConfirmation, {mbYes, mbNo}) != mrYes)
            return;
    }
    auto* item = new QListWidgetItem(DateToStr(day), lbExceptions);
    item->setData(Qt::UserRole, Trunc(day));
}

void TFrmEditTermin::btnDelExceptionClick()
{
    const int row = lbExceptions->currentRow();
    // currentRow is -1 when nothing is selected; then nothing is removed.
    if (row >= 0)
        delete lbExceptions->takeItem(row);
}

void TFrmEditTermin::FormCloseQuery(bool& canClose)
{
    // Cancel, and a delete, close without checks.
    if (ModalResult() != mrOk || DeleteFlag)
        return;
    // Deliberately: a series without a kind of repetition, or a weekly one
    // without a weekday, would never show; the editor says so and stays open.
    if (cbWH->isChecked() && rgRepeatType->ItemIndex() < 0) {
        MessageDlg("Bitte eine Art der Wiederholung wählen.", mtError, {mbOK});
        // The dialog stays open, so a split asked for by this close is dropped; a later plain OK
        // will not split.
        SplitFlag = false;
        canClose = false;
        return;
    }
    if (cbWH->isChecked() && rgRepeatType->ItemIndex() == riWoechentlich && weekdayBits() == 0) {
        MessageDlg("Bitte mindestens einen Wochentag wählen.", mtError, {mbOK});
        SplitFlag = false;
        canClose = false;
        return;
    }
    // Deliberately: an item without times may begin and end at the same moment.
    const bool wrong = cbNoTime->isChecked() ? beginn() > ende() : !(beginn() < ende());
    if (!wrong)
        return;
    // Answering yes closes the dialog as a delete; answering no keeps it open for correction.
    if (MessageDlg("Beginn des Termins liegt nach dem Ende. Termin löschen?", mtConfirmation, {mbYes, mbNo}) == mrYes) {
        DeleteFlag = true;
        return;
    }
    SplitFlag = false;
    canClose = false;
}
