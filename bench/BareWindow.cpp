// The yardstick of the start benchmark: an empty Qt main window from the same
// compiler and libraries.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("Bare");
    window.resize(1000, 700);
    window.show();
    return app.exec();
}
