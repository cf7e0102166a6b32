// Compiled with the services library's include paths and libraries; the build must refuse it.
#include <QWidget>

void showSomething() {
    QWidget window;
    window.show();
}
