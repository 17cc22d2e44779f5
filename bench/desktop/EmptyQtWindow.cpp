// The yardstick: a bare Qt Widgets program showing one empty window (400 by 300, or the width
// and height given).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle("Empty");
    window.resize(argc > 2 ? QString(argv[1]).toInt() : 400, argc > 2 ? QString(argv[2]).toInt() : 300);
    window.show();
    return QApplication::exec();
}
