// The workbench's entry point: everything beyond the application object is in Main.
#include "workbench/modMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication oApp(argc, argv);
    QApplication::setApplicationName(nbx::AppTitle());
    return nbx::Main(oApp);
}
