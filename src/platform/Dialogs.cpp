/*
 * Provides the program's message boxes, modal form runs, file, colour and font dialogs and
 * progress bars through one replaceable service object. Dialogs() creates the Qt-based service on
 * first use unless SetDialogService installed another one first; the free functions and the dialog
 * classes always go through it. MessageDlg also counts error messages. A service that does not
 * override ShowProgress gets a progress that never shows and never cancels.
 */
#include "platform/Dialogs.h"

#include "platform/Forms.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

// Holds the current service; it stays empty until Dialogs() fills it or SetDialogService sets it.
std::unique_ptr<TDialogService>& service()
{
    static std::unique_ptr<TDialogService> s;
    return s;
}

// The progress bar and its button "Abbrechen", shown once the operation has
// taken half a second; the events are let through a few times a second, so
// the window repaints and the button answers without slowing the work.
class QtProgress : public TProgress {
public:
    // The maximum is raised to at least 1, so SetPosition never divides by zero.
    QtProgress(const QString& text, qint64 maximum) : maximum_(std::max<qint64>(maximum, 1))
    {
        dialog_.setWindowTitle(QStringLiteral("Quilmar"));
        dialog_.setLabelText(text);
        dialog_.setCancelButtonText(ButtonCaption(mbCancel));
        dialog_.setWindowModality(Qt::ApplicationModal);
        dialog_.setMinimumDuration(500);
        dialog_.setRange(0, kSteps);
        dialog_.setValue(0);
        shown_.start();
    }

    bool SetPosition(qint64 position) override
    {
        // Maps the position onto 0..1000 steps. For example, 250 of 1000 gives step 250, and 5000
        // of 4000 gives 1250, which is clamped to 1000.
        const int step = static_cast<int>(std::clamp<qint64>(position * kSteps / maximum_, 0, kSteps));
        // Events are processed only when the step moved or 100 ms have passed since the last time.
        // The result turns false once the cancel button was clicked.
        if (step != dialog_.value() || shown_.elapsed() >= 100) {
            dialog_.setValue(step);
            QCoreApplication::processEvents();
            shown_.restart();
        }
        return !dialog_.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog dialog_;
    QElapsedTimer shown_;
    qint64 maximum_;
};

// Never cancelled.
class SilentProgress : public TProgress {
public:
    bool SetPosition(qint64) override { return true; }
};

// Buttons are added to the box in this order, whatever order the caller's set has.
constexpr TMsgDlgBtn kAllButtons[] = {mbYes,    mbNo,  mbOK,      mbCancel,   mbAbort, mbRetry,
                                      mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp,  mbClose};

class QtDialogService : public TDialogService {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        QMessageBox box;
        box.setWindowTitle(MessageDlgCaption(type));
        box.setText(text);
        switch (type) {
        case mtError: box.setIcon(QMessageBox::Critical); break;
        case mtWarning: box.setIcon(QMessageBox::Warning); break;
        case mtInformation: box.setIcon(QMessageBox::Information); break;
        case mtConfirmation: box.setIcon(QMessageBox::Question); break;
        default: break;
        }
        // Pairs each added Qt button with its button kind, so the clicked button can be turned
        // back into a modal result.
        std::vector<std::pair<QAbstractButton*, TMsgDlgBtn>> map;
        for (TMsgDlgBtn b : kAllButtons) {
            if (!buttons.Contains(b))
                continue;
            // Yes, OK, Yes to all and All accept; No and No to all answer no; Cancel, Abort and
            // Close reject; Retry, Ignore and Help are plain actions.
            QMessageBox::ButtonRole role = QMessageBox::ActionRole;
            if (b == mbYes || b == mbOK || b == mbYesToAll || b == mbAll)
                role = QMessageBox::AcceptRole;
            if (b == mbNo || b == mbNoToAll)
                role = QMessageBox::NoRole;
            if (b == mbCancel || b == mbAbort || b == mbClose)
                role = QMessageBox::RejectRole;
            map.emplace_back(box.addButton(ButtonCaption(b), role), b);
        }
        // An empty button set still gets OK, so the box can be answered.
        if (map.empty())
            map.emplace_back(box.addButton(ButtonCaption(mbOK), QMessageBox::AcceptRole), mbOK);
        // Escape answers as the platform does: Cancel, else No, else the only button.
        for (TMsgDlgBtn preferred : {mbCancel, mbNo, mbOK})
            for (auto& [button, b] : map)
                if (b == preferred && !box.escapeButton())
                    box.setEscapeButton(button);
        // The first preferred kind present wins, because once an escape button is set the check
        // refuses any other.
        box.exec();
        for (auto& [button, b] : map)
            if (box.clickedButton() == button)
                return ModalResultOf(b);
        // Reached when no mapped button was clicked.
        return mrCancel;
    }

    // Runs a nested event loop until the callback handed to BeginModal quits it. Modality is reset
    // afterwards, and a form still marked modal is abandoned before its ModalResult is returned.
    int ShowModal(TForm& form) override
    {
        QEventLoop loop;
        form.BeginModal([&loop] { loop.quit(); });
        form.setWindowModality(Qt::ApplicationModal);
        // Only dialog-style forms are resized to fit their controls.
        if (form.BorderStyle() == bsDialog)
            form.adjustSize();
        fitCaptionAndScreen(form);
        // Show places it on the screen.
        form.Show();
        form.activateWindow();
        loop.exec();
        form.hide();
        form.setWindowModality(Qt::NonModal);
        if (form.Modal())
            form.AbandonModal();
        return form.ModalResult();
    }

    bool OpenFile(TFileDialogRequest& r) override { return runFileDialog(r, QFileDialog::AcceptOpen); }
    bool SaveFile(TFileDialogRequest& r) override { return runFileDialog(r, QFileDialog::AcceptSave); }

    bool ChooseColor(int& color) override
    {
        // The colour integer keeps red in the lowest byte, then green, then blue. For example,
        // 0x0000FF is pure red, and the result is packed back the same way.
        const QColor initial(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
        const QColor c = QColorDialog::getColor(initial, nullptr, QStringLiteral("Farbe"));
        if (!c.isValid())
            return false;
        color = (c.blue() << 16) | (c.green() << 8) | c.red();
        return true;
    }

    bool ChooseFont(QFont& font) override
    {
        bool ok = false;
        const QFont f = QFontDialog::getFont(&ok, font, nullptr, QStringLiteral("Schriftart"));
        // On cancel the font is left unchanged.
        if (ok)
            font = f;
        return ok;
    }

    std::unique_ptr<TProgress> ShowProgress(const QString& text, qint64 maximum) override
    {
        return std::make_unique<QtProgress>(text, maximum);
    }

private:
    // A form as narrow as its controls cut its caption in the middle; a form
    // sized for a larger screen did not fit on this one.
    static void fitCaptionAndScreen(TForm& form)
    {
        QFont titleFont = form.font();
        titleFont.setBold(true);
        // Room for the icon and the three buttons of the title bar.
        const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(form.Caption()) + 120;
        if (form.width() < captionWidth)
            form.resize(captionWidth, form.height());
        const QScreen* screen = form.screen();
        if (!screen)
            return;
        // Each dimension is shrunk to the screen's available area but never grown.
        const QSize size = form.size().boundedTo(screen->availableGeometry().size());
        if (size != form.size())
            form.resize(size);
    }

    static bool runFileDialog(TFileDialogRequest& r, QFileDialog::AcceptMode mode)
    {
        QFileDialog dialog(nullptr, r.Title);
        dialog.setAcceptMode(mode);
        // An existing file is only confirmed before overwriting when ofOverwritePrompt is set.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !(r.Options & ofOverwritePrompt));
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        QString selected;
        // Filters come back joined by ";;", and the entry for the 1-based FilterIndex is stored in
        // selected.
        const QString filters = QtFilterOf(r.Filter, &selected, r.FilterIndex);
        if (!filters.isEmpty())
            dialog.setNameFilters(filters.split(QStringLiteral(";;")));
        if (!selected.isEmpty())
            dialog.selectNameFilter(selected);
        if (!r.DefaultExt.isEmpty())
            dialog.setDefaultSuffix(r.DefaultExt);
        // Starts in InitialDir, or else in the folder of the current file name.
        const QString dir = !r.InitialDir.isEmpty() ? r.InitialDir : ExtractFilePath(r.FileName);
        if (!dir.isEmpty())
            dialog.setDirectory(dir);
        if (!r.FileName.isEmpty())
            dialog.selectFile(r.FileName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        r.FileName = dialog.selectedFiles().first();
        const QStringList names = dialog.nameFilters();
        // FilterIndex goes back 1-based; a selected filter not in the list gives indexOf -1, so 0.
        r.FilterIndex = static_cast<int>(names.indexOf(dialog.selectedNameFilter())) + 1;
        return true;
    }
};

// Counts only mtError messages sent through the free MessageDlg; ShowMessage and direct service
// calls are not counted.
int errorMessages = 0;

}  // namespace

// mbHelp and any other kind without a result give mrNone.
int ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbClose: return mrClose;
    default: return mrNone;
    }
}

// An ampersand marks the letter Qt underlines as the button's shortcut.
QString ButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case mbYes: return QStringLiteral("&Ja");
    case mbNo: return QStringLiteral("&Nein");
    case mbOK: return QStringLiteral("OK");
    case mbCancel: return QStringLiteral("Abbrechen");
    case mbAbort: return QStringLiteral("&Abbrechen");
    case mbRetry: return QStringLiteral("&Wiederholen");
    case mbIgnore: return QStringLiteral("&Ignorieren");
    case mbAll: return QStringLiteral("&Alle");
    case mbNoToAll: return QStringLiteral("N&ein für alle");
    case mbYesToAll: return QStringLiteral("Ja für a&lle");
    case mbHelp: return QStringLiteral("&Hilfe");
    case mbClose: return QStringLiteral("&Schließen");
    }
    return QString();
}

QString MessageDlgCaption(TMsgDlgType type)
{
    switch (type) {
    case mtWarning: return QStringLiteral("Warnung");
    case mtError: return QStringLiteral("Fehler");
    case mtInformation: return QStringLiteral("Information");
    case mtConfirmation: return QStringLiteral("Bestätigen");
    // mtCustom and any other type take the application's title.
    default: return ApplicationInstance()->Title;
    }
}

// The base-class default, used by services that show no progress.
std::unique_ptr<TProgress> TDialogService::ShowProgress(const QString&, qint64)
{
    return std::make_unique<SilentProgress>();
}

std::unique_ptr<TDialogService> MakeQtDialogService() { return std::make_unique<QtDialogService>(); }

TDialogService& Dialogs()
{
    if (!service())
        service() = MakeQtDialogService();
    return *service();
}

// Returns the previous service so a caller can restore it; installing null makes the next
// Dialogs() create the Qt service again.
std::unique_ptr<TDialogService> SetDialogService(std::unique_ptr<TDialogService> s)
{
    std::unique_ptr<TDialogService> previous = std::move(service());
    service() = std::move(s);
    return previous;
}

// The last argument is ignored.
int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, int)
{
    if (type == mtError)
        ++errorMessages;
    return Dialogs().MessageDlg(text, type, buttons);
}

int ErrorMessageCount() { return errorMessages; }

void ShowMessage(const QString& text) { Dialogs().MessageDlg(text, mtCustom, {mbOK}); }

// Converts "caption|patterns|caption|patterns" into Qt's ";;"-joined form, turning ';' between
// patterns into spaces. A trailing caption without patterns is dropped. "Bitmaps (*.bmp)|*.bmp"
// stays "Bitmaps (*.bmp)", because the caption already holds the patterns in parentheses. "Alle
// (*.jpg;*.jpeg;*.bmp)" with its patterns lacks "*.jpg *.jpeg *.bmp", so " (*.jpg *.jpeg *.bmp)"
// is appended.
QString QtFilterOf(const QString& platformFilter, QString* selectedFilter, int filterIndex)
{
    const QStringList parts = platformFilter.split(u'|');
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        QString entry = parts[i];
        // Qt reads the patterns from the parentheses; keep the caption as written.
        if (!entry.contains(u'(') || !entry.contains(patterns))
            entry += QStringLiteral(" (") + patterns + u')';
        out << entry;
        if (selectedFilter && i / 2 + 1 == filterIndex)
            *selectedFilter = entry;
    }
    return out.join(QStringLiteral(";;"));
}

TFileDialogRequest TOpenDialog::request() const
{
    TFileDialogRequest r;
    r.Title = Title;
    r.Filter = Filter;
    r.FilterIndex = FilterIndex;
    r.InitialDir = InitialDir;
    r.FileName = FileName;
    r.DefaultExt = DefaultExt;
    r.Options = Options;
    return r;
}

// Only the chosen file and filter are copied back; the other settings stay as they were.
void TOpenDialog::take(const TFileDialogRequest& r)
{
    FileName = r.FileName;
    FilterIndex = r.FilterIndex;
}

// A cancelled dialog returns false and changes no field.
bool TOpenDialog::Execute()
{
    TFileDialogRequest r = request();
    if (!Dialogs().OpenFile(r))
        return false;
    take(r);
    return true;
}

bool TSaveDialog::Execute()
{
    TFileDialogRequest r = request();
    if (!Dialogs().SaveFile(r))
        return false;
    take(r);
    return true;
}

TOpenPictureDialog::TOpenPictureDialog()
{
    // Written in the platform's "caption|patterns" form, which QtFilterOf converts when the dialog
    // runs.
    Filter = QStringLiteral(
        "Alle (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp|JPEG-Grafikdatei (*.jpg)|*.jpg|"
        "JPEG-Grafikdatei (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|Alle Dateien (*.*)|*.*");
    Options = ofHideReadOnly | ofFileMustExist;
}

// Both pass the member by reference, so it is only updated when the user confirms.
bool TColorDialog::Execute() { return Dialogs().ChooseColor(Color); }
bool TFontDialog::Execute() { return Dialogs().ChooseFont(Font); }
