#pragma once
// What the tests that compile and run programs in the workbench share: a program
// folder with the build's grammar tables and resource library, the scripted
// dialogs, the one engine instance, a main window on them, and readers for the
// windows' lists.

#include "cProgramFolder.h"
#include "cScriptedDialogs.h"
#include "common/Host.h"
#include "compiler/cProgram.h"
#include "grammar/GrammarParser.h"
#include "inspect/Decode.h"
#include "inspect/cStackNames.h"
#include "vm/cStack.h"
#include "workbench/cPaneModel.h"
#include "workbench/cQtHost.h"
#include "workbench/frmDebug.h"
#include "workbench/frmNimbraComp.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace nbx::test {

inline QStringList Items(const QListWidget* oList) {
    QStringList tItems;
    for (int i = 0; i < oList->count(); ++i) tItems << oList->item(i)->text();
    return tItems;
}

// A table's rows as they are drawn: the listing's as "00004: IBINOP &", a
// stack's as "00003 integer 42" (cell, type, value).
inline QStringList Items(const QTableView* oTable) {
    QStringList tItems;
    const QAbstractItemModel* oModel = oTable->model();
    const bool bListing = oModel->columnCount() == 4;
    for (int i = 0; i < oModel->rowCount(); ++i) {
        const auto cell = [&](int iColumn) { return oModel->index(i, iColumn).data().toString(); };
        if (bListing)
            tItems << cell(0) + QStringLiteral(": ") + cell(1) + (cell(2).isEmpty() ? QString() : ' ' + cell(2));
        else
            tItems << cell(0) + ' ' + cell(2) + ' ' + cell(3);
    }
    return tItems;
}

// The cells of a machine's stack as Items writes a stack table's rows.
inline QStringList StackItems(const cStack& oStack) {
    QStringList tItems;
    for (std::int32_t i = 0; i < oStack.Count(); ++i)
        tItems << QStringLiteral("%1 %2 %3")
                      .arg(i, 5, 10, QChar('0'))
                      .arg(QString::fromStdString(TypeName(oStack.Element(i).iType)),
                           QString::fromStdString(ValueLiteral(oStack.Element(i).vValue)));
    return tItems;
}

// A compiled program's listing as Items writes the listing's rows.
inline QStringList ListingItems(const cProgram& oProgram) {
    QStringList tItems;
    const cStackNames oNames(oProgram.GetSymbTable());
    for (const tInstruction& o : DecodeProgram(*oProgram.GetByteCode(), &oNames)) tItems << QString::fromStdString(o.Text());
    return tItems;
}

// The words of a stack table's rows: "n = 7", or "" for a cell without a name.
inline QStringList CellNames(const QTableView* oTable) {
    QStringList tNames;
    const QAbstractItemModel* oModel = oTable->model();
    for (int i = 0; i < oModel->rowCount(); ++i) tNames << oModel->index(i, 0).data(kRoleCellName).toString();
    return tNames;
}

inline QStringList Lines(const LineList& oList) {
    QStringList tLines;
    for (const std::string& sLine : oList.Lines()) tLines << QString::fromStdString(sLine);
    return tLines;
}

// The address a bytecode listing line begins with ("00012: ...").
inline int ListedAddress(const QString& sLine) { return sLine.left(5).toInt(); }

struct cRunFixture {
    std::unique_ptr<cScriptedDialogs> moDialogs;
    std::unique_ptr<cQtHost> moEngineHost;
    std::unique_ptr<GrammarParser> moParser;
    std::unique_ptr<cProgramFolder> moFolder;

    void Init() {
        moDialogs = std::make_unique<cScriptedDialogs>();
        moEngineHost = std::make_unique<cQtHost>(*moDialogs, nullptr);
        moParser = std::make_unique<GrammarParser>(moEngineHost.get());
        moFolder = std::make_unique<cProgramFolder>();
        moFolder->CopyRuntimeData();
        moFolder->Write("start.txt", "");
        QVERIFY(moParser->LoadCompiledGrammar(moFolder->File("nbx.cgt").toStdString()));
    }

    std::unique_ptr<frmNimbraComp> MakeWindow(QSettings* oSettings = nullptr) {
        cWorkbenchSetup oSetup;
        oSetup.oDialogs = moDialogs.get();
        oSetup.oParser = moParser.get();
        oSetup.sProgramFolder = moFolder->Path();
        oSetup.oSettings = oSettings;
        auto oWindow = std::make_unique<frmNimbraComp>(oSetup);
        oWindow->show();
        return oWindow;
    }

    // Loads the program from a file, so the text counts as unchanged.
    void Load(frmNimbraComp& oWindow, const QByteArray& sProgram) {
        moFolder->Write("prog.vb", sProgram);
        QVERIFY(oWindow.LoadFile(moFolder->File("prog.vb")));
    }

    // Carries out fnAction once, from inside the next run of the Execution Window
    // (the machine lets events through while it runs); the compilation before it
    // may take a while on a busy machine. The timer goes with the window.
    static void WhenRunning(frmNimbraComp& oWindow, std::function<void()> fnAction) {
        auto* oTimer = new QTimer(&oWindow);
        oTimer->setInterval(10);
        QObject::connect(oTimer, &QTimer::timeout, oTimer, [oTimer, &oWindow, fnAction] {
            if (oWindow.DebugWindow() == nullptr || !oWindow.DebugWindow()->IsRunning()) return;
            oTimer->stop();
            oTimer->deleteLater();
            fnAction();
        });
        oTimer->start();
    }

    // The same program compiled apart from the window, for a reference run.
    std::unique_ptr<cProgram> Compile(const QByteArray& sProgram) {
        auto oProgram = std::make_unique<cProgram>(*moParser, moFolder->File("nbxres.vb").toStdString());
        LineList oLog;
        if (!oProgram->Compile(sProgram.toStdString(), oLog)) return nullptr;
        return oProgram;
    }
};

inline QStringList Log(frmNimbraComp& oWindow) { return Items(oWindow.findChild<QListWidget*>("lstLog")); }
inline QListWidget* List(frmDebug* oDebug, const char* sName) { return oDebug->findChild<QListWidget*>(sName); }
inline QTableView* Table(frmDebug* oDebug, const char* sName) { return oDebug->findChild<QTableView*>(sName); }
inline int Rows(const QTableView* oTable) { return oTable->model()->rowCount(); }
inline QString Output(frmDebug* oDebug) { return oDebug->findChild<QPlainTextEdit*>("txtOutput")->toPlainText(); }

}  // namespace nbx::test
