#pragma once
// The settings of the calendar exchange that belong to it alone: the
// iCalendar file the appointments are exchanged through. The main block
// places the frame on the settings page's tab of the exchange.

#include <QGroupBox>

class QLineEdit;
class TButton;

class TfraKalenderDatei : public QGroupBox {
public:
    explicit TfraKalenderDatei(QWidget* parent = nullptr);

    QLineEdit* edKalenderDatei;
    TButton* btnKalenderDatei;

    // Shows the file in force.
    void LoadSetting();
    // Takes the typed path; empty means the file in the data folder.
    void edKalenderDateiExit();
    // Lets the user choose the file, a new one or one that exists.
    void btnKalenderDateiClick();

protected:
    void showEvent(QShowEvent* event) override;
};
