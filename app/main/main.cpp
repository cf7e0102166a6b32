#include "screens/TForm1.h"
#include "screens/TForm2.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    TForm1 form1;
    TForm2 form2;
    form1.show();
    return app.exec();
}
