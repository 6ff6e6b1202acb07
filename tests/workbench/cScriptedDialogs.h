#pragma once
// The test double behind the workbench's dialog layer: every box and file dialog is
// recorded, and answered from scripts the test fills beforehand. A box that finds
// no scripted answer is recorded as unexpected and answered with Cancel.

#include "workbench/iDialogs.h"

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace nbx::test {

struct cShownBox {
    QString sText;
    QString sTitle;
    eButtons eButtonSet;
    eIcon eIconKind;
    QWidget* oOwner;
};

class cScriptedDialogs : public iDialogs {
public:
    std::deque<eAnswer> tAnswers;                       // for Yes/No/Cancel boxes
    std::deque<std::optional<QString>> tInputs;         // for input boxes
    std::deque<cFileDialogResult> tFiles;               // for file dialogs

    std::vector<cShownBox> tBoxes;
    std::vector<cShownBox> tInputBoxes;
    std::vector<cFileDialogRequest> tFileRequests;
    int iUnexpected = 0;
    // Called for every message box once it is recorded, e.g. to act while a run waits.
    std::function<void(const cShownBox&)> fnOnBox;

    eAnswer MessageBox(QWidget* oOwner, const QString& sText, const QString& sTitle, eButtons eButtonSet,
                       eIcon eIconKind) override {
        tBoxes.push_back({sText, sTitle, eButtonSet, eIconKind, oOwner});
        if (fnOnBox) fnOnBox(tBoxes.back());
        if (eButtonSet == eButtons::Ok) return eAnswer::Ok;
        if (tAnswers.empty()) {
            ++iUnexpected;
            return eAnswer::Cancel;
        }
        const eAnswer eReply = tAnswers.front();
        tAnswers.pop_front();
        return eReply;
    }

    std::optional<QString> InputBox(QWidget* oOwner, const QString& sPrompt, const QString& sTitle) override {
        tInputBoxes.push_back({sPrompt, sTitle, eButtons::Ok, eIcon::None, oOwner});
        if (tInputs.empty()) {
            ++iUnexpected;
            return std::nullopt;
        }
        const bool bCancel = !tInputs.front().has_value();
        const QString sReply = tInputs.front().value_or(QString());
        tInputs.pop_front();
        if (bCancel) return std::nullopt;
        return sReply;
    }

    cFileDialogResult FileDialog(QWidget*, const cFileDialogRequest& oRequest) override {
        tFileRequests.push_back(oRequest);
        if (tFiles.empty()) {
            ++iUnexpected;
            return {};
        }
        cFileDialogResult oReply = tFiles.front();
        tFiles.pop_front();
        return oReply;
    }

    void Forget() {
        tBoxes.clear();
        tInputBoxes.clear();
        tFileRequests.clear();
    }
};

}  // namespace nbx::test
