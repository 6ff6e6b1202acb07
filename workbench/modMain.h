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

// The start-up: loads the grammar tables, shows the main window, runs the event loop.
int Main(QApplication& oApp);

}  // namespace nbx
