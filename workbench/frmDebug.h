#pragma once
// The Execution Window: lists the symbol table and the bytecode of a compiled
// program, runs it in a new machine writing into the output box, then lists the
// machine's two stacks. "Re-Run" does it all again with the same program; "Stop"
// (or Esc) ends a run that does not end by itself.

#include <QWidget>

#include <memory>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace nbx {

class cBusyFlag;
class cByteCode;
class cSymbTable;
class cVirtualMachine;
class iDialogs;

class frmDebug : public QWidget {
    Q_OBJECT
public:
    frmDebug(iDialogs& oDialogs, cBusyFlag& oBusy);
    ~frmDebug() override;

    // Set before Execute; both stay until the next Run replaces them.
    std::shared_ptr<const cByteCode> moByteCode;
    std::shared_ptr<const cSymbTable> moSymbTable;

    // Lists, runs and reports. A failure shows "Runtime Error: " and its description.
    void Execute();
    // Asks the run in progress, if any, to end.
    void Stop();
    bool IsRunning() const { return moMachine != nullptr; }

    // Places the controls for the current size of the window.
    void LayoutControls();

protected:
    void resizeEvent(QResizeEvent* oEvent) override;
    void closeEvent(QCloseEvent* oEvent) override;

private:
    void CreateControls();
    void ReRun();
    void RunMachine();
    void SetRunning(cVirtualMachine* oMachine);

    iDialogs& moDialogs;
    cBusyFlag& moBusy;
    cVirtualMachine* moMachine = nullptr;
    bool mbCloseAfterRun = false;

    QPushButton* btnRun = nullptr;
    QPushButton* btnStop = nullptr;
    QLabel* Label1 = nullptr;
    QListWidget* lstByteCode = nullptr;
    QLabel* lblProgramOut = nullptr;
    QPlainTextEdit* txtOutput = nullptr;
    QLabel* lblSymbTable = nullptr;
    QListWidget* lstSymbolTable = nullptr;
    QLabel* lblStackAddr = nullptr;
    QListWidget* lstAddr = nullptr;
    QLabel* lblStackVar = nullptr;
    QListWidget* lstVar = nullptr;
};

}  // namespace nbx
