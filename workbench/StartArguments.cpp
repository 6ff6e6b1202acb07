/*
 * Turns the words after the program's name into one tStartArguments, and holds the fixed texts for
 * the help, the hint and the missing display. ParseStartArguments walks the list once from left to
 * right and sorts each word into a file, an option of the program or an option of Qt. Help,
 * version, the screenshots switch and an error end the walk at once, so what stands after them is
 * not looked at. The parser neither prints nor exits; its caller acts on the result.
 */
#include "workbench/StartArguments.h"

namespace nbx {

namespace {

// Qt's own options (QGuiApplication and QApplication read and remove them): those
// that take a value, and those that stand alone.
const QStringList kQtValueOptions = {
    QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
    QStringLiteral("-plugin"), QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
    QStringLiteral("-qwindowtitle"), QStringLiteral("-display"), QStringLiteral("-geometry"),
    QStringLiteral("-style"), QStringLiteral("-stylesheet"), QStringLiteral("-session"),
    QStringLiteral("-title"), QStringLiteral("-name"), QStringLiteral("-qmljsdebugger")};
// Which list a name is in decides whether the next argument is skipped: "-reverse a.txt" keeps
// a.txt as a file, while a name in the list above takes the word after it.
const QStringList kQtFlagOptions = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                    QStringLiteral("-nograb"), QStringLiteral("-dograb"), QStringLiteral("-sync")};

// Takes an option's value as "-name VALUE" or "-name=VALUE"; true when it matched.
bool IsQtOption(const QString& sArgument) {
    // The "=" belongs to the compared prefix, so "-stylesheet=x" is not mistaken for "-style" with
    // a value.
    for (const QString& sName : kQtValueOptions)
        if (sArgument == sName || sArgument.startsWith(sName + QLatin1Char('='))) return true;
    return kQtFlagOptions.contains(sArgument);
}

// Builds a fresh result, so files and the platform flag gathered before the error are dropped.
tStartArguments Error(const QString& sText) {
    tStartArguments o;
    o.eWhat = tStartArguments::eAction::UsageError;
    o.sError = sText;
    return o;
}

}  // namespace

tStartArguments ParseStartArguments(const QStringList& tArguments) {
    tStartArguments o;
    bool bOptions = true;
    for (qsizetype i = 0; i < tArguments.size(); ++i) {
        const QString& s = tArguments[i];
        // A lone "-" counts as a file name. After "--" this branch takes every word, even "-h" or
        // DEBUG.
        if (!bOptions || s == QLatin1String("-") || !s.startsWith(QLatin1Char('-'))) {
            if (bOptions && s == QLatin1String("DEBUG")) continue;
            o.tFiles.append(s);
            continue;
        }
        if (s == QLatin1String("--")) {
            bOptions = false;
        } else if (s == QLatin1String("-h") || s == QLatin1String("--help")) {
            o.eWhat = tStartArguments::eAction::Help;
            return o;
        } else if (s == QLatin1String("--version")) {
            o.eWhat = tStartArguments::eAction::Version;
            return o;
        } else if (s == QLatin1String("--screenshots")) {
            // Only the presence of a next word is checked here; the folder and the files after it
            // stay unread, and eWhat stays Start.
            if (i + 1 >= tArguments.size()) return Error(QStringLiteral("--screenshots needs a folder"));
            return o;
        } else if (s == QLatin1String("--restore") || s.startsWith(QLatin1String("--insert-text="))) {
        } else if (IsQtOption(s)) {
            // Only the bare name matches here: "-style=fusion" carries its value and skips
            // nothing. With "-style fusion a.txt" the extra step passes over "fusion", so a.txt is
            // the only file.
            const bool bValueFollows = kQtValueOptions.contains(s);
            if (s == QLatin1String("-platform") || s.startsWith(QLatin1String("-platform="))) o.bPlatformGiven = true;
            if (bValueFollows) {
                if (i + 1 >= tArguments.size()) return Error(s + QStringLiteral(" needs a value"));
                ++i;
            }
        } else {
            return Error(QStringLiteral("unknown option '%1'").arg(s));
        }
    }
    return o;
}

QString StartUsage() {
    return QStringLiteral(
        "Usage: nimbracomp3 [options] [FILE...]\n"
        "Opens the NimbraComp3 workbench with FILE in the editor; without a FILE, with\n"
        "start.txt, a short tour of the dialect. Further files go to the top of\n"
        "File, Recent Files.\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "  --version      print the version and exit\n"
        "  --             every argument after it is a file, also one starting with '-'\n"
        "\n"
        "Qt's own options (-platform NAME, -style NAME, -reverse, ...) are passed to Qt.\n"
        "The word DEBUG on the command line leaves out the editor's Tab-key hook.\n"
        "\n"
        "Exit status: 0 the window was closed, 1 the help or version could not be\n"
        "written, 64 usage error, 69 no window can be opened (no display: DISPLAY and\n"
        "WAYLAND_DISPLAY are unset, or the display refused the connection). Programs\n"
        "run without a window with nbx.\n");
}

QString StartHelpHint() { return QStringLiteral("Try 'nimbracomp3 --help' for more information.\n"); }

QString NoDisplayText() {
    return QStringLiteral(
        "nimbracomp3: no display to open the window on: DISPLAY and WAYLAND_DISPLAY are\n"
        "unset or the display refused the connection. Run programs without a window with\n"
        "'nbx run FILE', or set QT_QPA_PLATFORM=offscreen for a window nobody sees.\n");
}

}  // namespace nbx
