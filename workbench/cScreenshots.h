#pragma once
// A mode for looking at the workbench as a person sees it: under a real X server
// (Xvfb in the tests) the program runs each given file, then steps a few lines
// into it, and saves a picture of the whole screen after each, and of every box
// that opens on the way, which it then closes:
//   nimbracomp3 --screenshots FOLDER FILE...
// The pictures are FOLDER/NAME-run.png, NAME-stepping.png and NAME-box-N.png.

#include <QString>
#include <QStringList>

namespace nbx {

class frmNimbraComp;

// The folder and files of a command line that asks for this mode; false when it does not.
bool ScreenshotRequest(const QStringList& tArguments, QString& sFolder, QStringList& tFiles);

// Runs the files one after the other; returns the number of pictures that could not be saved.
int TakeScreenshots(frmNimbraComp& oMain, const QString& sFolder, const QStringList& tFiles);

}  // namespace nbx
