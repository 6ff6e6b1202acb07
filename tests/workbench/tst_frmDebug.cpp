// The Execution Window on its own: controls, captions and the layout rules.

#include "cScriptedDialogs.h"
#include "workbench/cBusyFlag.h"
#include "workbench/frmDebug.h"
#include "workbench/modMain.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <map>
#include <memory>

using namespace nbx;
using namespace nbx::test;

using tPlaces = std::map<QString, QRect>;
Q_DECLARE_METATYPE(tPlaces)

class tst_frmDebug : public QObject {
    Q_OBJECT

private:
    cScriptedDialogs moDialogs;
    cBusyFlag moBusy;

private slots:
    void controlsAndCaptions() {
        frmDebug oWindow(moDialogs, moBusy);
        oWindow.show();
        QCOMPARE(oWindow.windowTitle(), QStringLiteral("Execution Window"));
        const std::map<QString, QString> tCaptions = {
            {"Label1", "Byte Code"},          {"lblProgramOut", "Program Output"},
            {"lblSymbTable", "Symbol Table"}, {"lblStackAddr", "Stack Addresses"},
            {"lblStackVar", "Stack Variables"},
        };
        for (const auto& [sName, sCaption] : tCaptions) {
            auto* oLabel = oWindow.findChild<QLabel*>(sName);
            QVERIFY2(oLabel, qPrintable(sName));
            QCOMPARE(oLabel->text(), sCaption);
            QCOMPARE(oLabel->size(), oLabel->sizeHint());  // sized to its text
        }
        QCOMPARE(oWindow.findChild<QPushButton*>("btnRun")->text(), QStringLiteral("Re-Run"));
        QCOMPARE(oWindow.findChild<QPushButton*>("btnRun")->geometry(), QRect(2, 2, 63, 23));
        QVERIFY(!oWindow.findChild<QPushButton*>("btnStop")->isEnabled());
        auto* oOutput = oWindow.findChild<QPlainTextEdit*>("txtOutput");
        QVERIFY(oOutput->isReadOnly());
        QCOMPARE(oOutput->font(), OutputFont());
        QCOMPARE(oOutput->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(oOutput->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(oWindow.size(), QSize(554, 351));
    }

    // Every row starts from a fresh window at its design size; controls not named
    // in a row keep what the design size gave them.
    void layoutRules_data() {
        QTest::addColumn<QSize>("oClient");
        QTest::addColumn<tPlaces>("tExpected");
        const tPlaces tDesign = {
            {"lstByteCode", {0, 48, 185, 303}},   {"lstAddr", {390, 48, 163, 160}},
            {"lstVar", {390, 230, 163, 121}},     {"txtOutput", {186, 48, 204, 237}},
            {"lstSymbolTable", {186, 308, 204, 43}},
        };
        QTest::newRow("design size") << QSize(554, 351) << tDesign;
        QTest::newRow("large") << QSize(800, 600)
                               << tPlaces{{"lstByteCode", {0, 48, 185, 552}},
                                          {"lstAddr", {636, 48, 163, 160}},
                                          {"lstVar", {636, 230, 163, 370}},
                                          {"txtOutput", {186, 48, 450, 237}},
                                          {"lstSymbolTable", {186, 308, 450, 292}}};
        // Narrower than the fixed lists: the output box's width step is skipped.
        QTest::newRow("narrow and low") << QSize(300, 200)
                                        << tPlaces{{"lstByteCode", {0, 48, 185, 152}},
                                                   {"lstAddr", {136, 48, 163, 160}},
                                                   {"lstVar", {136, 230, 163, 121}},
                                                   {"txtOutput", {186, 48, 204, 237}},
                                                   {"lstSymbolTable", {186, 308, 204, 43}}};
        QTest::newRow("tiny") << QSize(100, 30)
                              << tPlaces{{"lstByteCode", {0, 48, 185, 303}},
                                         {"lstAddr", {-64, 48, 163, 160}},
                                         {"lstVar", {-64, 230, 163, 121}},
                                         {"txtOutput", {186, 48, 204, 237}},
                                         {"lstSymbolTable", {186, 308, 204, 43}}};
    }
    void layoutRules() {
        QFETCH(QSize, oClient);
        QFETCH(tPlaces, tExpected);
        frmDebug oWindow(moDialogs, moBusy);
        oWindow.show();
        oWindow.resize(oClient);
        QCoreApplication::processEvents();
        QCOMPARE(oWindow.size(), oClient);
        for (const auto& [sName, oPlace] : tExpected) {
            auto* oControl = oWindow.findChild<QWidget*>(sName);
            QVERIFY2(oControl, qPrintable(sName));
            QVERIFY2(oControl->geometry() == oPlace,
                     qPrintable(sName + QStringLiteral(": got %1,%2 %3x%4")
                                            .arg(oControl->x())
                                            .arg(oControl->y())
                                            .arg(oControl->width())
                                            .arg(oControl->height())));
        }
        // The labels follow the list or box under them; the rest stays put.
        const int iRight = tExpected.at("lstAddr").x();
        const int iMiddle = tExpected.at("txtOutput").x();
        QCOMPARE(oWindow.findChild<QWidget*>("lblStackAddr")->pos(), QPoint(iRight, 34));
        QCOMPARE(oWindow.findChild<QWidget*>("lblStackVar")->pos(), QPoint(iRight, 212));
        QCOMPARE(oWindow.findChild<QWidget*>("lblProgramOut")->pos(), QPoint(iMiddle, 32));
        QCOMPARE(oWindow.findChild<QWidget*>("lblSymbTable")->pos(), QPoint(iMiddle, 288));
        QCOMPARE(oWindow.findChild<QWidget*>("Label1")->pos(), QPoint(6, 32));
        QCOMPARE(oWindow.findChild<QWidget*>("btnRun")->geometry(), QRect(2, 2, 63, 23));
        // The toolbar of watched runs keeps to the top row, right of the buttons.
        const QRect oBar = oWindow.findChild<QWidget*>("tbrDebug")->geometry();
        QCOMPARE(oBar.topLeft(), QPoint(132, 0));
        QVERIFY(oBar.bottom() < 32);
        if (oClient.width() > 133) QCOMPARE(oBar.right(), oClient.width() - 2);
    }

    void executeWithoutAProgramDoesNothing() {
        frmDebug oWindow(moDialogs, moBusy);
        oWindow.show();
        oWindow.Execute();
        QVERIFY(moDialogs.tBoxes.empty());
        QCOMPARE(oWindow.findChild<QListWidget*>("lstByteCode")->count(), 0);
        QVERIFY(!moBusy.IsBusy());
    }
};

QTEST_MAIN(tst_frmDebug)
#include "tst_frmDebug.moc"
