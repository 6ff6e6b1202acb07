#pragma once
// A mode for looking at the workbench as a person sees it: under a real X server
// (Xvfb in the tests) the program runs each given file, steps a few lines into
// it, then walks its parse a few statements in, and saves a picture of the whole
// screen after each, and of every box that opens on the way, which it then closes.
// A grammar file (.grm) opens in the Grammar window instead, with the text of
// NAME.input beside it as input, walked a few steps:
//   nimbracomp3 --screenshots FOLDER FILE...
// The pictures are FOLDER/NAME-run.png, NAME-stepping.png, NAME-parsing.png,
// NAME-grammar.png and NAME-box-N.png.

#include <QString>
#include <QStringList>

namespace nbx {

class frmNimbraComp;

// The folder and files of a command line that asks for this mode; false when it does not.
bool ScreenshotRequest(const QStringList& tArguments, QString& sFolder, QStringList& tFiles);

// Runs the files one after the other; returns the number of pictures that could not be saved.
int TakeScreenshots(frmNimbraComp& oMain, const QString& sFolder, const QStringList& tFiles);

}  // namespace nbx
