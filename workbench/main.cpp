// The workbench's entry point: the command line is answered first (help, version
// and usage errors need no display), then the application object is made and
// everything beyond it is in Main.
#include "workbench/StartArguments.h"
#include "workbench/modMain.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const nbx::tStartArguments oStart = nbx::ParseStartArguments(nbx::ArgumentList(argc, argv));
    if (const int iExit = nbx::AnswerWithoutWindow(oStart); iExit >= 0) return iExit;
    nbx::GuardDisplayOpening(true);
    QApplication oApp(argc, argv);
    nbx::GuardDisplayOpening(false);
    QApplication::setApplicationName(nbx::AppTitle());
    return nbx::Main(oApp, oStart.tFiles);
}
