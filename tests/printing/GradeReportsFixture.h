#pragma once
// The grade page's class 1a with a year of grades in Mathematik for Adler
// and Berger (Cerny has none), a grade in Deutsch, year-part total grades,
// the class's weights of its two grade types, and simulated printers
// writing PDF files into the test's folder.

#include "grades/GradePageFixture.h"
#include "platform/Printers.h"
#include "platform/QuickRep.h"
#include "printing/uFrmPrinter.h"

#include <QProcess>
#include <QRadioButton>
#include <QTextDocument>

// The plain text of the rich texts of a page, one text per item, a line
// per paragraph or break.
inline QStringList RichTexts(const TQRPage& page)
{
    QStringList texts;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kRichText) {
            QTextDocument doc;
            // As the report lays it out: blanks and tabs as written.
            doc.setHtml("<div style=\"white-space: pre-wrap\">" + item.Text + "</div>");
            texts << doc.toPlainText().replace(QChar::LineSeparator, u'\n');
        }
    return texts;
}

// The text of a printed PDF file, as a reader would copy it.
inline QString PdfText(const QString& file)
{
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return "pdftotext: " + p.errorString() + QString::fromUtf8(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QStringList PageTexts(const TQRPage& page)
{
    QStringList texts;
    for (const TQRPageItem& item : page.Items)
        if (item.Kind == TQRPageItem::kText)
            texts << item.Text;
    return texts;
}

class GradeReportsTest : public GradePageTest {
protected:
    void SetUp() override
    {
        SimulatePrinters(QStringList{"Laser", kPdfPrinterName}, Dir());
        GradePageTest::SetUp();
        Printer()->SetPrinterIndex(0);
    }
    void TearDown() override
    {
        GradePageTest::TearDown();
        SimulatePrinters(std::nullopt);
    }

    // Weights 2 for Schularbeit and 1 for Mitarbeit; Adler's and Berger's
    // grades of both year parts; Deutsch for Adler; total grades.
    void FillYear()
    {
        Sql(QString("INSERT INTO KlassInfo (KID, FID, TypID, Bezeichnung, Gewicht, Flags, Showing) "
                    "VALUES (%1, %2, %3, 'Schularbeit', 2, 0, TRUE)")
                .arg(Klasse)
                .arg(Fach)
                .arg(Typ));
        Sql("INSERT INTO Params (PTyp, Sort, Bezeichnung, Disabled) VALUES (1, 2, 'Deutsch', 0)");
        Deutsch = Count("SELECT max(PID) FROM Params");
        struct G {
            int sid, typ, jsub;
            double wert, gewicht;
        };
        for (const G& g : {G{1, Typ, 1, 2, 1}, G{1, Typ, 1, 3, 2}, G{1, Typ2, 1, 1, 1}, G{1, Typ2, 1, 2, 1},
                           G{1, Typ, 2, 4, 1}, G{1, Typ2, 2, 2, 0.5}, G{2, Typ, 1, 5, 1}, G{2, Typ2, 2, 1, 1}})
            StoreGrade(g.sid, g.typ, g.jsub, g.wert, Klasse, 0, g.gewicht);
        Gesamt(1, Fach, 1, 2);
        Gesamt(1, Fach, 2, 3);
        Gesamt(1, Deutsch, 1, 1);
        Gesamt(2, Fach, 1, 4, true);
        const int diktat = StoreGrade(1, Typ, 1, 3);
        Sql(QString("UPDATE Notengruppen SET FID=%1 WHERE NGID=%2").arg(Deutsch).arg(diktat));
        dmNoten->ADOKlassInfo.Refresh();
        dmMain->RefreshLists(ptAlle);
        dmMain->RefreshLTypenCombos();
    }

    // A total grade of a year part.
    void Gesamt(int SID, int FID, int JSubID, double wert, bool deleted = false)
    {
        const int ngid = StoreGrade(SID, TypGesamtnote, JSubID, wert);
        Sql(QString("UPDATE Notengruppen SET FID=%1 WHERE NGID=%2").arg(FID).arg(ngid));
        if (deleted)
            Sql(QString("UPDATE Noten SET Deleted=TRUE WHERE NGID=%1").arg(ngid));
    }

    // Prints or previews an option of the print centre's grade page; the
    // pages of its job, or 0 when nothing was printed.
    int PrintFromCentre(QRadioButton* TFrmPrinter::*option, const std::function<void(TFrmPrinter&)>& set = {})
    {
        const size_t jobs = SimulatedJobs().size();
        dialogs->OnForm("FrmPrinter", [&](TForm& f) {
            auto& p = static_cast<TFrmPrinter&>(f);
            p.pcPrint->SetActivePageIndex(ppNoten);
            (p.*option)->click();
            if (set)
                set(p);
            p.btnPrintN->click();
            p.btnCancel->click();
        });
        FrmPrinter->ShowModal();
        if (SimulatedJobs().size() == jobs)
            return 0;
        return SimulatedJobs().back().Pages;
    }

    int Deutsch = 0;
};
