#pragma once
// The colours of the editor and the Execution Window in a light and a dark
// scheme. "Desktop" takes whichever of the two matches the desktop's palette, so
// the workbench looks at home on a dark desktop without being told.

#include <QColor>
#include <QPalette>
#include <QString>

namespace nbx {

enum class eScheme { Desktop, Light, Dark };

class cColourScheme {
public:
    bool bDark = false;
    QColor cBase;         // editor background
    QColor cText;
    QColor cCurrentLine;  // the caret's line
    QColor cGutter;
    QColor cGutterText;
    QColor cErrorLine;    // a line marked by an error
    QColor cExecLine;     // the line the machine stands on
    QColor cTiedLine;     // the line of the instruction selected in the listing
    QColor cBreakpoint;
    QColor cKeyword;
    QColor cLiteral;      // numbers and True, False, Empty
    QColor cString;
    QColor cComment;
    QColor cOperator;
    QColor cBuiltin;      // the built-in procedures
    QColor cFrame;        // stack cells of the current frame
    QColor cPC;           // the instruction at the program counter

    static cColourScheme Light();
    static cColourScheme Dark();
    static bool IsDark(const QPalette& oPalette);
    // The scheme eChoice stands for on a desktop with oDesktop as its palette.
    static cColourScheme For(eScheme eChoice, const QPalette& oDesktop);
    // The application palette that goes with the scheme eChoice: the desktop's own
    // when it already matches, else a light or dark one.
    static QPalette PaletteFor(eScheme eChoice, const QPalette& oDesktop);

    static QString Key(eScheme eChoice);
    static eScheme FromKey(const QString& sKey);
};

}  // namespace nbx
