// The reference for the scripted runs: a Qt widgets program that starts and ends.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}
