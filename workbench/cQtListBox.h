#pragma once
// The host interface's list box over a QListWidget, for the compile log and the
// listings of the Execution Window.

#include "common/Host.h"

class QListWidget;

namespace nbx {

class cQtListBox : public ListBox {
public:
    explicit cQtListBox(QListWidget* oList) : moList(oList) {}
    void Clear() override;
    // Appends at the end; the selection and the scroll position stay where they are.
    void AddItem(std::string_view sLine) override;

private:
    QListWidget* moList;
};

}  // namespace nbx
