/*
 * Decodes each UTF-8 line by its explicit length, so views need no terminating null.
 */
#include "workbench/cQtListBox.h"

#include <QListWidget>

namespace nbx {

void cQtListBox::Clear() { moList->clear(); }

void cQtListBox::AddItem(std::string_view sLine) {
    moList->addItem(QString::fromUtf8(sLine.data(), static_cast<qsizetype>(sLine.size())));
}

}  // namespace nbx
