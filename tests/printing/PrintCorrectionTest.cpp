// The correction aid's page of the print centre needs a test chosen in the
// correction aid.

#include "grades/GradesFixture.h"
#include "grades/uObjects.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "printing/uFrmPrinter.h"

#include <QComboBox>
#include <QRadioButton>

namespace {

class PrintCorrectionTest : public GradeBookTest {
protected:
    void SetUp() override
    {
        GradeBookTest::SetUp();
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        Printer()->SetPrinterIndex(0);
    }
    void TearDown() override
    {
        GradeBookTest::TearDown();
        SimulatePrinters(std::nullopt);
    }
    void InPrintCentre(const std::function<void(TFrmPrinter&)>& act)
    {
        dialogs->OnForm("FrmPrinter", [act](TForm& f) {
            auto& p = static_cast<TFrmPrinter&>(f);
            act(p);
            p.btnCancel->click();
        });
        FrmPrinter->ShowModal();
    }
};

TEST_F(PrintCorrectionTest, TheCorrectionPageNeedsAChosenTestAndIsNotPrintedYet)
{
    TNotengruppe arbeit;
    arbeit.Bezeichnung = "SA 1";
    arbeit.NGFlags = ngfArbeit;
    arbeit.KGID = Klasse;
    arbeit.FID = Fach;
    arbeit.JID = Jahr;
    arbeit.Datum = EncodeDate(2010, 2, 20);
    ASSERT_TRUE(arbeit.Save(&dmNoten->ADONotengruppen));

    FraKorrektur->GotoKorrektur(arbeit.NGID);
    ASSERT_EQ(FraKorrektur->GetAktNGID(), arbeit.NGID);
    InPrintCentre([&](TFrmPrinter& p) {
        EXPECT_TRUE(p.rbMatrix->isEnabled());
        p.rbMatrix->click();
        dialogs->Answer("\"Korrektur - Übersicht\" ist in dieser Version noch nicht verfügbar.", mrOk);
        p.btnPrevN->click();
        dialogs->Answer("\"Korrektur - Übersicht\" ist in dieser Version noch nicht verfügbar.", mrOk);
        p.btnPrintN->click();
    });

    // The option stays chosen while the correction aid lets go of its test.
    FraKorrektur->SetAktNGID(-1);
    EXPECT_EQ(FraKorrektur->GetAktNGID(), -1);
    InPrintCentre([&](TFrmPrinter& p) {
        EXPECT_FALSE(p.rbMatrix->isEnabled());
        dialogs->Answer("Es ist aktuell keine Arbeit ausgewählt.", mrOk);
        p.btnPrintN->click();
    });
    EXPECT_EQ(dialogs->Messages.back().Type, mtError);
    EXPECT_TRUE(SimulatedJobs().empty());
}

}  // namespace
