#pragma once
// Start-up and the small shared routines of the workbench.

#include <QString>
#include <QStringList>

#include <string_view>

class QApplication;
class QFont;
class QWidget;

namespace nbx {

class ListBox;
class iDialogs;
struct tStartArguments;

// The caption of the application's own boxes.
QString AppTitle();

// The folder of the data files nbx.cgt, nbxres.vb, start.txt and language.md: the
// executable's own folder in a build, ../share/nimbracomp3 beside it when installed.
QString ProgramFolder();

// True when the command line holds the word "DEBUG" anywhere, upper case, also
// inside a longer argument. tCommandLine is the program's path followed by its
// arguments; the path itself does not count.
bool IsDebugRun(const QStringList& tCommandLine);

// True when a Shift key is down at the moment of the call.
bool IsShiftDown();

// Appends one line as the last entry of a list box.
void AddLine(std::string_view sLine, ListBox& oList);

// The error box: sText, an OK button, the error icon, the title "Attention".
void ShowError(iDialogs& oDialogs, QWidget* oOwner, const QString& sText);

// "Courier New" 8.25 pt when installed, otherwise the system's fixed-width font.
QFont OutputFont();

// The editor keeps "\n" line ends; the compiler and the text files use "\r\n", so
// line numbers in messages match the editor's lines either way.
QString EditorTextToSource(const QString& sText);
QString SourceToEditorText(const QString& sText);

// The arguments after the program's name, as the system gave them.
QStringList ArgumentList(int argc, char* argv[]);

// What the command line asks that needs no window: help or the version on
// standard output, a usage error, or no display to open the window on, each on
// standard error. Returns the exit status, or -1 when the window is to be opened.
int AnswerWithoutWindow(const tStartArguments& oStart);

// While bOn, a display that cannot be opened (Qt reports it as fatal and would
// abort) ends the program with the explanation and kWorkbenchExitNoDisplay.
void GuardDisplayOpening(bool bOn);

// The start-up: loads the grammar tables, shows the main window with the first of
// tFiles (start.txt when there are none) and the others in the recent files, runs
// the event loop.
int Main(QApplication& oApp, const QStringList& tFiles);

}  // namespace nbx
