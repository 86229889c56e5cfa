// Every date field of the program typed into as a teacher types a date: the
// whole text selected with Ctrl+A and a date typed over it, the field left,
// then a click into the day and another day typed; what the window stores
// (or prints with) is the date typed last.

#include "calendar/uCalendar.h"
#include "calendar/uEditTermin.h"
#include "calendar/uFrmFerien.h"
#include "calendar/uSTPL.h"
#include "calendar/uStplAll.h"
#include "calendar/uTermin.h"
#include "core/uFrmDatum.h"
#include "core/uSettings.h"
#include "grades/GradePageFixture.h"
#include "grades/uFraKorrektur.h"
#include "grades/uFrmNote.h"
#include "platform/ActnList.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Printers.h"
#include "platform/Registry.h"
#include "printing/PrintCentreSteps.h"
#include "school/ClassListFixture.h"
#include "school/uEditHJ.h"
#include "school/uFraParams.h"

#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace {

QLineEdit* lineOf(QWidget* field)
{
    auto* line = qobject_cast<QLineEdit*>(field);
    return line ? line : field->findChild<QLineEdit*>();
}

// A point in a line edit just right of where character pos begins.
QPoint placeOf(QLineEdit* edit, int pos)
{
    for (int x = 0; x < edit->width(); ++x)
        if (edit->cursorPositionAt(QPoint(x, edit->height() / 2)) == pos)
            return {x + 1, edit->height() / 2};
    ADD_FAILURE() << "no place for " << pos << " in " << edit->text().toStdString();
    return {};
}

void activate(QWidget* w)
{
    w->window()->activateWindow();
    QApplication::processEvents();
    if (!w->isActiveWindow())
        QApplication::setActiveWindow(w->window());
    EXPECT_TRUE(w->isActiveWindow());
}

void clickInto(QWidget* field, int pos)
{
    QLineEdit* line = lineOf(field);
    QTest::mouseClick(line, Qt::LeftButton, {}, placeOf(line, pos));
}

// A click on a button of the active window, which takes the focus from the
// field typed into before the button acts.
void press(QWidget* button)
{
    activate(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// The day before date typed over the whole text and the field left with
// Tab, then a click into the day and date's day typed: the field holds date
// only when both were taken as typed. The second typing is left for the
// window to take, by its button, Tab or Enter.
void typeDate(QWidget* field, const QDate& date)
{
    activate(field);
    // A click at the start gives the field the focus, so that Ctrl+A selects the field's own text
    // and the typed date replaces all of it.
    clickInto(field, 0);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    // The first date is written without leading zeros, while the day typed at the end is always
    // two digits: for 16.10.2009 this types 15.10.2009, and then 16 into the day. Dates given here
    // never fall on the first of a month, because only the day is retyped and the day before would
    // lie in the month before.
    QTest::keyClicks(field, date.addDays(-1).toString("d.M.yyyy"));
    QTest::keyClick(field, Qt::Key_Tab);
    // The window is made active again before the second click, so the click can move the focus
    // back into the field.
    activate(field);
    clickInto(field, 1);
    QTest::keyClicks(field, date.toString("dd"));
}

// A NULL or missing value gives an invalid QDate, which never equals a typed date, so a date that
// was not stored fails the check instead of passing. Any other value is read as a floating day
// count and converted.
QDate dateOf(const QVariant& value) { return value.isNull() ? QDate() : DateTimeToQDate(value.toDouble()); }

class DateFieldsTest : public GradePageTest {
protected:
    // The printers are simulated before the base set-up runs. The main window is shown at a fixed
    // size so that the fields are laid out with a real width, which placeOf scans pixel by pixel.
    void SetUp() override
    {
        SimulatePrinters(QStringList{"Laser"}, QString());
        GradePageTest::SetUp();
        FrmMain->Show();
        FrmMain->resize(1100, 750);
    }
    void TearDown() override
    {
        // The last row stops the program itself so that the settings are written, so the program
        // is stopped here only if it still runs.
        if (running)
            StopProgram();
        SimulatePrinters(std::nullopt);
        GradePageTest::TearDown();
    }

    // Setting the page index alone does not run the change handler, so it is called directly.
    // Pending messages are then handled so that the tab's controls are filled before anything is
    // typed.
    static void showTab(TFraSchueler::SchuelerTab tab)
    {
        ShowPage(TFrmMain::pgSchueler);
        FraSchueler->pcSchueler->SetActivePageIndex(tab);
        FraSchueler->pcSchuelerChange();
        ProcessPendingMessages();
    }
    QDate stored(const QString& sql) { return dateOf(Value(sql)); }
};

}  // namespace

// The rows run in order and build on each other: the Korrekturhilfe row edits the test made by the
// row before it, the Note row uses the grade page opened by Notenliste, the Termin row uses the
// calendar opened by Terminplanung, and the Stundenplan row ends the program, so it has to stay
// last.
TEST_F(DateFieldsTest, EveryDateFieldTakesTheDateTypedIntoIt)
{
    using Check = std::vector<std::pair<QDate, QDate>>;  // what is stored, and what was typed
    struct Row {
        const char* field;
        std::function<Check()> type;
    };
    const Row rows[] = {
        {"Neue Arbeit: Datum",
         [&] {
             ShowPage(TFrmMain::pgKorrektur);
             // OnForm registers what to do once the named modal form opens, so it has to come
             // before the click that opens the form.
             dialogs->OnForm("FrmNeueArbeit", [](TForm& f) {
                 auto& d = static_cast<TFrmNeueArbeit&>(f);
                 d.cbBezNeu->setEditText("SA Datum");
                 typeDate(d.dtNeu, QDate(2009, 10, 16));
                 press(d.btnOK);
             });
             FraKorrektur->btnNeu->click();
             // The new test is found by the name typed at the start, because that name is known in
             // advance.
             return Check{{stored("SELECT Datum FROM Notengruppen WHERE Bezeichnung='SA Datum'"), {2009, 10, 16}}};
         }},
        {"Korrekturhilfe: Datum der Arbeit",
         [&] {
             // The test just made, dated 16.10.2009.
             const int ngid = FraKorrektur->GetAktNGID();
             typeDate(FraKorrektur->dtKorr, QDate(2009, 11, 17));
             QTest::keyClick(FraKorrektur->dtKorr, Qt::Key_Tab);
             return Check{{stored("SELECT Datum FROM Notengruppen WHERE NGID=" + IntToStr(ngid)), {2009, 11, 17}}};
         }},
        {"Notenliste: Vorgabedatum",
         [&] {
             OpenPage();
             typeDate(FraNoten->dtVorgabe, QDate(2009, 10, 20));
             QTest::keyClick(FraNoten->dtVorgabe, Qt::Key_Tab);
             // A grade is typed so that a Noten row exists for SID 1; the query then reads the
             // date from that row's group.
             TypeIntoCell(Grades(2), 3, 0, "3");
             return Check{{stored("SELECT ng.Datum FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.SID=1"),
                           {2009, 10, 20}}};
         }},
        {"Note: Datum",
         [&] {
             // The default date is set to a different day, so a grade stored with the default
             // would show 1.3.2010 and fail the check.
             FraNoten->dtVorgabe->setDate(QDate(2010, 3, 1));
             // The cell is selected before the double-click, because the double-click handler
             // opens FrmNote for that cell.
             Grades(1).SetCol(3);
             Grades(1).SetRow(1);
             dialogs->OnForm("FrmNote", [](TForm& f) {
                 auto& d = static_cast<TFrmNote&>(f);
                 d.edNote->setText("2");
                 typeDate(d.dtDatum, QDate(2009, 11, 24));
                 press(d.btnOK);
             });
             FraNoten->NotenDblClick(&Grades(1));
             return Check{{stored("SELECT ng.Datum FROM Noten n, Notengruppen ng WHERE n.NGID=ng.NGID AND n.SID=2"),
                           {2009, 11, 24}}};
         }},
        {"Schülerdaten: Geburtsdatum",
         [&] {
             showTab(TFraSchueler::tabStamm);
             // The birth date field is a line edit looked up by its objectName. Return commits the
             // second typing to the record.
             auto* gebDat = FrmMain->findChild<QLineEdit*>("dbedGebDat");
             typeDate(gebDat, QDate(2000, 5, 12));
             QTest::keyClick(gebDat, Qt::Key_Return);
             return Check{{stored("SELECT GebDat FROM Schueler WHERE SID=" + IntToStr(dmMain->GetAktSchuelerID())),
                           {2000, 5, 12}}};
         }},
        {"Fehlzeiten: Datum",
         [&] {
             showTab(TFraSchueler::tabFehl);
             TDBGrid* grid = FraSchueler->dbgFehl;
             FraSchueler->btnFehlNeu->click();
             // Column 0 is selected so that the typing goes into the date column of the new row.
             grid->SetSelectedIndex(0);
             activate(grid);
             grid->setFocus();
             // The first character goes to the grid and starts the in-place editor, and the rest
             // follows in that editor, so together they type 15.10.2009, the day before the
             // expected date.
             QTest::keyClicks(grid, "1");
             QTest::keyClicks(grid->InplaceEditor(), "5.10.2009");
             QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
             // Clicking the cell again reopens the editor for the second typing into the day.
             QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                               grid->CellRect(grid->Col(), grid->Row()).ToQRect().center());
             clickInto(grid->InplaceEditor(), 1);
             QTest::keyClicks(grid->InplaceEditor(), "16");
             QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
             FraSchueler->btnFehlPost->click();
             // The query has no WHERE, because the new row is expected to be the only row in Fehl.
             return Check{{stored("SELECT Datum FROM Fehl"), {2009, 10, 16}}};
         }},
        {"Listen: Datum...",
         [&] {
             showTab(TFraSchueler::tabListen);
             NeueListe(*dialogs, nlSonstige, "Bücher");
             dialogs->OnForm("FrmDatum", [](TForm& f) {
                 auto& d = static_cast<TFrmDatum&>(f);
                 activate(d.Calendar);
                 d.Calendar->setFocus();
                 // A key typed into the calendar opens its line for a typed date; TypedDate then
                 // returns that line, where 1 and 4.10.2009 together make 14.10.2009.
                 QTest::keyClicks(QApplication::focusWidget(), "1");
                 QLineEdit* line = d.Calendar->TypedDate();
                 QTest::keyClicks(line, "4.10.2009");
                 clickInto(line, 1);
                 QTest::keyClicks(line, "15");
                 press(d.btnOK);
             });
             FraSchueler->btnListendatum->click();
             ProcessPendingMessages();
             // The list date is only shown in a label, not stored, so the label text is parsed;
             // text in another format gives an invalid date and fails the check.
             return Check{{QDate::fromString(FraSchueler->lbDate->text(), "dd.MM.yyyy"), {2009, 10, 15}}};
         }},
        {"Ferien und Feiertage: Datum (Beginn), Datum (Ende)",
         [&] {
             TFrmFerien& f = *FrmFerien;
             f.Show();
             // A new holiday record is inserted before its fields are typed into.
             f.DBNavigator1->BtnClick(nbInsert);
             activate(f.edBezeichnung);
             QTest::keyClicks(f.edBezeichnung, "Herbstferien");
             typeDate(f.edDT1, QDate(2009, 10, 26));
             typeDate(f.edDT2, QDate(2009, 11, 3));
             press(f.btnClose);
             return Check{{stored("SELECT DT1 FROM Params WHERE PTyp=2"), {2009, 10, 26}},
                          {stored("SELECT DT2 FROM Params WHERE PTyp=2"), {2009, 11, 3}}};
         }},
        {"Terminplanung: Datum",
         [&] {
             FrmMain->findChild<QAction*>("mnTermin")->trigger();
             ProcessPendingMessages();
             typeDate(FrmCalendar->DatePicker, QDate(2009, 10, 16));
             QTest::keyClick(FrmCalendar->DatePicker, Qt::Key_Tab);
             return Check{{DateTimeToQDate(FrmCalendar->AktDatum()), {2009, 10, 16}}};
         }},
        {"Termin: Von, Bis, Gültig bis, Ausnahme",
         [&] {
             dialogs->OnForm("FrmEditTermin", [](TForm& f) {
                 // A dynamic_cast on a reference throws if the form is of another type, so a wrong
                 // form stops the row.
                 auto& e = dynamic_cast<TFrmEditTermin&>(f);
                 typeDate(e.dtVon, QDate(2009, 11, 20));
                 typeDate(e.dtBis, QDate(2009, 11, 21));
                 QTest::mouseClick(e.mmText, Qt::LeftButton);
                 QTest::keyClicks(e.mmText, "Projekttage");
                 // Weekly repetition is switched on before the end of repetition is typed, because
                 // the stored RepeatEndDate is one of the values checked.
                 e.cbWH->setChecked(true);
                 e.rgRepeatType->Button(1)->click();  // "wöchentlich"
                 e.cbNoRTime->setChecked(false);
                 typeDate(e.dtGBis, QDate(2009, 12, 18));
                 e.pcTermin->SetActivePage(e.tsAusnahmen);
                 typeDate(e.dtException, QDate(2009, 11, 27));
                 press(e.btnAddException);
                 press(e.btnOK);
             });
             FrmCalendar->acAddTermin->Execute();
             const QString row = "FROM Termine WHERE Description LIKE 'Projekttage%'";
             TTermin serie;
             // The exceptions are stored as a byte array and read back through TTermin. If
             // 27.11.2009 is not among them, an invalid date is compared, so the failure message
             // shows what is missing.
             serie.SetExceptions(Value("SELECT Exception " + row).toByteArray());
             const QDate exception = serie.IsException(EncodeDate(2009, 11, 27)) ? QDate(2009, 11, 27) : QDate();
             return Check{{stored("SELECT Beginn " + row), {2009, 11, 20}},
                          {stored("SELECT Ende " + row), {2009, 11, 21}},
                          {stored("SELECT RepeatEndDate " + row), {2009, 12, 18}},
                          {exception, {2009, 11, 27}}};
         }},
        {"Druck: Datum, Von, Bis",
         [&] {
             Check check;
             // check is filled inside the callback by reference. If the callback never runs, check
             // stays empty and the loop below has no dates to compare for this row.
             InPrintCentre(*dialogs, [&check](TFrmPrinter& p) {
                 p.pcPrint->SetActivePage(p.tsTermine);
                 typeDate(p.dtDate, QDate(2009, 10, 16));
                 QTest::keyClick(p.dtDate, Qt::Key_Tab);
                 p.pcPrint->SetActivePage(p.tsUPL);
                 p.cbAlle->setChecked(false);
                 typeDate(p.dtBis, QDate(2009, 12, 18));
                 QTest::keyClick(p.dtBis, Qt::Key_Tab);
                 typeDate(p.dtVon, QDate(2009, 10, 16));
                 QTest::keyClick(p.dtVon, Qt::Key_Tab);
                 check = {{p.dtDate->date(), {2009, 10, 16}},
                          {p.dtVon->date(), {2009, 10, 16}},
                          {p.dtBis->date(), {2009, 12, 18}}};
             });
             return check;
         }},
        {"Jahreseinteilung: Von, Bis",
         [&] {
             // The half-year with JSub 1 is made current so that the edit dialog opens on it.
             EXPECT_TRUE(dmMain->ADOJSub.Locate("JSub", 1));
             dialogs->OnForm("FrmEditHJ", [](TForm& f) {
                 auto& d = dynamic_cast<TFrmEditHJ&>(f);
                 typeDate(d.dbedVon, QDate(2009, 9, 14));
                 typeDate(d.dbedBis, QDate(2010, 2, 12));
                 press(d.btnClose);
             });
             FraParams->acHJEdit->Execute();
             const QString part = QString(" FROM JSub WHERE JSub=1 AND JID=%1").arg(Jahr);
             return Check{{stored("SELECT DVon" + part), {2009, 9, 14}}, {stored("SELECT DBis" + part), {2010, 2, 12}}};
         }},
        {"Stundenplan: Gültigkeit von, bis; Stunde: Gültigkeit von, bis",
         [&] {
             TFrmStplAll& s = *FrmStplAll;
             s.resize(900, 620);
             s.Show();
             typeDate(s.dtSTPLBis, QDate(2010, 2, 12));
             QTest::keyClick(s.dtSTPLBis, Qt::Key_Tab);
             typeDate(s.dtSTPLVon, QDate(2009, 9, 14));
             QTest::keyClick(s.dtSTPLVon, Qt::Key_Tab);
             dialogs->OnForm("FrmSTPL", [](TForm& f) {
                 auto& d = dynamic_cast<TFrmSTPL&>(f);
                 typeDate(d.dtBeginn, QDate(2009, 11, 9));
                 typeDate(d.dtEnde, QDate(2009, 12, 15));
                 press(d.btnOK);
             });
             TCanvas measure;
             // The click point is worked out the way the plan is drawn: a gutter as wide as the
             // hour text, and a header one text line plus 6 pixels high. For example, with a
             // header of 20, a height of 500 and 8 hours, each row is 60 pixels high and the
             // double-click lands at y 81, just inside the second hour, at x 5 pixels right of the
             // gutter.
             const int gutter = measure.TextWidth("  00:00  ");
             const int header = measure.TextHeight("  00:00  ") + 6;
             const int hours = s.seLastHr->Value() - s.seFirstHr->Value() + 1;
             const int row = (s.pbSTPL->height() - header) / hours;
             s.pbSTPLDblClick(gutter + 5, header + row + 1);
             const QString lesson = " FROM Termine WHERE Stpl<>0 AND RepeatType=" + IntToStr(rtWeekly);
             Check check{{stored("SELECT Beginn" + lesson), {2009, 11, 9}},
                         {stored("SELECT RepeatEndDate" + lesson), {2009, 12, 15}}};
             s.Close();
             // The program is stopped so that the plan's validity dates are written to the
             // settings; they are then read back as whole day numbers.
             StopProgram();
             TRegIniFile settings(RegKey);
             check.push_back({DateTimeToQDate(settings.ReadInteger("Param", "STPLVon", 0)), {2009, 9, 14}});
             check.push_back({DateTimeToQDate(settings.ReadInteger("Param", "STPLBis", 0)), {2010, 2, 12}});
             return check;
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.field);
        // Each row's actions run only here, inside the trace that names the field, so any failure
        // reports which field it came from.
        for (const auto& [got, typed] : row.type())
            EXPECT_EQ(got, typed) << got.toString("dd.MM.yyyy").toStdString() << " for "
                                  << typed.toString("dd.MM.yyyy").toStdString();
        // Done confirms that every dialog the row registered was opened and handled; Remaining
        // names those that were not.
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    }
}
