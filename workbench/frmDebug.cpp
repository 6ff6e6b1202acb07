#include "workbench/frmDebug.h"

#include "common/cError.h"
#include "compiler/cSymbTable.h"
#include "vm/cByteCode.h"
#include "vm/cVirtualMachine.h"
#include "workbench/cBusyFlag.h"
#include "workbench/cQtHost.h"
#include "workbench/cQtListBox.h"
#include "workbench/cQtOutputBox.h"
#include "workbench/modMain.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>


namespace nbx {

namespace {

constexpr QSize kDesignClient(554, 351);

QListWidget* NewList(QWidget* oParent, const char* sName, const QRect& oPlace) {
    auto* oList = new QListWidget(oParent);
    oList->setObjectName(QString::fromLatin1(sName));
    oList->setUniformItemSizes(true);  // listings can be long; equal rows keep them fast
    oList->setGeometry(oPlace);
    return oList;
}

QLabel* NewLabel(QWidget* oParent, const char* sName, const QString& sCaption, QPoint oPlace) {
    auto* oLabel = new QLabel(sCaption, oParent);
    oLabel->setObjectName(QString::fromLatin1(sName));
    oLabel->move(oPlace);
    oLabel->adjustSize();
    return oLabel;
}

}  // namespace

frmDebug::frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy) : moDialogs(oDialogs), moBusy(oBusy) {
    setObjectName(QStringLiteral("frmDebug"));
    setWindowTitle(QStringLiteral("Execution Window"));
    CreateControls();
    resize(kDesignClient);
    if (const QScreen* oScreen = QGuiApplication::primaryScreen())
        move(oScreen->availableGeometry().center() - rect().center());
}

frmDebug::~frmDebug() = default;

void frmDebug::CreateControls() {
    btnRun = new QPushButton(QStringLiteral("Re-Run"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setGeometry(2, 2, 63, 23);
    btnStop = new QPushButton(QStringLiteral("Stop"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setGeometry(67, 2, 63, 23);
    btnStop->setEnabled(false);

    Label1 = NewLabel(this, "Label1", QStringLiteral("Byte Code"), {6, 32});
    lstByteCode = NewList(this, "lstByteCode", {2, 48, 185, 303});
    lblProgramOut = NewLabel(this, "lblProgramOut", QStringLiteral("Program Output"), {190, 32});
    txtOutput = new QPlainTextEdit(this);
    txtOutput->setObjectName(QStringLiteral("txtOutput"));
    txtOutput->setGeometry(190, 48, 197, 237);
    txtOutput->setReadOnly(true);
    txtOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOutput->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOutput->setFont(OutputFont());
    lblSymbTable = NewLabel(this, "lblSymbTable", QStringLiteral("Symbol Table"), {194, 288});
    lstSymbolTable = NewList(this, "lstSymbolTable", {190, 308, 197, 43});
    lblStackAddr = NewLabel(this, "lblStackAddr", QStringLiteral("Stack Addresses"), {390, 34});
    lstAddr = NewList(this, "lstAddr", {390, 48, 163, 160});
    lblStackVar = NewLabel(this, "lblStackVar", QStringLiteral("Stack Variables"), {392, 212});
    lstVar = NewList(this, "lstVar", {390, 230, 163, 121});

    connect(btnRun, &QPushButton::clicked, this, &frmDebug::ReRun);
    connect(btnStop, &QPushButton::clicked, this, &frmDebug::Stop);
    auto* oEscape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(oEscape, &QShortcut::activated, this, &frmDebug::Stop);
}

void frmDebug::ReRun() {
    if (moBusy.IsBusy()) return;
    Execute();
}

void frmDebug::Stop() {
    if (moMachine != nullptr) moMachine->RequestStop();
}

void frmDebug::SetRunning(cVirtualMachine* oMachine) {
    moMachine = oMachine;
    btnRun->setEnabled(oMachine == nullptr);
    btnStop->setEnabled(oMachine != nullptr);
}

void frmDebug::Execute() {
    if (!moByteCode || !moSymbTable) return;
    cBusyFlag::Scope oBusy(moBusy);
    try {
        RunMachine();
    } catch (const cError& oError) {
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + QString::fromStdString(oError.Description()));
    } catch (const std::exception& oError) {
        ShowError(moDialogs, this, QStringLiteral("Runtime Error: ") + QString::fromUtf8(oError.what()));
    }
    if (mbCloseAfterRun) {
        mbCloseAfterRun = false;
        close();
    }
}

void frmDebug::RunMachine() {
    cQtListBox oSymbols(lstSymbolTable);
    moSymbTable->Output(0, oSymbols);
    cQtListBox oByteCode(lstByteCode);
    moByteCode->Output(oByteCode);

    cQtOutputBox oOutput(txtOutput);
    cQtHost oHost(moDialogs, this);
    oHost.SetBeforeEvents([&oOutput] { oOutput.Flush(); });
    cVirtualMachine oMachine(&oHost);
    {
        // Stop and Re-Run follow the run, also when it ends with an error.
        struct cRunning {
            frmDebug& oForm;
            cRunning(frmDebug& oF, cVirtualMachine& oM) : oForm(oF) { oForm.SetRunning(&oM); }
            ~cRunning() { oForm.SetRunning(nullptr); }
        } oRunning(*this, oMachine);
        oMachine.Execute(*moByteCode, oOutput);
    }

    cQtListBox oAddr(lstAddr);
    oMachine.GetStackAddr().Output(oAddr);
    cQtListBox oVar(lstVar);
    oMachine.GetStackVar().Output(oVar);
}

void frmDebug::closeEvent(QCloseEvent* oEvent) {
    if (IsRunning()) {
        // End the run first; the window closes as soon as Execute is back.
        mbCloseAfterRun = true;
        Stop();
        oEvent->ignore();
        return;
    }
    oEvent->accept();
}

void frmDebug::resizeEvent(QResizeEvent* oEvent) {
    QWidget::resizeEvent(oEvent);
    LayoutControls();
}

// The steps run in this order and each on its own: a step that would give a
// negative size is skipped and the next one still runs.
void frmDebug::LayoutControls() {
    const int iWidth = width();
    const int iHeight = height();
    auto setLeft = [](QWidget* oControl, int iLeft) { oControl->move(iLeft, oControl->y()); };
    auto setWidth = [](QWidget* oControl, int iValue) {
        if (iValue >= 0) oControl->resize(iValue, oControl->height());
    };
    auto setHeight = [](QWidget* oControl, int iValue) {
        if (iValue >= 0) oControl->resize(oControl->width(), iValue);
    };
    setLeft(lstByteCode, 0);
    setHeight(lstByteCode, iHeight - lstByteCode->y());
    setLeft(lstAddr, iWidth - lstAddr->width() - 1);
    setLeft(lblStackAddr, lstAddr->x());
    setLeft(lstVar, lstAddr->x());
    setHeight(lstVar, iHeight - lstVar->y());
    setLeft(lblStackVar, lstVar->x());
    setLeft(txtOutput, lstByteCode->x() + lstByteCode->width() + 1);
    setWidth(txtOutput, lstAddr->x() - txtOutput->x());
    setLeft(lblProgramOut, txtOutput->x());
    setLeft(lstSymbolTable, txtOutput->x());
    setWidth(lstSymbolTable, txtOutput->width());
    setHeight(lstSymbolTable, iHeight - lstSymbolTable->y());
    setLeft(lblSymbTable, lstSymbolTable->x());
}

}  // namespace nbx
