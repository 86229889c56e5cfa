/*
 * Builder calls such as Answer and OnForm queue one Step each. Each dialog override first records
 * what was shown and then asks take() for the front step. take() pops that step only if its kind
 * and text match; otherwise it adds a test failure and returns nothing, and the caller answers
 * Cancel or false. ShowModal keeps taking Form steps until the form's modal run ends. ShowProgress
 * hands out a ScriptedProgress, which writes its highest position into ProgressPositions and
 * reports the scripted cancel.
 */
#include "support/ScriptedDialogs.h"

#include "platform/Forms.h"

#include <gtest/gtest.h>

namespace {
// `k` is a Kind value, and the names are in the enum's order, so a new Kind needs its name at the
// same place.
const char* kindName(int k)
{
    static const char* names[] = {"Meldung",    "Formular",      "Öffnen-Dialog", "Speichern-Dialog",
                                  "Farbdialog", "Schriftdialog", "Fortschritt"};
    return names[k];
}

class ScriptedProgress : public TProgress {
public:
    ScriptedProgress(qint64& shown, std::optional<qint64> cancelAt) : shown_(shown), cancelAt_(cancelAt) {}
    // Returns false, which means cancelled, once the position reaches cancelAt. With cancelAt 50,
    // the positions 10 and 49 return true and 50 returns false. Without cancelAt it always returns
    // true.
    bool SetPosition(qint64 position) override
    {
        shown_ = std::max(shown_, position);
        return !cancelAt_ || position < *cancelAt_;
    }

private:
    // Refers to an element of the ProgressPositions deque. push_back on a deque keeps references
    // to existing elements valid, so each earlier progress keeps writing to its own slot.
    qint64& shown_;
    std::optional<qint64> cancelAt_;
};
}  // namespace

ScriptedDialogs& ScriptedDialogs::Answer(const QString& textPart, int result, std::function<void()> meanwhile)
{
    // The initializer follows the member order: kind, pattern, result, act, color, font,
    // meanwhile. cancelAt stays 0.
    steps_.push_back({Message, textPart, result, nullptr, std::nullopt, std::nullopt, std::move(meanwhile)});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::OnForm(const QString& formName, std::function<void(TForm&)> act)
{
    steps_.push_back({Form, formName, 0, std::move(act), std::nullopt, std::nullopt, nullptr});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::OpenFile(const QString& fileName)
{
    steps_.push_back({Open, fileName, 0, nullptr, std::nullopt, std::nullopt, nullptr});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::SaveFile(const QString& fileName)
{
    steps_.push_back({Save, fileName, 0, nullptr, std::nullopt, std::nullopt, nullptr});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::ChooseColor(std::optional<int> color)
{
    steps_.push_back({Color, QString(), 0, nullptr, color, std::nullopt, nullptr});
    return *this;
}

QString ScriptedDialogs::Remaining() const
{
    QStringList out;
    for (const Step& s : steps_)
        out << QString::fromUtf8(kindName(s.kind)) + QStringLiteral(": ") + s.pattern;
    return out.join(QStringLiteral("; "));
}

std::optional<ScriptedDialogs::Step> ScriptedDialogs::take(Kind kind, const QString& what)
{
    if (steps_.empty()) {
        ADD_FAILURE() << "Unerwarteter Dialog (" << kindName(kind) << "): " << what.toStdString();
        return std::nullopt;
    }
    Step step = steps_.front();
    // Forms match only on an equal objectName. Messages and progresses match when their text
    // contains the pattern. Open, Save, Color and Font match on kind alone.
    const bool matches =
        step.kind == kind &&
        (kind == Form ? what == step.pattern : (kind != Message && kind != Progress) || what.contains(step.pattern));
    // A mismatched step is not popped. It stays at the front, so later dialogs are compared with
    // it as well and Done() stays false.
    if (!matches) {
        ADD_FAILURE() << "Dialog (" << kindName(kind) << "): \"" << what.toStdString() << "\", erwartet war ("
                      << kindName(step.kind) << "): \"" << step.pattern.toStdString() << "\"";
        return std::nullopt;
    }
    steps_.pop_front();
    return step;
}

int ScriptedDialogs::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    // This is recorded before the script is consulted, so an unexpected message still appears in
    // Shown and Messages.
    Shown << text;
    Messages.push_back({text, type, buttons});
    auto step = take(Message, text);
    if (step && step->meanwhile)
        step->meanwhile();
    return step ? step->result : mrCancel;
}

int ScriptedDialogs::ShowModal(TForm& form)
{
    Shown << QStringLiteral("Form:") + form.objectName();
    bool done = false;
    // The callback runs when the modal run ends. Until then each loop pass takes another Form
    // step, which is how a form that refuses to close gets the next step.
    form.BeginModal([&done] { done = true; });
    form.Show();
    while (!done) {
        auto step = take(Form, form.objectName());
        // When the script has no matching step, the form is ended with Cancel so the loop cannot
        // spin.
        if (!step) {
            form.SetModalResult(mrCancel);
            form.EndModal();
            break;
        }
        step->act(form);
        // Messages posted by the step's clicks are delivered before the modal result is checked.
        ProcessPendingMessages();
        form.CheckModalResult();
    }
    form.hide();
    return form.ModalResult();
}

bool ScriptedDialogs::fileDialog(Kind kind, TFileDialogRequest& request)
{
    Shown << QStringLiteral("Datei:") + request.Title;
    FileRequests.push_back(request);
    auto step = take(kind, request.Title);
    // An empty file name, or a step that was not taken, returns false and leaves FileName
    // untouched.
    if (!step || step->pattern.isEmpty())
        return false;
    request.FileName = step->pattern;
    return true;
}

bool ScriptedDialogs::OpenFile(TFileDialogRequest& request) { return fileDialog(Open, request); }
bool ScriptedDialogs::SaveFile(TFileDialogRequest& request) { return fileDialog(Save, request); }

bool ScriptedDialogs::ChooseColor(int& color)
{
    Shown << QStringLiteral("Farbe");
    auto step = take(Color, QStringLiteral("Farbe"));
    // A scripted empty color cancels, just like an unexpected dialog does.
    if (!step || !step->color)
        return false;
    color = *step->color;
    return true;
}

ScriptedDialogs& ScriptedDialogs::ChooseFontAnswer(std::optional<QFont> font)
{
    steps_.push_back({Font, QString(), 0, nullptr, std::nullopt, std::move(font), nullptr});
    return *this;
}

bool ScriptedDialogs::ChooseFont(QFont& font)
{
    Shown << QStringLiteral("Schrift");
    auto step = take(Font, QStringLiteral("Schrift"));
    if (!step || !step->font)
        return false;
    font = *step->font;
    return true;
}

ScriptedDialogs& ScriptedDialogs::CancelProgress(const QString& textPart, qint64 atPosition)
{
    // cancelAt is set after the brace initializer, which stops at meanwhile.
    Step step{Progress, textPart, 0, nullptr, std::nullopt, std::nullopt, nullptr};
    step.cancelAt = atPosition;
    steps_.push_back(std::move(step));
    return *this;
}

std::unique_ptr<TProgress> ScriptedDialogs::ShowProgress(const QString& text, qint64)
{
    Shown << QStringLiteral("Fortschritt:") + text;
    std::optional<qint64> cancelAt;
    // A step is taken only when a Progress step is at the front. An unscripted progress therefore
    // causes no failure and, with no cancelAt, runs to its end.
    if (!steps_.empty() && steps_.front().kind == Progress)
        if (auto step = take(Progress, text))
            cancelAt = step->cancelAt;
    // Opens this progress's slot at 0 and passes it by reference, so the recorded value stays 0 if
    // SetPosition is never called.
    ProgressPositions.push_back(0);
    return std::make_unique<ScriptedProgress>(ProgressPositions.back(), cancelAt);
}

bool RecordingShell::Open(const QString& verb, const QString& file, const QString& params, const QString& dir,
                          int showCmd)
{
    Opened.push_back({verb, file, params, dir, showCmd});
    return !Refuse;
}
