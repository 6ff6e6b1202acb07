#pragma once
// The workbench's command line, read before the application object exists, so
// that --help, --version and a usage error are answered without a display:
//   nimbracomp3 [options] [FILE...]
// The first FILE is opened instead of start.txt; the others go to the top of the
// recent files, in the order given, so that the desktop's "open with" of several
// files leaves all of them one click away.

#include <QString>
#include <QStringList>

namespace nbx {

// The exit statuses of nimbracomp3, as its help lists them (the values of
// sysexits.h that nbx uses too).
inline constexpr int kWorkbenchExitOk = 0;
inline constexpr int kWorkbenchExitUsage = 64;
inline constexpr int kWorkbenchExitNoDisplay = 69;

struct tStartArguments {
    enum class eAction { Start, Help, Version, UsageError };
    eAction eWhat = eAction::Start;
    QString sError;      // what is wrong with the command line, for UsageError
    QStringList tFiles;  // the files named, as given
    // Qt's own platform option (-platform NAME) was given: a display is not needed
    // by name, Qt decides.
    bool bPlatformGiven = false;
};

// Reads the arguments after the program's name. Options: -h/--help, --version, and
// "--", after which every argument is a file. Qt's own options (-platform NAME,
// -style NAME, -reverse, ...) are left to Qt, as are the workbench's switches for
// scripts and tests (--restore, --insert-text=TEXT, --screenshots FOLDER FILE...,
// which takes the rest of the line); the word DEBUG is the hook switch, not a file.
tStartArguments ParseStartArguments(const QStringList& tArguments);

// The text of nimbracomp3 --help, ending in a newline.
QString StartUsage();

// The line after a usage error that says how to get help.
QString StartHelpHint();

// The explanation printed when no window can be opened, ending in a newline.
QString NoDisplayText();

}  // namespace nbx
