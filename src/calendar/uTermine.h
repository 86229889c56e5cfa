#pragma once
// The day view: one calendar day as a time scale with its appointments as
// boxes, a band of tasks, its holiday colours, and the dragging of boxes
// between days. The drawing works on any canvas, so calendar pages draw a
// day without a window.

#include "calendar/uTagDaten.h"
#include "platform/Graphics.h"
#include "platform/Windows.h"

#include <QWidget>
#include <functional>

class QMimeData;
class TPopupMenu;

// The day view's private message; its codes in wParam.
inline constexpr UINT WM_TAG = 10496;
enum TTagCode {
    // Boxes are named by their Serial.
    tcChanged = 1,     // lParam: the changed flag
    tcRepaint = 2,     // lParam: the edited box
    tcDelete = 3,      // lParam: a box to delete
    tcMoved = 4,       // lParam: the moved box, stored by the day
    tcClick = 100,     // lParam: the clicked box, now current
    tcDrop = 101,      // lParam: y of the drop
    tcDragOver = 102,  // lParam: y under the mouse
    tcGetData = 200,   // the host asks the day to reload
    tcClearStatus = 300,
};

// Minute grids of the scale (TMinTick): their minutes.
enum TMinTick {
    mtNone = 0,
    mt05Min = 5,
    mt06Min = 6,
    mt10Min = 10,
    mt12Min = 12,
    mt15Min = 15,
    mt20Min = 20,
    mt30Min = 30,
    mt60Min = 60
};
// The grid of a TMinTick index (the setting StdMinTick).
int MinTickOfIndex(int index);

// How a day is drawn.
struct TTagAnsicht {
    TColor Color = clWindow;
    int BorderWidth = 3;
    int MinTick = mt15Min;
    TDateTime StartTime = 1.0 / 3;
    TDateTime EndTime = 0.75;
    bool ShowVorhaben = false;
    bool Stundenplan = false;
    bool Active = false;
    bool ShowHeader = true;
    QString StatusText;
    TFont Font;

    int Gutter(TCanvas& canvas) const;
    int HeaderHeight(TCanvas& canvas) const;
    // The visible end: at least one hour after the start.
    TDateTime VisibleEnd() const;
    double PixelsPerDay(int height, int header) const;
    // The time at y, rounded down to the minute grid (unrounded without one).
    TDateTime TimeAtY(int y, int height, int header) const;
};

// Result bits of placing boxes.
enum TPlacement { plStartsEarly = 1, plCutOff = 2 };

// Draws the day into (0, 0, width, height) of the canvas and places its
// boxes (TTermin::BoundsRect); the placement results OR-ed.
int PaintTag(TCanvas& canvas, int width, int height, const TTagAnsicht& ansicht, TTagDaten& daten);
// The header's text and font colour.
QString TagHeaderText(const TTagAnsicht& ansicht, const TTagDaten& daten);
TColor TagHeaderFontColor(const TTagAnsicht& ansicht, const TTagDaten& daten);
// The colour of the calendar's date label for a holiday mark.
TColor FeiertagColor(int mark);

class TTag : public QWidget, public TMessageTarget {
    Q_OBJECT

public:
    explicit TTag(QWidget* parent = nullptr);

    TTagDaten& Daten() { return daten_; }
    const TTagAnsicht& Ansicht() const { return ansicht_; }

    // ---- boxes
    int AddTermin(std::unique_ptr<TTermin> termin);
    void DeleteTermin(TTermin* termin);
    TTermin* CurrentTermin() const { return current_; }
    void ClearCurrent() { current_ = nullptr; }
    bool IsChanged() const;
    // The box at a point of the control, nullptr where there is none.
    TTermin* TerminAt(int x, int y) const;

    // ---- properties
    TDateTime Day() const { return daten_.Day; }
    void SetDay(TDateTime day);
    void SetStartTime(TDateTime t);
    void SetEndTime(TDateTime t);
    void SetBorderWidth(int w);
    void SetColor(TColor c);
    void SetMinTick(int minutes);
    void SetShowVorhaben(bool on);
    void SetStundenplan(bool on);
    void SetTagFont(const TFont& font);
    void SetActive(bool on);
    bool Active() const { return ansicht_.Active; }
    void SetStatusText(const QString& s);
    QString StatusText() const { return ansicht_.StatusText; }
    void SetFeiertag(int mark);
    int Feiertag() const { return daten_.Feiertag; }
    TColor FeiertagFarbe() const { return FeiertagColor(daten_.Feiertag); }
    void SetPopupTermin(TPopupMenu* menu) { popupTermin_ = menu; }
    bool ClickAufgaben = false;
    // The update counter: the loader brackets its work with it.
    void BeginUpdate(bool on);
    int UpdateCount() const { return updateCount_; }
    // The loader has finished: the current box is forgotten, the day repaints.
    void Reloaded();

    TDateTime TimeAtY(int y) const;
    int LastMouseX() const { return mouseX_; }
    int LastMouseY() const { return mouseY_; }
    // The box a right click was made on (for the box popup menu).
    TTermin* PopupTermin() const { return popupBox_; }

    // Moves a box of the day source (this day or another) to the time at y
    // of this day, as a drop does: a single appointment moves to this day,
    // a series only changes its time of day. The store follows (tcMoved).
    void DropTermin(TTag* source, TTermin* termin, int y);
    // What a drag of one of this day's boxes carries, and its drop at y;
    // false when the data names no box of a day.
    QMimeData* MimeDataOf(TTermin* termin) const;
    bool DropMimeData(const QMimeData* mime, int y);

    // ---- events
    std::function<void(TTag* sender)> OnGetData;  // reload the day
    std::function<void(TTermin* termin)> OnEditTermin;
    std::function<void(TTag* sender)> OnDblClickDay;
    // After a moved box was stored (or refused) and the days reloaded.
    std::function<void(TTag* target, TTag* source, int result)> OnTerminMoved;

    void WndProc(TMessage& msg) override;
    bool ReceivesBroadcasts() const override { return false; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void post(TTagCode code, LPARAM lParam);
    TTermin* boxOf(LPARAM lParam) const;
    void editTermin(TTermin* termin);
    void storeMoved(TTermin* termin, TTag* source);
    void reload();
    int header() const;
    void startDrag(TTermin* termin);
    bool dragged(const QMimeData* mime, TTag** source, TTermin** termin) const;
    void showDragStatus(int y);

    TTagDaten daten_;
    TTagAnsicht ansicht_;
    TTermin* current_ = nullptr;
    TTermin* popupBox_ = nullptr;
    TPopupMenu* popupTermin_ = nullptr;
    int mouseX_ = 0;
    int mouseY_ = 0;
    bool pressedOnBox_ = false;
    bool changed_ = false;
    int updateCount_ = 0;
    // Moves waiting for their store: the box and the day it belongs to.
    std::vector<std::pair<quint64, HWND>> moves_;
};
