/*
 * Builds the start-up window in code: a frameless splash screen with three centred labels in a
 * vertical layout, the program name as styled text above the product version and the file version.
 * The version texts come from the globals that ReadVersionInfo fills, so they are empty if the
 * window is built before that runs.
 */
#include "core/uSplash.h"

#include "core/uUtils.h"

#include <QLabel>
#include <QVBoxLayout>

TFrmSplash::TFrmSplash()
{
    setObjectName("FrmSplash");
    SetCaption("Quilmar4 ...");
    SetBorderStyle(bsNone);
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(Client());
    layout->setContentsMargins(24, 24, 24, 16);
    Image1 = new QLabel(Client());
    Image1->setObjectName("Image1");
    Image1->setText("<span style='font-size:28pt; font-weight:bold; color:#1a3d7c'>Quilmar</span>");
    Image1->setAlignment(Qt::AlignCenter);
    lbVersion = new QLabel(Client());
    lbVersion->setObjectName("lbVersion");
    lbVersion->setAlignment(Qt::AlignCenter);
    lbRelease = new QLabel(Client());
    lbRelease->setObjectName("lbRelease");
    lbRelease->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1);
    layout->addWidget(lbVersion);
    layout->addWidget(lbRelease);
    setStyleSheet("TFrmSplash, QWidget#client { background: white; }");
    resize(360, 180);

    lbRelease->setText("Release: " + FileVersion);
    lbVersion->setText(ProductVersion + " ");
}
