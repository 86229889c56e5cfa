#pragma once
// Every dialog the program shows goes through one service: message boxes,
// file, colour and font dialogs, and the modal run of every form. The Qt
// service shows real dialogs; tests install a scripted one that answers from
// a script and records what was shown.

#include <QFont>
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>

class TForm;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};

class TMsgDlgButtons {
public:
    TMsgDlgButtons() = default;
    TMsgDlgButtons(std::initializer_list<TMsgDlgBtn> buttons)
    {
        for (TMsgDlgBtn b : buttons)
            bits_ |= 1u << b;
    }
    bool Contains(TMsgDlgBtn b) const { return bits_ & (1u << b); }
    bool operator==(const TMsgDlgButtons& o) const { return bits_ == o.bits_; }

private:
    unsigned bits_ = 0;
};

// Modal results, as forms and message boxes answer.
inline constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
                     mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

// The result a button gives, and its German caption.
int ModalResultOf(TMsgDlgBtn button);
QString ButtonCaption(TMsgDlgBtn button);
// The box's German title for its type ("Fehler", "Warnung", ...).
QString MessageDlgCaption(TMsgDlgType type);

enum TOpenOption {
    ofOverwritePrompt = 1,
    ofHideReadOnly = 2,
    ofPathMustExist = 4,
    ofFileMustExist = 8,
    ofNoChangeDir = 16
};

// What a file dialog is asked and what it answers.
struct TFileDialogRequest {
    QString Title;
    QString Filter;       // "Text|*.ext|Text|*.ext"
    int FilterIndex = 1;  // 1-based, as the platform counts
    QString InitialDir;
    QString FileName;    // proposed; the chosen file on return
    QString DefaultExt;  // without the dot
    int Options = 0;
};

// The progress of a long operation, shown with a button "Abbrechen" while
// the object lives.
class TProgress {
public:
    virtual ~TProgress() = default;
    // Shows how far the operation is (of the maximum it was shown with);
    // false once the user has asked to cancel it.
    virtual bool SetPosition(qint64 position) = 0;
};

class TDialogService {
public:
    virtual ~TDialogService() = default;
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
    // Runs the form modally and answers its modal result.
    virtual int ShowModal(TForm& form) = 0;
    virtual bool OpenFile(TFileDialogRequest& request) = 0;
    virtual bool SaveFile(TFileDialogRequest& request) = 0;
    // Colours in the platform's 0x00BBGGRR form.
    virtual bool ChooseColor(int& color) = 0;
    virtual bool ChooseFont(QFont& font) = 0;
    // A long operation's progress; a service that shows none answers one
    // that is never cancelled.
    virtual std::unique_ptr<TProgress> ShowProgress(const QString& text, qint64 maximum);
};

TDialogService& Dialogs();
// Replaces the service (tests); answers the previous one.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> service);

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int helpContext = 0);
// How many error boxes the program has shown so far. A step that shows one
// has not taken what it was given, so its caller can tell without knowing
// the step (a grid's commit before a window closes).
int ErrorMessageCount();
void ShowMessage(const QString& text);

// The platform's dialog components, with their properties and Execute.
class TOpenDialog {
public:
    virtual ~TOpenDialog() = default;
    QString Title, Filter, InitialDir, FileName, DefaultExt;
    int FilterIndex = 1;
    int Options = ofHideReadOnly;
    virtual bool Execute();

protected:
    TFileDialogRequest request() const;
    void take(const TFileDialogRequest& r);
};

class TSaveDialog : public TOpenDialog {
public:
    bool Execute() override;
};

// The framework's picture-open dialog: the picture types it can load.
class TOpenPictureDialog : public TOpenDialog {
public:
    TOpenPictureDialog();
};

class TColorDialog {
public:
    int Color = 0;  // 0x00BBGGRR
    bool Execute();
};

class TFontDialog {
public:
    QFont Font;
    bool Execute();
};

// The Qt implementation, installed by default.
std::unique_ptr<TDialogService> MakeQtDialogService();
// Converts a platform filter ("Text|*.a;*.b|All|*.*") to Qt's form.
QString QtFilterOf(const QString& platformFilter, QString* selectedFilter = nullptr, int filterIndex = 1);
