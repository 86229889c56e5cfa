// What every grade document of the print centre prints for a teacher with
// no right, the read right or the write right on 1a in Mathematik (and none
// in Deutsch), and for an administrator: the text of each printed PDF file,
// read back as a reader would copy it.

#include "GradeReportsFixture.h"
#include "grades/uFraKorrektur.h"
#include "grades/uNotenRoutinen.h"
#include "grades/uObjects.h"
#include "printing/PrintCentreSteps.h"

namespace {

enum TRecht { kKeinRecht, kLeserecht, kSchreibrecht, kAdministrator };

const char* const kRechte[] = {"KeinRecht", "Leserecht", "Schreibrecht", "Administrator"};

// A document and the texts only the grades of a subject print in it.
struct Dokument {
    const char* name;
    QRadioButton* TFrmPrinter::*option;
    QStringList mathematik;
    QStringList deutsch;
};

class GradeReportsRightsTest : public GradeReportsTest, public testing::WithParamInterface<TRecht> {
protected:
    void SetUp() override
    {
        GradeReportsTest::SetUp();
        FillYear();
        // Tendencies tell Adler's total grades of the first year part apart.
        const QString gesamt =
            "UPDATE Noten SET Flags=%1 WHERE SID=1 AND NGID IN "
            "(SELECT NGID FROM Notengruppen WHERE TypID=0 AND JSubID=1 AND FID=%2)";
        Sql(gesamt.arg(nfPlus).arg(Fach));
        Sql(gesamt.arg(nfMinus).arg(Deutsch));
        // A test in the correction aid, Cerny's only grade.
        Probe = StoreGrade(3, Typ, 1, 2, Klasse, ngfArbeit);
        Sql(QString("UPDATE Notengruppen SET Bezeichnung='Stegreifprobe' WHERE NGID=%1").arg(Probe));
        // Adler's average in Mathematik, as the administrator's grade page
        // shows it.
        FraNoten->LoadNotenGrid();
        Schnitt = Students().Cells(3, 1);
        ASSERT_FALSE(Schnitt.isEmpty());

        const int flags[] = {0, 2, 4, 0};
        LogInTeacher(flags[GetParam()], GetParam() == kAdministrator);
        dmMain->SetAktSchueler(1);
        OpenPage();
        FraNoten->LoadNotenGrid();
        FraKorrektur->GotoKorrektur(Probe);
        ProcessPendingMessages();
    }

    // The text printed with an option of the print centre's grade page;
    // nothing when the option is not offered or nothing was printed.
    QString Printed(QRadioButton* TFrmPrinter::*option)
    {
        const size_t jobs = SimulatedJobs().size();
        InPrintCentre(*dialogs, [&](TFrmPrinter& p) {
            p.pcPrint->SetActivePageIndex(ppNoten);
            if (!(p.*option)->isEnabled())
                return;
            (p.*option)->click();
            p.btnPrintN->click();
        });
        return SimulatedJobs().size() == jobs ? QString() : PdfText(SimulatedJobs().back().FileName);
    }

    int Probe = 0;
    QString Schnitt;
};

TEST_P(GradeReportsRightsTest, EveryGradeDocumentPrintsOnlyTheGradesTheUserMayRead)
{
    const Dokument dokumente[] = {
        {"Schüler, aktuelles Fach", &TFrmPrinter::rbSF, {Schnitt}, {}},
        {"Schüler, alle Fächer", &TFrmPrinter::rbSA, {Schnitt}, {"Deutsch"}},
        {"Klasse, aktuelles Fach", &TFrmPrinter::rbKF, {Schnitt, "Stegreifprobe"}, {}},
        {"Klasse, alle Fächer", &TFrmPrinter::rbKA, {Schnitt, "Stegreifprobe"}, {"Deutsch"}},
        {"Korrekturhilfe", &TFrmPrinter::rbMatrix, {"Stegreifprobe"}, {}},
        {"Notenliste A4 hoch", &TFrmPrinter::rbKFMatrix, {Schnitt, "Stegreifprobe"}, {}},
        {"Notenliste A4 quer", &TFrmPrinter::rbKFMatrixQuer, {Schnitt, "Stegreifprobe"}, {}},
        {"Dediv - Vordruck", &TFrmPrinter::rbNTimer, {Schnitt}, {}},
        {"Dediv - blanko quer", &TFrmPrinter::rbNTimerQuer, {Schnitt, "Stegreifprobe"}, {}},
        {"Endnoten - Übersicht", &TFrmPrinter::rbEnd, {"2+"}, {"1-"}},
    };
    const TRecht recht = GetParam();
    for (const Dokument& d : dokumente) {
        SCOPED_TRACE(d.name);
        const QString text = Printed(d.option);
        // Without the right the correction aid holds no test to print.
        EXPECT_EQ(text.isEmpty(), recht == kKeinRecht && d.option == &TFrmPrinter::rbMatrix);
        for (const QString& t : d.mathematik)
            EXPECT_EQ(text.contains(t), recht != kKeinRecht) << t.toStdString() << "\n" << text.toStdString();
        for (const QString& t : d.deutsch)
            EXPECT_EQ(text.contains(t), recht == kAdministrator) << t.toStdString() << "\n" << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rechte, GradeReportsRightsTest,
                         testing::Values(kKeinRecht, kLeserecht, kSchreibrecht, kAdministrator),
                         [](const testing::TestParamInfo<TRecht>& info) { return kRechte[info.param]; });

}  // namespace
