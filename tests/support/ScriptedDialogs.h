#pragma once
// The test stand-in for the dialog service: every dialog must be expected by
// the script, in order; each is answered from it and recorded. A dialog the
// script does not expect fails the test and is answered with Cancel.

#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class TForm;

struct ShownMessage {
    QString Text;
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
};

class ScriptedDialogs : public TDialogService {
public:
    // The next dialog is a message box whose text contains textPart; it
    // answers result (mrYes, mrNo, mrOk ...), after running meanwhile, what
    // happens elsewhere while the user reads it (another copy of the program
    // writing to the same file, say).
    ScriptedDialogs& Answer(const QString& textPart, int result, std::function<void()> meanwhile = nullptr);
    // The next dialog is the modal run of the form named formName
    // (objectName); act fills it and clicks. If the form refuses to close,
    // the following step acts on the same form.
    ScriptedDialogs& OnForm(const QString& formName, std::function<void(TForm&)> act);
    // The next dialog is a file dialog; an empty name cancels it.
    ScriptedDialogs& OpenFile(const QString& fileName);
    ScriptedDialogs& SaveFile(const QString& fileName);
    ScriptedDialogs& ChooseColor(std::optional<int> color);
    // The next dialog is a font dialog; it answers font (none cancels it).
    ScriptedDialogs& ChooseFontAnswer(std::optional<QFont> font);
    // The next dialog is a progress whose text contains textPart; its
    // "Abbrechen" is clicked once the position reaches atPosition. A
    // progress the script does not expect runs to its end.
    ScriptedDialogs& CancelProgress(const QString& textPart, qint64 atPosition);

    bool Done() const { return steps_.empty(); }
    QString Remaining() const;
    // Everything shown, in order: message texts, "Form:<name>", "Datei:<title>",
    // "Fortschritt:<text>".
    QStringList Shown;
    std::vector<ShownMessage> Messages;
    std::vector<TFileDialogRequest> FileRequests;

    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
    int ShowModal(TForm& form) override;
    bool OpenFile(TFileDialogRequest& request) override;
    bool SaveFile(TFileDialogRequest& request) override;
    bool ChooseColor(int& color) override;
    bool ChooseFont(QFont& font) override;
    std::unique_ptr<TProgress> ShowProgress(const QString& text, qint64 maximum) override;
    // The highest position each progress was shown at, in order.
    std::deque<qint64> ProgressPositions;

private:
    enum Kind { Message, Form, Open, Save, Color, Font, Progress };
    struct Step {
        Kind kind;
        QString pattern;
        int result = 0;
        std::function<void(TForm&)> act;
        std::optional<int> color;
        std::optional<QFont> font;
        std::function<void()> meanwhile;
        qint64 cancelAt = 0;
    };
    std::optional<Step> take(Kind kind, const QString& what);
    bool fileDialog(Kind kind, TFileDialogRequest& request);
    std::deque<Step> steps_;
};

// Records what the program asked the desktop to open.
class RecordingShell : public TShellService {
public:
    struct Request {
        QString Verb, File, Params, Dir;
        int ShowCmd;
    };
    std::vector<Request> Opened;
    // Answers as a desktop without a program for the file.
    bool Refuse = false;
    bool Open(const QString& verb, const QString& file, const QString& params, const QString& dir,
              int showCmd) override;
};
