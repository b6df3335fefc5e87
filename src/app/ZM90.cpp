// The program: start-up road of the estimate program.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QString::fromUtf8("ザムリオ for Windows Ver.7"));
    w.show();
    return app.exec();
}
