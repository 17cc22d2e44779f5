// The yardstick: a bare Qt Widgets program showing one empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty");
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
