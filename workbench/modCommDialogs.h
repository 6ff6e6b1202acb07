#pragma once
// The open and save dialogs as the main window asks for them. A filter list is the
// classic packed form: description and pattern pairs, each ended by a NUL character,
// the whole list ended by one more NUL ("NBX Files (*.vb)\0*.vb\0\0").

#include "workbench/iDialogs.h"

namespace nbx {

// The chosen path, or "" when the dialog was cancelled or failed.
QString OpenFileDialog(iDialogs& oDialogs, QWidget* oOwner, const QString& sFilter,
                       const QString& sTitle, unsigned lFlags, const QString& sInitDir);

// iFilterIndex: in, the filter to start on (0 or 1 for the first); out, the filter
// chosen (1 for the first pair), or 0 when the dialog was cancelled or failed.
QString SaveFileDialog(iDialogs& oDialogs, QWidget* oOwner, const QString& sFilter,
                       const QString& sTitle, unsigned lFlags, const QString& sInitDir,
                       const QString& sDefault, int& iFilterIndex);

// Splits a packed filter list into its pairs; a description without a pattern ends the list.
std::vector<std::pair<QString, QString>> SplitFilterList(const QString& sFilter);

}  // namespace nbx
