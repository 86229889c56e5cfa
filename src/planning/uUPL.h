#pragma once
// The lesson-planning window: the lessons of the current class and subject,
// the topics and their units, the units assigned to the current lesson with
// a preview of the selected one, and the lessons a unit is planned for.

#include "platform/Forms.h"
#include "platform/Media.h"

#include <QUrl>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class TAction;
class TButton;
class TDBGrid;
class TDBNavigator;
class TDBText;
class TImage;
class TPageControl;
class TPopupMenu;
class TTabSheet;

// wParam of the notification the data module posts to this window.
enum TUPLNotify { kNotifyFerien = 1, kNotifyUnit = 2 };

class TfrmUPL : public TForm {
public:
    TfrmUPL();
    ~TfrmUPL() override;

    QComboBox* cbKlGrUPL;
    QComboBox* cbFachUPL;
    TPageControl* pcMain;
    TTabSheet *tsUPL, *tsUPL2;
    TDBText *lbThema, *lbTermin;
    QLabel *lbKlasse, *lbFach, *lbRecCnt, *lbTermine, *lbWarnFilter;
    TDBNavigator *navTermine, *navDocs;
    TDBGrid *dbgThemen, *dbgThDocs, *dbgTermine, *dbgUPL, *dbgThemen2, *dbgUPLT, *dbgUPLTermine;
    TPopupMenu *popThemen, *popThDocs, *popUPLDocs;
    TAction *acPrint, *acCloseUPL, *acCloseAll, *acHelp;

    // The preview of the assigned unit; its pages have no tabs.
    TPageControl* pcUPL;
    TTabSheet *tsNone, *tsRTFUPL, *tsimUPL, *tsUPLBrowser, *tsMedia;
    QLabel* lbInfo;
    TButton* btnExec;
    QPlainTextEdit* rtfUPL;
    TImage* imUPL;
    std::unique_ptr<TWebPreview> wbUPL;  // made when first needed
    QUrl BrowserUrl;                     // the address the browser was sent to
    QLabel* lbMedia;
    std::unique_ptr<TMediaPlayer> MPlayer;  // made with the first media unit
    QWidget* videoUPL = nullptr;            // the player's video widget

    // The print centre's lesson-planning page, set by the printing side.
    static std::function<void(int KID, int FID)> PrintHandler;

    void FormShow();
    void OpenTables();
    void WMTermineChanged(TMessage& msg);
    void WMFilterChanged(TMessage& msg);
    void WMNotify(TMessage& msg);
    void ShowPreview();
    void acEditDocExecute(bool fromTopic);
    void acPrintExecute();
    void acHelpExecute();

private:
    void bindDataModule();
    void buildPreview(QWidget* parent);
    void showNone();
    // A picture unit's file, or the page without a preview saying why not.
    void showPicture(const QString& file);
    void navigate(const QUrl& url);
    void playMedia(const QString& file);
    void updateHeader();
    bool bound_ = false;
};

extern TFormOnDemand<TfrmUPL> frmUPL;
