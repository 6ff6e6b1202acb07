// The front end's panes in the Execution Window: filled by every compile, tied to
// the editor and the listing both ways, walked like the machine, and laid out as
// panes or tabs as the user chose.

#include "cRunFixture.h"
#include "workbench/cCodeEditor.h"
#include "workbench/cFrontEndPanes.h"

#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScrollBar>
#include <QTreeView>

using namespace nbx;
using namespace nbx::test;

namespace {

const QByteArray kProgram = "Dim x\r\nx = 1 + 2\r\nIf x > 2 Then\r\n  print(x)\r\nEnd If\r\n";

QString Cell(const QAbstractItemModel* oModel, int iRow, int iColumn) {
    return oModel->index(iRow, iColumn).data().toString();
}

QString NodeText(const cFrontEndPanes* oPanes, std::int32_t lNode) {
    return QString::fromStdString(oPanes->Stepper().Steps().empty() ? std::string() : [&] {
        ParseTree oTree;
        for (const ParseStep& o : oPanes->FrontEnd().tSteps) oTree.Add(o);
        return oTree.Nodes()[static_cast<std::size_t>(lNode)].Text;
    }());
}

// The rows of the listing that are selected, by their addresses.
std::vector<std::int32_t> SelectedAddresses(frmDebug* oDebug) {
    QTableView* oCode = Table(oDebug, "lstByteCode");
    std::vector<std::int32_t> tAddresses;
    for (const QModelIndex& o : oCode->selectionModel()->selectedRows())
        tAddresses.push_back(o.data(kRoleAddress).toInt());
    std::sort(tAddresses.begin(), tAddresses.end());
    return tAddresses;
}

// The editor's span marks as "text" per colour.
QStringList Marks(const cCodeEditor* oEditor, const QColor& cColour) {
    QStringList t;
    for (const QTextEdit::ExtraSelection& o : oEditor->SpanMarks())
        if (o.format.background().color() == cColour) t << o.cursor.selectedText().replace(QChar::ParagraphSeparator, '|');
    return t;
}

}  // namespace

class tst_frontEnd : public QObject {
    Q_OBJECT
    cRunFixture f;

private slots:
    void init() { f.Init(); }

    // A Run fills the three panes; the tree node of a line selects its text and
    // its instructions, and the listing's instruction selects its node back.
    void runFillsThePanesAndTiesThemToSourceAndCode() {
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, kProgram);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY2(oDebug, qPrintable(Log(*oWindow).join('\n')));
        cFrontEndPanes* oPanes = oDebug->FrontEnd();
        const QAbstractItemModel* oTokens = oPanes->TokensView()->model();
        QCOMPARE(Cell(oTokens, 2, 0), QStringLiteral("Identifier"));
        QCOMPARE(Cell(oTokens, 2, 1), QStringLiteral("\"x\""));
        QCOMPARE(Cell(oTokens, 2, 2), QStringLiteral("1:5-1:6"));
        QCOMPARE(Cell(oTokens, 1, 3), QStringLiteral("white space"));
        QCOMPARE(Cell(oTokens, 2, 3), QStringLiteral("token"));
        QCOMPARE(Cell(oTokens, oTokens->rowCount() - 1, 3), QStringLiteral("end of text"));
        const QAbstractItemModel* oSteps = oPanes->StepsView()->model();
        QCOMPARE(Cell(oSteps, oSteps->rowCount() - 1, 3), QStringLiteral("accept"));
        QVERIFY(oSteps->match(oSteps->index(0, 3), Qt::DisplayRole, "shift to state ").size() == 1);

        // The root and the If statement's node.
        const auto* oTree = qobject_cast<const QStandardItemModel*>(oPanes->TreeView()->model());
        QCOMPARE(oTree->rowCount(), 1);
        QVERIFY(Cell(oTree, 0, 0).startsWith("<Program> ::= "));
        QCOMPARE(Cell(oTree, 0, 1), QStringLiteral("1:1-6:1"));
        QList<QStandardItem*> tIfs = oTree->findItems("<If Statement> ::= If <Expr> Then <NL> <Block> <Else Part>",
                                                      Qt::MatchRecursive | Qt::MatchExactly);
        QCOMPARE(tIfs.size(), 1);
        const QString sIfCode = tIfs[0]->index().siblingAtColumn(2).data().toString();
        QVERIFY2(!sIfCode.isEmpty(), "the If produced no code");

        oPanes->TreeView()->setCurrentIndex(tIfs[0]->index());
        QCOMPARE(oWindow->Editor()->textCursor().selectedText().replace(QChar::ParagraphSeparator, '|'),
                 QStringLiteral("If x > 2 Then|  print(x)|End If"));
        const std::int32_t lIfNode = tIfs[0]->data(Qt::UserRole + 1).toInt();
        const std::vector<std::int32_t> tIfCode = oPanes->FrontEnd().tAddresses[static_cast<std::size_t>(lIfNode)];
        QCOMPARE(SelectedAddresses(oDebug), tIfCode);

        // An instruction of the print selects the innermost node that made it.
        QTableView* oCode = Table(oDebug, "lstByteCode");
        const QStringList tListing = Items(oCode);
        const int iPrint = static_cast<int>(tListing.indexOf(QRegularExpression(".*IPCALL.*")));
        QVERIFY(iPrint >= 0);
        oCode->setCurrentIndex(oCode->model()->index(iPrint, 0));
        const std::int32_t lSelected = oPanes->SelectedNode();
        QVERIFY(lSelected >= 0);
        QVERIFY2(NodeText(oPanes, lSelected).startsWith("<Call Statement> ::="), qPrintable(NodeText(oPanes, lSelected)));
        QVERIFY(oPanes->TreeView()->currentIndex().siblingAtColumn(1).data().toString().startsWith("4:"));

        // The caret in the editor selects the innermost node there: the token.
        QTextCursor oCaret = oWindow->Editor()->textCursor();
        oCaret.setPosition(14);  // on the 2 of "1 + 2"
        oWindow->Editor()->setTextCursor(oCaret);
        QCOMPARE(NodeText(oPanes, oPanes->SelectedNode()), QStringLiteral("Integer"));
        QCOMPARE(oPanes->TreeView()->currentIndex().siblingAtColumn(1).data().toString(), QStringLiteral("2:9-2:10"));

        // A token selects its text, and the code of the statement around it.
        oPanes->TokensView()->setCurrentIndex(oTokens->index(8, 0));  // the 1
        QCOMPARE(oWindow->Editor()->textCursor().selectedText(), QStringLiteral("1"));
        QVERIFY(!SelectedAddresses(oDebug).empty());
    }

    // A text that does not compile still shows its tokens and the steps up to the
    // error with the expected tokens; nothing of the program compiled before stays.
    void syntaxErrorShowsTheStepsUpToIt() {
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, "Dim y\r\ny = 5\r\n");
        oWindow->DebugRun();
        QVERIFY2(oWindow->DebugWindow(), qPrintable(Log(*oWindow).join('\n')));
        f.Load(*oWindow, "x = = 1\r\n");
        oWindow->DebugRun();
        cFrontEndPanes* oPanes = oWindow->DebugWindow()->FrontEnd();
        const QAbstractItemModel* oTokens = oPanes->TokensView()->model();
        QCOMPARE(Cell(oTokens, 0, 1), QStringLiteral("\"x\""));
        const QAbstractItemModel* oSteps = oPanes->StepsView()->model();
        const QString sLast = Cell(oSteps, oSteps->rowCount() - 1, 3);
        QVERIFY2(sLast.startsWith("syntax error, expected:") && sLast.contains("Integer"), qPrintable(sLast));
        QCOMPARE(Cell(oSteps, oSteps->rowCount() - 1, 2), QStringLiteral("= \"=\""));
        QVERIFY2(oPanes->Status().contains("1:5"), qPrintable(oPanes->Status()));
        const auto* oTree = qobject_cast<const QStandardItemModel*>(oPanes->TreeView()->model());
        QVERIFY(oTree->findItems("Identifier \"y\"", Qt::MatchRecursive | Qt::MatchExactly).isEmpty());
        QVERIFY(!oTree->findItems("Identifier \"x\"", Qt::MatchRecursive | Qt::MatchExactly).isEmpty());
        QVERIFY(oPanes->FrontEnd().tAddresses.empty());
    }

    // A program longer than the panes show in full still runs; the panes show the
    // tokens and steps of its head, say so, and their last step stands inside it.
    void longProgramShowsTheHeadOfItsParse() {
        auto oWindow = f.MakeWindow();
        const int iLines = static_cast<int>(kFrontEndLines) + 500;
        QByteArray sProgram = "Dim v0 = 0\r\n";
        for (int i = 1; i < iLines - 1; ++i) sProgram += "v0 = v0 + 1\r\n";
        sProgram += "print(v0)\r\n";
        f.Load(*oWindow, sProgram);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY2(oDebug, qPrintable(Log(*oWindow).join('\n')));
        QCOMPARE(Log(*oWindow).constLast(), QStringLiteral("Run ended"));
        QCOMPARE(Output(oDebug).trimmed(), QString::number(iLines - 2));
        cFrontEndPanes* oPanes = oDebug->FrontEnd();
        const tFrontEnd& o = oPanes->FrontEnd();
        QCOMPARE(o.lLines, iLines);
        QCOMPARE(o.lHeadLines, static_cast<std::int32_t>(kFrontEndLines));
        QVERIFY(!o.bAccepted);
        QVERIFY(!o.tTokens.empty() && !o.tSteps.empty());
        QVERIFY(o.tTokens.back().eWhat != tViewToken::eClass::End);  // the head's end is not the text's
        QCOMPARE(o.tTokens.back().oSpan.StartLine, static_cast<std::int32_t>(kFrontEndLines));
        QVERIFY(o.tSteps.back().LookaheadSpan.StartLine <= static_cast<std::int32_t>(kFrontEndLines));
        QVERIFY2(oPanes->Status().contains(QStringLiteral("too long")) &&
                     oPanes->Status().contains(QStringLiteral("first %1 lines").arg(kFrontEndLines)),
                 qPrintable(oPanes->Status()));
        // A short program afterwards is shown whole again.
        f.Load(*oWindow, kProgram);
        oWindow->DebugRun();
        QCOMPARE(oPanes->FrontEnd().lHeadLines, 0);
        QVERIFY(oPanes->FrontEnd().bAccepted);
        QVERIFY(!oPanes->Status().contains(QStringLiteral("too long")));
    }

    // Walking: each command selects its step; the editor marks the look-ahead and
    // the reduced text; the walk ends on accept, or on the error with its tokens.
    void walkMarksLookaheadAndReducedText() {
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, kProgram);
        oWindow->ParseStepStatement();
        oWindow->ParseStepStatement();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY(oDebug);
        cFrontEndPanes* oPanes = oDebug->FrontEnd();
        QVERIFY(oPanes->IsWalking());
        const std::int32_t lAt = oPanes->Stepper().Current();
        QCOMPARE(oPanes->StepsView()->currentIndex().row(), lAt);
        QCOMPARE(QString::fromStdString(oPanes->Stepper().Steps()[static_cast<std::size_t>(lAt)].RuleText),
                 QStringLiteral("<Line> ::= <Simple Statement> <NL>"));
        const cCodeEditor* oEditor = oWindow->Editor();
        QCOMPARE(Marks(oEditor, oPanes->ReducedColour()), (QStringList{"Dim x|", "x = 1 + 2|"}));
        QCOMPARE(Marks(oEditor, oPanes->LookaheadColour()), QStringList{"If"});
        // The listing shows the program the walk is over, not run.
        QVERIFY(Rows(Table(oDebug, "lstByteCode")) > 0);

        oWindow->ParseStepAction();
        QCOMPARE(oPanes->Stepper().Current(), lAt + 1);
        oWindow->ParseStepReduction();
        QCOMPARE(oPanes->Stepper().Steps()[static_cast<std::size_t>(oPanes->Stepper().Current())].What,
                 ParseStep::Kind::Reduce);

        // Step Back undoes the last command as a whole, and the menu names its unit.
        auto* mnuBack = oWindow->findChild<QAction*>(QStringLiteral("mnuParseBack"));
        QVERIFY(mnuBack && mnuBack->isEnabled());
        QCOMPARE(mnuBack->text(), QStringLiteral("Step &Back (reduction)"));
        oWindow->ParseStepBack();
        QCOMPARE(oPanes->Stepper().Current(), lAt + 1);
        QCOMPARE(oPanes->StepsView()->currentIndex().row(), lAt + 1);
        QCOMPARE(mnuBack->text(), QStringLiteral("Step &Back (action)"));
        oWindow->ParseStepBack();
        QCOMPARE(oPanes->Stepper().Current(), lAt);
        QCOMPARE(Marks(oEditor, oPanes->LookaheadColour()), QStringList{"If"});
        oWindow->ParseStepReduction();
        oWindow->ParseContinue();
        QVERIFY(oPanes->Stepper().AtEnd());
        QVERIFY(oPanes->Status().contains("accept"));
        QCOMPARE(Marks(oEditor, oPanes->ReducedColour()).join(""), QString::fromLatin1(kProgram).replace("\r\n", "|"));

        // Editing the text ends the walk and its marks.
        oWindow->Editor()->moveCursor(QTextCursor::End);
        oWindow->Editor()->insertPlainText("x = = 2\n");
        QVERIFY(!oPanes->IsWalking());
        QVERIFY(oEditor->SpanMarks().isEmpty());
        oWindow->ParseContinue();
        const ParseStep& oError = oPanes->Stepper().Steps()[static_cast<std::size_t>(oPanes->Stepper().Current())];
        QCOMPARE(oError.What, ParseStep::Kind::SyntaxError);
        QVERIFY(oPanes->Status().contains("expected"));
        QCOMPARE(Marks(oEditor, oPanes->LookaheadColour()), QStringList{"="});
        QCOMPARE(oEditor->SpanMarks().isEmpty(), false);

        oWindow->ParseRestart();
        QVERIFY(oEditor->SpanMarks().isEmpty());
    }

    // Animation steps to the end by itself (at the fastest speed) and stops there.
    void animationRunsToTheEnd() {
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, "Dim x\r\nx = 1\r\n");
        oWindow->DebugRun();
        QVERIFY(oWindow->DebugWindow());
        oWindow->DebugWindow()->SetSpeed(frmDebug::kMaxSpeed);
        oWindow->ParseAnimate();
        cFrontEndPanes* oPanes = oWindow->DebugWindow()->FrontEnd();
        QVERIFY(oPanes->IsAnimating());
        QTRY_VERIFY_WITH_TIMEOUT(!oPanes->IsAnimating(), 30000);
        QVERIFY(oPanes->Stepper().AtEnd());
    }

    // The Parse menu's keys are the machine's with Ctrl; none of them is taken by
    // another command of either window.
    void parseKeysClashWithNothing() {
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, "Dim x\r\n");
        oWindow->DebugRun();
        QVERIFY(oWindow->DebugWindow());
        QList<QAction*> tAll = oWindow->findChildren<QAction*>() + oWindow->DebugWindow()->findChildren<QAction*>();
        const QStringList tParse = {"mnuParseStep", "mnuParseReduction", "mnuParseStatement", "mnuParseContinue",
                                    "mnuParseAnimate", "mnuParseBack", "mnuParseRestart"};
        for (const QString& sName : tParse) {
            auto* oAction = oWindow->findChild<QAction*>(sName);
            QVERIFY2(oAction && !oAction->shortcut().isEmpty(), qPrintable(sName));
            for (QAction* oOther : tAll)
                QVERIFY2(oOther == oAction || oOther->shortcut() != oAction->shortcut(),
                         qPrintable(sName + " and " + oOther->objectName()));
        }
    }

    // A deep node chosen from the editor or the listing lies in a collapsed
    // branch, far to the right: the tree opens the branch and scrolls both ways
    // until the node's own text begins inside the view.
    void deepNodeIsScrolledIntoView() {
        QByteArray sDeep = "Dim x\r\nx = ";
        for (int i = 0; i < 24; ++i) sDeep += "(";
        sDeep += "7";
        for (int i = 0; i < 24; ++i) sDeep += ")";
        sDeep += "\r\nprint(x)\r\n";
        auto oWindow = f.MakeWindow();
        f.Load(*oWindow, sDeep);
        oWindow->DebugRun();
        frmDebug* oDebug = oWindow->DebugWindow();
        QVERIFY2(oDebug, qPrintable(Log(*oWindow).join('\n')));
        oDebug->window()->resize(1000, 700);
        QVERIFY(QTest::qWaitForWindowExposed(oDebug->window()));
        QTreeView* tvwTree = oDebug->FrontEnd()->TreeView();
        tvwTree->horizontalScrollBar()->setValue(0);

        QTextCursor oCaret = oWindow->Editor()->textCursor();
        oCaret.setPosition(static_cast<int>(oWindow->Editor()->toPlainText().indexOf('7')));
        oWindow->Editor()->setTextCursor(oCaret);
        QCOMPARE(NodeText(oDebug->FrontEnd(), oDebug->FrontEnd()->SelectedNode()), QStringLiteral("Integer"));
        const QModelIndex oNode = tvwTree->currentIndex().siblingAtColumn(0);
        QVERIFY(tvwTree->horizontalScrollBar()->value() > 0);
        const QRect oRect = tvwTree->visualRect(oNode);
        const QRect oView = tvwTree->viewport()->rect();
        QVERIFY2(oRect.left() >= 0 && oRect.left() < oView.width() / 2 && oRect.top() >= 0 &&
                     oRect.bottom() <= oView.height(),
                 qPrintable(QStringLiteral("node at %1,%2 in a view of %3x%4")
                                .arg(oRect.left())
                                .arg(oRect.top())
                                .arg(oView.width())
                                .arg(oView.height())));
    }

    // Panes or tabs: the choice is kept in the settings for the next start.
    void tabsAreRemembered() {
        QTemporaryDir oSettingsDir;
        QSettings oSettings(oSettingsDir.filePath("nbx.ini"), QSettings::IniFormat);
        {
            auto oWindow = f.MakeWindow(&oSettings);
            f.Load(*oWindow, "Dim x\r\n");
            oWindow->DebugRun();
            auto* oTabs = oWindow->DebugWindow()->findChild<QTabWidget*>("tabFrontEnd");
            QVERIFY(oTabs->isHidden());
            oWindow->SetFrontEndTabbed(true);
            QVERIFY(!oTabs->isHidden());
            QCOMPARE(oTabs->count(), 3);
            QCOMPARE(oTabs->tabText(1), QStringLiteral("Parse Tree"));
        }
        auto oWindow = f.MakeWindow(&oSettings);
        QVERIFY(oWindow->IsFrontEndTabbed());
        f.Load(*oWindow, "Dim x\r\n");
        oWindow->DebugRun();
        QVERIFY(oWindow->DebugWindow());
        QCOMPARE(oWindow->DebugWindow()->findChild<QTabWidget*>("tabFrontEnd")->count(), 3);
        oWindow->SetFrontEndTabbed(false);
        QCOMPARE(oWindow->DebugWindow()->findChild<QTabWidget*>("tabFrontEnd")->count(), 0);
    }
};

QTEST_MAIN(tst_frontEnd)
#include "tst_frontEnd.moc"
