#pragma once
// Steps the print tests share: working in the print centre as a user does,
// and the pages a renderer draws one after another.

#include "platform/Graphics.h"
#include "printing/RecordingPage.h"
#include "printing/uFrmPrinter.h"
#include "support/ScriptedDialogs.h"

#include <functional>
#include <memory>
#include <vector>

// Opens the print centre, lets act work in it, and closes it with
// "Schließen".
inline void InPrintCentre(ScriptedDialogs& dialogs, const std::function<void(TFrmPrinter&)>& act)
{
    dialogs.OnForm("FrmPrinter", [act](TForm& f) {
        auto& p = static_cast<TFrmPrinter&>(f);
        act(p);
        p.btnCancel->click();
    });
    FrmPrinter->ShowModal();
}

// The pages draw fills, one after another, until it says there are no more
// (at most max): draw(canvas, rect, more, page number).
template <class Draw>
std::vector<std::unique_ptr<RecordingPage>> DrawnPages(bool landscape, size_t max, Draw draw)
{
    std::vector<std::unique_ptr<RecordingPage>> pages;
    bool more = true;
    while (more && pages.size() < max) {
        pages.push_back(std::make_unique<RecordingPage>(landscape));
        TCanvas canvas(pages.back().get());
        TRect rect{0, 0, pages.back()->Width(), pages.back()->Height()};
        more = false;
        draw(canvas, rect, more, static_cast<int>(pages.size()));
    }
    return pages;
}
