#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle("wTarvel");
    window.resize(379, 298);
    window.show();
    return app.exec();
}
