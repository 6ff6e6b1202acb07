// The main window's part in showing the front end: the Parse menu, the panes'
// contents after each compile, and the links between the panes, the editor and
// the listing.

#include "workbench/frmNimbraComp.h"

#include "inspect/cPresentation.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFrontEndPanes.h"
#include "workbench/cGrammarWindow.h"
#include "workbench/frmDebug.h"

#include <QAction>
#include <QMenu>
#include <QSettings>
#include <QTextBlock>

namespace nbx {

namespace {
// Read once when the menu is built and written by SetFrontEndTabbed, so the choice of layout
// outlives the session.
const QString kFrontEndTabsKey = QStringLiteral("FrontEndTabs");
}

void frmNimbraComp::CreateParseMenu(QMenu* mnuParse) {
    // The machine's keys with Ctrl: step, to the next line (here: statement), continue, animate.
    QAction* mnuAction = AddCommand(mnuParse, "mnuParseStep", QStringLiteral("Step &Action"),
                                    QKeySequence(Qt::CTRL | Qt::Key_F11), &frmNimbraComp::ParseStepAction);
    QAction* mnuReduction = AddCommand(mnuParse, "mnuParseReduction", QStringLiteral("Step to Next &Reduction"),
                                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F11),
                                       &frmNimbraComp::ParseStepReduction);
    QAction* mnuStatement = AddCommand(mnuParse, "mnuParseStatement", QStringLiteral("Step to Next &Statement"),
                                       QKeySequence(Qt::CTRL | Qt::Key_F10), &frmNimbraComp::ParseStepStatement);
    QAction* mnuContinue = AddCommand(mnuParse, "mnuParseContinue", QStringLiteral("&Continue to the End"),
                                      QKeySequence(Qt::CTRL | Qt::Key_F6), &frmNimbraComp::ParseContinue);
    QAction* mnuAnimate = AddCommand(mnuParse, "mnuParseAnimate", QStringLiteral("A&nimate"),
                                     QKeySequence(Qt::CTRL | Qt::Key_F8), &frmNimbraComp::ParseAnimate);
    // Back by what the last walk command did (an action, a reduction, a statement).
    mnuParseBack = AddCommand(mnuParse, "mnuParseBack", QStringLiteral("Step &Back (action)"),
                              QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F11), &frmNimbraComp::ParseStepBack);
    mnuParseBack->setEnabled(false);
    mnuParse->addSeparator();
    QAction* mnuRestart = AddCommand(mnuParse, "mnuParseRestart", QStringLiteral("&End the Walk"),
                                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F5), &frmNimbraComp::ParseRestart);
    for (QAction* oAction :
         {mnuAction, mnuReduction, mnuStatement, mnuContinue, mnuAnimate, mnuParseBack, mnuRestart})
        oAction->setShortcutContext(Qt::ApplicationShortcut);

    mnuFrontEndTabs = new QAction(QStringLiteral("Front End Panes as &Tabs"), this);
    mnuFrontEndTabs->setObjectName(QStringLiteral("mnuFrontEndTabs"));
    mnuFrontEndTabs->setCheckable(true);
    mnuFrontEndTabs->setToolTip(QStringLiteral("Show Tokens, Parse Tree and Parser as tabs instead of side by side"));
    mnuFrontEndTabs->setChecked(moSetup.oSettings && moSetup.oSettings->value(kFrontEndTabsKey, false).toBool());
    connect(mnuFrontEndTabs, &QAction::toggled, this, &frmNimbraComp::SetFrontEndTabbed);
}

// Reached from the menu's toggled signal, when the check mark already agrees, or by a direct call,
// when it may not. The action holds the state, which IsFrontEndTabbed reads, so it is corrected
// first.
void frmNimbraComp::SetFrontEndTabbed(bool bTabbed) {
    if (mnuFrontEndTabs->isChecked() != bTabbed) {
        // Blocking the signal keeps setChecked from calling this method a second time through
        // toggled.
        const QSignalBlocker oQuiet(mnuFrontEndTabs);
        mnuFrontEndTabs->setChecked(bTabbed);
    }
    if (moSetup.oSettings) moSetup.oSettings->setValue(kFrontEndTabsKey, bTabbed);
    if (moDebug) moDebug->FrontEnd()->SetTabbed(bTabbed);
}

bool frmNimbraComp::IsFrontEndTabbed() const { return mnuFrontEndTabs->isChecked(); }

// The views read the table file again with an engine of their own: the
// compiler's engine keeps its trimmed reductions.
cViewGrammar* frmNimbraComp::ViewGrammar() {
    // The flag is set before loading, so a table that fails to load is not read again at every
    // compile; the result then stays null and callers must test for it.
    if (!mbViewGrammarTried) {
        mbViewGrammarTried = true;
        auto oGrammar = std::make_unique<cViewGrammar>();
        std::string sError;
        if (oGrammar->Load((moSetup.sProgramFolder + QStringLiteral("/nbx.cgt")).toStdString(), sError))
            moViewGrammar = std::move(oGrammar);
    }
    return moViewGrammar.get();
}

// The panes of the text compiled last, as the model made them.
void frmNimbraComp::ShowFrontEnd() {
    if (!moDebug) return;
    cViewGrammar* pGrammar = ViewGrammar();
    if (!pGrammar) {
        moDebug->FrontEnd()->Clear();
        return;
    }
    moDebug->FrontEnd()->Show(moModel->FrontEnd(*pGrammar));
}

void frmNimbraComp::ConnectFrontEnd(frmDebug* oDebug) {
    cFrontEndPanes* oPanes = oDebug->FrontEnd();
    oPanes->SetTabbed(IsFrontEndTabbed());
    connect(oPanes, &cFrontEndPanes::spanSelected, this, &frmNimbraComp::SelectSpan);
    connect(oPanes, &cFrontEndPanes::walkChanged, this, [this, oPanes] {
        mnuParseBack->setEnabled(oPanes->IsWalking());
        mnuParseBack->setText(QStringLiteral("Step &Back (%1)").arg(oPanes->StepBackUnit()));
        // The Grammar window's states follow the walk while it shows the
        // dialect's grammar, whose states the table numbers alike.
        if (moGrammarWindow && moGrammarWindow->GrammarName() == QStringLiteral("nbx.grm") && oPanes->IsWalking())
            moGrammarWindow->FollowWalk(oPanes);
    });
    // A state number clicked in the Parser pane opens that state in the Grammar window.
    connect(oPanes, &cFrontEndPanes::stateClicked, this, [this](int iState) {
        ShowGrammarWindow();
        if (moGrammarWindow->GrammarName() == QStringLiteral("nbx.grm")) moGrammarWindow->OpenState(iState);
    });
    connect(oPanes, &cFrontEndPanes::addressesSelected, oDebug, &frmDebug::SelectAddresses);
    connect(oPanes, &cFrontEndPanes::parseMarksChanged, this,
            [this, oPanes](bool bLookahead, const SourceSpan& oLookahead, const std::vector<SourceSpan>& tReduced) {
                txtProgram->SetSpanMarks(ParseMarks(*txtProgram, bLookahead, oLookahead, tReduced,
                                                    oPanes->LookaheadColour(), oPanes->ReducedColour()));
            });
    // The rule a walk reduces is selected in the Grammar window while it shows
    // the dialect's grammar, whose rules the table numbers alike.
    connect(oPanes, &cFrontEndPanes::ruleReduced, this, [this](int iRule) {
        if (moGrammarWindow && moGrammarWindow->GrammarName() == QStringLiteral("nbx.grm") && iRule >= 0)
            moGrammarWindow->SelectRule(iRule);
    });
    // Source selected in the editor selects the innermost node there.
    connect(txtProgram, &QPlainTextEdit::cursorPositionChanged, oPanes, [this, oPanes] {
        if (mbFollowingPanes) return;
        const QTextCursor oCaret = txtProgram->textCursor();
        const QTextBlock oBlock = txtProgram->document()->findBlock(oCaret.selectionStart());
        oPanes->SelectNodeAt(oBlock.blockNumber() + 1, oCaret.selectionStart() - oBlock.position() + 1);
    });
}

void frmNimbraComp::SelectSpan(const SourceSpan& oSpan) {
    const QTextCursor oCursor = SpanCursor(*txtProgram, oSpan);
    if (oCursor.isNull()) return;
    // setTextCursor emits cursorPositionChanged before it returns, so the flag must be up around
    // the call and down again afterwards.
    mbFollowingPanes = true;
    txtProgram->setTextCursor(oCursor);
    txtProgram->ensureCursorVisible();
    mbFollowingPanes = false;
}

// Refuses while the workbench is busy or a program runs. If no walk is under way it compiles
// first, so the walk starts from the current text; otherwise the command just continues the walk.
void frmNimbraComp::ParseCommand(void (cFrontEndPanes::*pCommand)()) {
    if (moBusy.IsBusy() || (moDebug && moDebug->IsRunning())) return;
    if (!moDebug || !moDebug->FrontEnd()->IsWalking()) {
        // The window shows the steps also when the text does not compile.
        ShowDebugWindow();
        // The busy mark ends with this block, before the pane command runs.
        cBusyFlag::Scope oBusy(moBusy);
        if (CompileProgram()) moDebug->ShowProgram();
    }
    if (moDebug) (moDebug->FrontEnd()->*pCommand)();
}

void frmNimbraComp::ParseStepAction() { ParseCommand(&cFrontEndPanes::StepAction); }
void frmNimbraComp::ParseStepReduction() { ParseCommand(&cFrontEndPanes::StepReduction); }
void frmNimbraComp::ParseStepStatement() { ParseCommand(&cFrontEndPanes::StepStatement); }
void frmNimbraComp::ParseContinue() { ParseCommand(&cFrontEndPanes::ContinueParse); }
void frmNimbraComp::ParseAnimate() { ParseCommand(&cFrontEndPanes::Animate); }

void frmNimbraComp::ParseStepBack() {
    if (moBusy.IsBusy() || !moDebug || !moDebug->FrontEnd()->IsWalking()) return;
    moDebug->FrontEnd()->StepBackWalk();
}

void frmNimbraComp::ShowGrammarWindow() {
    if (!moGrammarWindow) {
        moGrammarWindow = new cGrammarWindow(*moSetup.oDialogs, this);
        moGrammarWindow->OpenGrammar(moSetup.sProgramFolder + QStringLiteral("/nbx.grm"));
        // A walk of the program already on its way is followed from the start.
        if (moDebug && moDebug->FrontEnd()->IsWalking() && moGrammarWindow->GrammarName() == QStringLiteral("nbx.grm"))
            moGrammarWindow->FollowWalk(moDebug->FrontEnd());
    }
    moGrammarWindow->show();
    moGrammarWindow->raise();
}

void frmNimbraComp::ParseRestart() {
    if (moDebug) moDebug->FrontEnd()->RestartWalk();
}

// A walk over a text that has changed since would mark the wrong places.
void frmNimbraComp::EndStaleWalk() {
    if (!moDebug || !moDebug->FrontEnd()->IsWalking() || !moModel->IsStale()) return;
    moDebug->FrontEnd()->RestartWalk();
}

}  // namespace nbx
