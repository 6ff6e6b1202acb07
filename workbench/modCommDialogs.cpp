/*
 * Turns the main window's loose arguments into one cFileDialogRequest, passes it to the iDialogs
 * it was given and hands back the chosen path. Both dialogs unpack their filters through
 * SplitFilterList.
 */
#include "workbench/modCommDialogs.h"

namespace nbx {

std::vector<std::pair<QString, QString>> SplitFilterList(const QString& sFilter) {
    // "A\0*.a\0\0" splits into "A", "*.a" and two empty parts: the first pair is kept and the
    // empty one ends the loop. A last part without a partner is never read.
    const QStringList tParts = sFilter.split(QChar(0));
    std::vector<std::pair<QString, QString>> tPairs;
    for (qsizetype i = 0; i + 1 < tParts.size(); i += 2) {
        if (tParts[i].isEmpty() || tParts[i + 1].isEmpty()) break;  // the closing NUL, or a torn list
        tPairs.emplace_back(tParts[i], tParts[i + 1]);
    }
    return tPairs;
}

QString OpenFileDialog(iDialogs& oDialogs, QWidget* oOwner, const QString& sFilter,
                       const QString& sTitle, unsigned lFlags, const QString& sInitDir) {
    cFileDialogRequest oRequest;
    oRequest.bSave = false;
    oRequest.sTitle = sTitle;
    oRequest.tFilters = SplitFilterList(sFilter);
    oRequest.lFlags = lFlags;
    oRequest.sInitDir = sInitDir;
    return oDialogs.FileDialog(oOwner, oRequest).sPath;
}

QString SaveFileDialog(iDialogs& oDialogs, QWidget* oOwner, const QString& sFilter,
                       const QString& sTitle, unsigned lFlags, const QString& sInitDir,
                       const QString& sDefault, int& iFilterIndex) {
    cFileDialogRequest oRequest;
    oRequest.bSave = true;
    oRequest.sTitle = sTitle;
    oRequest.tFilters = SplitFilterList(sFilter);
    oRequest.lFlags = lFlags;
    oRequest.sInitDir = sInitDir;
    oRequest.sDefault = sDefault;
    oRequest.iFilterIndex = iFilterIndex;
    const cFileDialogResult oResult = oDialogs.FileDialog(oOwner, oRequest);
    // The empty path decides, so an index returned with a cancelled dialog is dropped.
    iFilterIndex = oResult.sPath.isEmpty() ? 0 : oResult.iFilterIndex;
    return oResult.sPath;
}

}  // namespace nbx
