// Where the two windows go: the editor and the Execution Window share the screen
// at the first start (or the Execution Window docks inside the editor's, as
// Options chooses), and both come back where the user left them.

#include "workbench/frmNimbraComp.h"

#include "workbench/cCodeEditor.h"
#include "workbench/frmDebug.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QSplitter>

namespace nbx {

namespace {

// The size without a screen to share.
constexpr QSize kDesignClient(504, 360);

const QString kGeometryKey = QStringLiteral("EditorGeometry");
const QString kSplitterKey = QStringLiteral("EditorSplitter");
const QString kDockedKey = QStringLiteral("ExecutionWindowDocked");
const QString kDebugGeometryKey = QStringLiteral("ExecutionWindowGeometry");
const QString kDebugPanesKey = QStringLiteral("ExecutionWindowPanes");

}  // namespace

// The share of the screen each window takes at its first start: the editor the
// left two fifths, the Execution Window, with its many columns, the rest. Later
// starts put both back where the user left them.
QRect frmNimbraComp::ScreenHalf(bool bRight) {
    const QScreen* oScreen = QGuiApplication::primaryScreen();
    if (!oScreen) return {};
    const QRect oArea = oScreen->availableGeometry();
    const int iHalf = oArea.width() * 2 / 5;
    return bRight ? QRect(oArea.x() + iHalf, oArea.y(), oArea.width() - iHalf, oArea.height())
                  : QRect(oArea.x(), oArea.y(), iHalf, oArea.height());
}

// A frame's title bar and borders come on top of a geometry; this keeps room for them.
namespace {
QRect InsideFrame(const QRect& oArea) { return oArea.adjusted(4, 30, -4, -8); }
}  // namespace

void frmNimbraComp::PlaceWindow() {
    QSettings* oSettings = moSetup.oSettings;
    const bool bDocked = oSettings && oSettings->value(kDockedKey, false).toBool();
    {
        const QSignalBlocker oQuiet(mnuDockDebug);
        mnuDockDebug->setChecked(bDocked);
    }
    if (!oSettings || !restoreGeometry(oSettings->value(kGeometryKey).toByteArray())) {
        const QRect oArea = bDocked ? ScreenHalf(false).united(ScreenHalf(true)) : ScreenHalf(false);
        if (oArea.isValid()) setGeometry(InsideFrame(oArea));
        else resize(kDesignClient.width(), kDesignClient.height() + menuBar()->sizeHint().height());
    }
    if (oSettings) splEditor->restoreState(oSettings->value(kSplitterKey).toByteArray());
}

void frmNimbraComp::SaveWindowState() {
    QSettings* oSettings = moSetup.oSettings;
    if (!oSettings) return;
    oSettings->setValue(kGeometryKey, saveGeometry());
    oSettings->setValue(kSplitterKey, splEditor->saveState());
    oSettings->setValue(kDockedKey, mnuDockDebug->isChecked());
    if (moDebug) {
        oSettings->setValue(kDebugPanesKey, moDebug->SaveState());
        if (!mnuDockDebug->isChecked()) oSettings->setValue(kDebugGeometryKey, moDebug->saveGeometry());
    }
}

void frmNimbraComp::ShowDebugWindow() {
    // A window the user closed is made anew: it draws the model as it is.
    if (moDebug && !moDebug->isVisible()) moDebug.reset();
    if (!moDebug) {
        moDebug = std::make_unique<frmDebug>(*moSetup.oDialogs, moBusy, *moModel, moRunHost);
        frmDebug* oDebug = moDebug.get();
        connect(oDebug, &frmDebug::sourceSpanSelected, txtProgram, &cCodeEditor::SetTiedSpan);
        connect(oDebug, &frmDebug::executionRowChanged, txtProgram, &cCodeEditor::SetExecutionLine);
        connect(oDebug, &frmDebug::runTimeErrorAt, txtProgram, &cCodeEditor::MarkErrorLine);
        connect(oDebug, &frmDebug::stateChanged, this, &frmNimbraComp::UpdateDebugCommands);
        connect(oDebug, &frmDebug::runOutcome, this, [this](const QString& sText, int iLine) {
            AddLogLine(sText, iLine, 1);
            lstLog->scrollToBottom();
        });
        oDebug->SetZoom(miZoom);
        oDebug->SetScheme(txtProgram->Scheme());
        if (moSetup.oSettings) oDebug->RestoreState(moSetup.oSettings->value(kDebugPanesKey).toByteArray());
        ConnectFrontEnd(oDebug);
        PlaceDebugWindow();
    }
    if (dckDebug && mnuDockDebug->isChecked()) {
        dckDebug->show();
        dckDebug->raise();
    }
    moDebug->show();
    if (!mnuDockDebug->isChecked()) moDebug->raise();
}

// The Execution Window goes into the dock at the right of the editor, or is a
// window of its own on the right half of the screen (or where the user left it).
void frmNimbraComp::PlaceDebugWindow() {
    if (!moDebug) return;
    if (mnuDockDebug->isChecked()) {
        if (!dckDebug) {
            dckDebug = new QDockWidget(QStringLiteral("Execution Window"), this);
            dckDebug->setObjectName(QStringLiteral("dckDebug"));
            dckDebug->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable);
            addDockWidget(Qt::RightDockWidgetArea, dckDebug);
            resizeDocks({dckDebug}, {width() * 3 / 5}, Qt::Horizontal);
        }
        dckDebug->setWidget(moDebug.get());
        dckDebug->setWindowTitle(moDebug->windowTitle());
        return;
    }
    if (dckDebug && dckDebug->widget() == moDebug.get()) {
        dckDebug->setWidget(nullptr);
        dckDebug->hide();
    }
    moDebug->setParent(nullptr);
    moDebug->setWindowFlags(Qt::Window);
    const bool bPlaced =
        moSetup.oSettings && moDebug->restoreGeometry(moSetup.oSettings->value(kDebugGeometryKey).toByteArray());
    const QRect oArea = ScreenHalf(true);
    if (!bPlaced && oArea.isValid()) moDebug->setGeometry(InsideFrame(oArea));
}

bool frmNimbraComp::IsDebugDocked() const { return mnuDockDebug->isChecked(); }

void frmNimbraComp::SetDebugDocked(bool bDocked) {
    if (mnuDockDebug->isChecked() != bDocked) {
        const QSignalBlocker oQuiet(mnuDockDebug);
        mnuDockDebug->setChecked(bDocked);
    }
    if (moSetup.oSettings) moSetup.oSettings->setValue(kDockedKey, bDocked);
    if (!moDebug) return;
    const bool bShown = moDebug->isVisible();
    if (!bDocked && moSetup.oSettings) moSetup.oSettings->remove(kDebugGeometryKey);
    PlaceDebugWindow();
    if (!bShown) return;
    // Moving it hid it; ShowDebugWindow would take a hidden window for a closed one.
    if (bDocked) dckDebug->show();
    moDebug->show();
    moDebug->raise();
}

}  // namespace nbx
