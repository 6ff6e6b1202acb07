// The Execution Window on its own: controls, captions, splitters and the Legend.

#include "cScriptedDialogs.h"
#include "grammar/GrammarParser.h"
#include "inspect/InstructionNotes.h"
#include "inspect/cPresentation.h"
#include "workbench/cBusyFlag.h"
#include "workbench/cPaneModel.h"
#include "workbench/cRunHost.h"
#include "workbench/frmDebug.h"
#include "workbench/modMain.h"

#include "vm/IstroTable.h"

#include <QDialog>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>

using namespace nbx;
using namespace nbx::test;


// Builds the Execution Window over a model with no program and checks what it shows in that state:
// captions, table headers, splitter sizes and the Legend's tables. Each test makes its own window
// from the shared members and finds the widgets by object name, so renaming a widget breaks its
// test. The members live for the whole run and are not reset between tests, so the dialogs
// recorded by one test are still there in the next.
class tst_frmDebug : public QObject {
    Q_OBJECT

private:
    // Members are built in the order they are declared. moHost takes moDialogs, and moModel takes
    // moParser and moHost, so this order must be kept.
    cScriptedDialogs moDialogs;
    cBusyFlag moBusy;
    // The window draws a model; without grammar tables it has no program to show.
    GrammarParser moParser;
    cRunHost moHost{moDialogs, nullptr};
    cPresentation moModel{moParser, "nbxres.vb", moHost};

private slots:
    void controlsAndCaptions() {
        // A local window is destroyed at the end of the test, before the members it was given.
        frmDebug oWindow(moDialogs, moBusy, moModel, moHost);
        oWindow.show();
        QCOMPARE(oWindow.windowTitle(), QStringLiteral("Execution Window - Untitled"));
        const std::map<QString, QString> tCaptions = {
            {"Label1", "Byte Code"},          {"lblProgramOut", "Program Output"},
            {"lblSymbTable", "Symbol Table"}, {"lblStackAddr", "Stack Addresses"},
            {"lblStackVar", "Stack Variables"},
        };
        for (const auto& [sName, sCaption] : tCaptions) {
            auto* oLabel = oWindow.findChild<QLabel*>(sName);
            // A failed check returns from the test here, before the null label would be used.
            QVERIFY2(oLabel, qPrintable(sName));
            QCOMPARE(oLabel->text(), sCaption);
        }
        QCOMPARE(oWindow.findChild<QPushButton*>("btnRun")->text(), QStringLiteral("Re-Run"));
        QVERIFY(!oWindow.findChild<QPushButton*>("btnRun")->isEnabled());  // nothing to run yet
        QVERIFY(!oWindow.findChild<QPushButton*>("btnStop")->isEnabled());
        auto* oOutput = oWindow.findChild<QPlainTextEdit*>("txtOutput");
        QVERIFY(oOutput->isReadOnly());
        QCOMPARE(oOutput->font(), OutputFont());
        // The tables' columns.
        auto headers = [&](const char* sTable) {
            // Read from the model and not from the view, so the headers can be checked while the
            // table has no rows.
            const QAbstractItemModel* oModel = oWindow.findChild<QTableView*>(sTable)->model();
            QStringList tHeaders;
            for (int i = 0; i < oModel->columnCount(); ++i) tHeaders << oModel->headerData(i, Qt::Horizontal).toString();
            return tHeaders;
        };
        QCOMPARE(headers("lstByteCode"), (QStringList{"Address", "Instruction", "Operands", "Line"}));
        for (const char* sStack : {"lstVar", "lstAddr"})
            QCOMPARE(headers(sStack), (QStringList{"Cell", "Name", "Type", "Value", "Frame"}));
    }

    // Every pane lies in a splitter; the panes grow with the window, and the
    // splitters' sizes come back from the state they were saved in.
    void panesLieInSplittersThatKeepTheirSizes() {
        frmDebug oWindow(moDialogs, moBusy, moModel, moHost);
        oWindow.resize(900, 600);
        oWindow.show();
        // Resizing and layout are partly done through events; handling them now makes the widths
        // measured below the final ones.
        QCoreApplication::processEvents();
        for (const char* sPane : {"lstByteCode", "lstVar", "lstAddr", "txtOutput", "lstSymbolTable"}) {
            QWidget* oPane = oWindow.findChild<QWidget*>(sPane);
            QVERIFY2(oPane, sPane);
            // A pane may sit inside other containers, so the search climbs parent by parent. It
            // ends with null at the top of the window, and the check then names the pane.
            QWidget* oUp = oPane->parentWidget();
            while (oUp && !qobject_cast<QSplitter*>(oUp)) oUp = oUp->parentWidget();
            QVERIFY2(oUp, sPane);
        }
        auto* oCode = oWindow.findChild<QTableView*>("lstByteCode");
        // Column 2 is Operands, counting from 0 in the header order Address, Instruction,
        // Operands, Line.
        const int iOperands = oCode->columnWidth(2);
        oWindow.resize(1300, 700);
        QCoreApplication::processEvents();
        QVERIFY2(oCode->columnWidth(2) > iOperands, "the operands column takes the width");

        auto* oPanes = oWindow.findChild<QSplitter*>("splPanes");
        auto* oMiddle = oWindow.findChild<QSplitter*>("splMiddle");
        QVERIFY(oPanes && oMiddle);
        // A splitter fits the requested sizes to its space and to the minimum sizes of its panes.
        // The sizes it really took are read back and compared, not the numbers given here.
        oPanes->setSizes({300, 900});
        oMiddle->setSizes({200, 300, 100});
        const QList<int> tPanes = oPanes->sizes();
        const QList<int> tMiddle = oMiddle->sizes();
        const QByteArray oState = oWindow.SaveState();

        // The second window gets the same outer size, so the restored sizes fit without being
        // scaled.
        frmDebug oOther(moDialogs, moBusy, moModel, moHost);
        oOther.resize(1300, 700);
        oOther.show();
        QCoreApplication::processEvents();
        // If the default sizes already matched, the comparison after restoring would prove
        // nothing.
        QVERIFY(oOther.findChild<QSplitter*>("splPanes")->sizes() != tPanes);
        QVERIFY(oOther.RestoreState(oState));
        QCOMPARE(oOther.findChild<QSplitter*>("splPanes")->sizes(), tPanes);
        QCOMPARE(oOther.findChild<QSplitter*>("splMiddle")->sizes(), tMiddle);
        // Bytes that are no saved state must be answered with false.
        QVERIFY(!oOther.RestoreState(QByteArray("not a state")));
    }

    void legendListsEveryInstructionAndTypeCode() {
        frmDebug oWindow(moDialogs, moBusy, moModel, moHost);
        oWindow.show();
        // The click has to return while the Legend is open: a dialog that ran its own event loop
        // would hold the test here.
        QTest::mouseClick(oWindow.findChild<QPushButton*>("btnLegend"), Qt::LeftButton);
        auto* oLegend = oWindow.findChild<QDialog*>("dlgLegend");
        QVERIFY(oLegend && oLegend->isVisible());
        // The order counts, because the checks below use positions: 0 instructions, 1 operators, 3
        // types.
        QList<QTableWidget*> tTables;
        for (const char* sTable : {"tblInstructions", "tblOperators", "tblBuiltins", "tblTypes"})
            tTables << oLegend->findChild<QTableWidget*>(sTable);
        QVERIFY(!tTables.contains(nullptr));
        QStringList tMnemonics;
        for (int i = 0; i < tTables[0]->rowCount(); ++i) tMnemonics << tTables[0]->item(i, 1)->text();
        // Comparing the sizes first keeps the indexes of the loop below within tMnemonics.
        QCOMPARE(tMnemonics.size(), kOpCodeCount);
        for (int i = 0; i < kOpCodeCount; ++i) {
            // Converted without a length, so a mnemonic has to end with a zero character. The
            // note's texts below are passed with their sizes and do not depend on one.
            QCOMPARE(tMnemonics[i], QString::fromLatin1(kIstroTable[static_cast<std::size_t>(i)].sMnemonic.data()));
            // The meaning and the stack effects are the instruction reference's.
            const tInstructionNote& o = InstructionNote(i);
            QCOMPARE(tTables[0]->item(i, 4)->text(), QString::fromLatin1(o.sMeaning.data(), o.sMeaning.size()));
            QVERIFY(tTables[0]->item(i, 4)->toolTip().contains(
                QString::fromLatin1(o.sAddrStack.data(), o.sAddrStack.size())));
        }
        QStringList tTypes;
        for (int i = 0; i < tTables[3]->rowCount(); ++i) tTypes << tTables[3]->item(i, 1)->text();
        // The words of the stack panes (TypeName), code by code.
        QCOMPARE(tTypes, (QStringList{"empty", "integer", "string", "boolean", "real"}));
        // The concatenation operator, as a listing writes it.
        QCOMPARE(tTables[1]->item(kOpConcat, 1)->text(), QString::number(kOpConcat));
        QCOMPARE(tTables[1]->item(kOpConcat, 2)->text(), QStringLiteral("&"));
    }

    void executeWithoutAProgramDoesNothing() {
        frmDebug oWindow(moDialogs, moBusy, moModel, moHost);
        oWindow.show();
        oWindow.Execute();
        // moDialogs is shared by the tests and not cleared, so this also fails if an earlier test
        // in the same run left a box behind.
        QVERIFY(moDialogs.tBoxes.empty());
        QCOMPARE(oWindow.findChild<QTableView*>("lstByteCode")->model()->rowCount(), 0);
        QVERIFY(!moBusy.IsBusy());
    }
};

// Widgets need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(tst_frmDebug)
#include "tst_frmDebug.moc"
