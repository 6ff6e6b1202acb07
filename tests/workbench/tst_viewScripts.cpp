// Plays every view script (tests/scripts/) through the real workbench: the
// commands go in as a user gives them (File > Open of a file of that name, the
// editor's text, F9 on a line, the Debug menu's actions), and every expectation
// is read off the widgets: the status line, the Execution Window's title, the
// breakpoints the editor's gutter draws, the output pane, the stack tables' rows.
// The scripts are the same the model's tests and the page's tests play.

#include "ViewScript.h"
#include "cRunFixture.h"
#include "workbench/cCodeEditor.h"

#include <QLabel>

#include <sstream>

using namespace nbx;
using namespace nbx::test;

namespace {

QString Joined(const std::set<std::int32_t>& t) {
    QStringList s;
    for (const std::int32_t l : t) s << QString::number(l);
    return s.join(',');
}

// A row of a stack table as a script writes it: "1 | n | integer | 1 | R".
QString RowText(const QTableView* oTable, int iRow) {
    const QAbstractItemModel* o = oTable->model();
    const auto cell = [&](int iColumn) { return o->index(iRow, iColumn).data().toString(); };
    const QString sName = cell(1).isEmpty() ? QStringLiteral("-") : cell(1);
    return QString::number(cell(0).toInt()) + " | " + sName + " | " + cell(2) + " | " + cell(3) + " | " + cell(4);
}

QString Escaped(QString s) { return s.replace('\n', QLatin1String("\\n")); }

}  // namespace

class tst_viewScripts : public QObject, private cRunFixture {
    Q_OBJECT

    // One command of a script, through the window's own entry points.
    void Play(frmNimbraComp& oWindow, const tScriptLine& l) {
        const std::string& c = l.sCommand;
        const auto trigger = [&](const char* sAction) {
            QAction* oAction = oWindow.findChild<QAction*>(sAction);
            QVERIFY2(oAction, sAction);
            oAction->trigger();
        };
        if (c == "open") {
            // A changed text is thrown away, as the user answers the question.
            if (oWindow.IsChanged()) moDialogs->tAnswers.push_back(eAnswer::No);
            if (l.sArg.empty()) {
                trigger("mnuNew");
                if (!l.sText.empty()) oWindow.Editor()->setPlainText(QString::fromStdString(l.sText));
                return;
            }
            const QString sName = QString::fromStdString(l.sArg);
            moFolder->Write(sName, QByteArray::fromStdString(l.sText));
            QVERIFY(oWindow.LoadFile(moFolder->File(sName)));
        } else if (c == "edit") {
            oWindow.Editor()->setPlainText(QString::fromStdString(l.sText));
        } else if (c == "break") {
            oWindow.Editor()->GoToLine(std::stoi(l.sArg));
            trigger("mnuToggleBreakpoint");
        } else if (c == "clear") {
            trigger("mnuClearBreakpoints");
        } else {
            static const std::map<std::string, const char*> tActions = {
                {"run", "mnuRun"},          {"compile", "mnuCompile"},    {"step", "mnuStepIstro"},
                {"line", "mnuStepLine"},    {"over", "mnuStepOver"},      {"out", "mnuStepOut"},
                {"continue", "mnuContinue"}, {"back", "mnuStepBack"},     {"stop", "mnuStop"}};
            const auto it = tActions.find(c);
            QVERIFY2(it != tActions.end(), c.c_str());
            trigger(it->second);
        }
    }

    // What the widgets show, against one expect line.
    void Check(frmNimbraComp& oWindow, const tScriptLine& l) {
        const QString sWant = QString::fromStdString(l.sText);
        const std::string& x = l.sArg;
        if (x == "breakpoints") {
            QCOMPARE(Joined(oWindow.Editor()->Breakpoints()), sWant);
            return;
        }
        frmDebug* oDebug = oWindow.DebugWindow();
        QVERIFY2(oDebug && oDebug->isVisible(), "no Execution Window");
        if (x == "status") {
            QCOMPARE(oDebug->findChild<QLabel*>("lblStatus")->text(), sWant);
        } else if (x == "title") {
            QCOMPARE(oDebug->windowTitle(), sWant);
        } else if (x == "output") {
            QCOMPARE(Escaped(Output(oDebug)), sWant);
        } else if (x == "var" || x == "addr") {
            const QTableView* oTable = Table(oDebug, x == "var" ? "lstVar" : "lstAddr");
            const int iRow = std::stoi(l.sText);
            QVERIFY2(iRow < Rows(oTable), qPrintable(QStringLiteral("no row %1").arg(iRow)));
            QCOMPARE(RowText(oTable, iRow), sWant);
        } else if (x == "cells") {
            std::istringstream in(l.sText);
            std::string sStack;
            int iCount = -1;
            in >> sStack >> iCount;
            QCOMPARE(Rows(Table(oDebug, sStack == "var" ? "lstVar" : "lstAddr")), iCount);
        } else {
            QFAIL(x.c_str());
        }
    }

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { Init(); }

    void playEveryScript_data() {
        QTest::addColumn<QString>("sPath");
        const std::vector<std::string> tScripts = ViewScripts(NBX_VIEW_SCRIPTS_DIR);
        QVERIFY(!tScripts.empty());
        for (const std::string& s : tScripts)
            QTest::newRow(s.substr(s.rfind('/') + 1).c_str()) << QString::fromStdString(s);
    }
    void playEveryScript() {
        QFETCH(QString, sPath);
        auto oWindow = MakeWindow();
        int iExpected = 0;
        for (const tScriptLine& l : ReadViewScript(sPath.toStdString())) {
            const QByteArray sWhere = (sPath.section('/', -1) + ':' + QString::number(l.lLine)).toUtf8();
            if (l.sCommand == "expect") {
                ++iExpected;
                Check(*oWindow, l);
            } else {
                Play(*oWindow, l);
            }
            if (QTest::currentTestFailed()) QFAIL(sWhere.constData());
        }
        QVERIFY(iExpected > 0);
        QCOMPARE(moDialogs->iUnexpected, 0);
    }
};

QTEST_MAIN(tst_viewScripts)
#include "tst_viewScripts.moc"
