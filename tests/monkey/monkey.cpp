// The workbench monkey: builds the real main window, as the application does, and for a
// fixed time sends it random but valid user actions (typing program text, menu
// commands, shortcut keys, button clicks, answers to the boxes a command or a program
// opens, resizing, zoom), on whatever window system QT_QPA_PLATFORM names.
//
// It fails (exit status 1, the seed on standard error) when the event loop stops
// answering for 5 s; a crash or a sanitizer report ends the process by itself. Every
// action is appended to a trace file, so the last ones before a crash can be read.
//
//   nbx_monkey SECONDS SEED [TRACE-FILE]
//
// The actions are found the way a user finds them, by visible text, key or widget
// kind, never by member or object names, so that a rework of the layout keeps them
// reachable.
#include "grammar/GrammarParser.h"
#include "workbench/cQtDialogs.h"
#include "workbench/cQtHost.h"
#include "workbench/frmNimbraComp.h"
#include "workbench/modMain.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <pthread.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A hang is 5 s without an answered event in which the main thread also had the CPU
// for most of a second: on a machine shared with busy neighbours a niced process may
// get no CPU for seconds, which says nothing about the workbench. A wait that uses no
// CPU at all (a deadlock) counts as a hang after a minute.
constexpr int kHangMs = 5000;
constexpr int kHangCpuMs = 800;
constexpr int kStallMs = 60000;
constexpr int kUnwindSeconds = 30;

// Lines of the dialect, valid and invalid, typed one at a time; whole programs come from
// the example folder.
const char* const kFragments[] = {
    "Dim i = 1\n",
    "Dim a, b = 2, c\n",
    "While i <= 3\n    print(\"Line \" & cstr(i))\n    i++\nWend\n",
    "While True\nWend\n",
    "Dim n = 0\nWhile True\n    n += 1\nWend\n",
    "If i > 2 Then\n    print(\"big\")\nElse\n    print(\"small\")\nEnd If\n",
    "If i = 1 Then print(\"one\")\n",
    "msgbox(\"hello\")\n",
    "Dim s = inputbox(\"Your name?\")\nprint(s)\n",
    "print(\"x\" & cstr(1 + 2 * 3 - 4 / 2 Mod 3))\n",
    "Sub Show(ByVal v)\n    print(cstr(v))\nEnd Sub\nShow(42)\n",
    "Function F(ByVal n)\n    If n < 2 Then\n        F = n\n    Else\n        F = F(n - 1) + F(n - 2)\n    End If\nEnd Function\nprint(cstr(F(15)))\n",
    "Function Deep(ByVal n)\n    Deep = Deep(n + 1)\nEnd Function\nprint(Deep(1))\n",
    "print(1 / 0)\n",
    "print(\"a\" - 1)\n",
    "x = 1 + _\n    2\n",
    "Rem a comment\n",
    "' comment\n",
    "End Sub\n",
    "Wend\n",
    "If Then\n",
    "Dim Dim\n",
    "print(\"unterminated\n",
    "Function\n",
    "@#$%^\n",
    "\"\n",
    "i = i +\n",
    "Dim k = 0\nWhile k < 100000\n    k++\nWend\nprint(cstr(k))\n",
    "Dim t = 0\nWhile True\n    t++\n    If t Mod 1000 = 0 Then msgbox(cstr(t))\nWend\n",
    "Dim r = inputbox(\"Again?\")\nWhile r <> \"no\"\n    r = inputbox(\"Again?\")\nWend\n",
};

// Programs that never end by themselves: the monkey has to stop them.
const char* const kEndless[] = {
    "Dim n = 0\nWhile True\n    n += 1\nWend\n",
    "While True\nWend\n",
    "Dim t = 0\nWhile True\n    t++\n    print(cstr(t))\nWend\n",
    "Dim r = inputbox(\"Again?\")\nWhile True\n    r = inputbox(\"Again?\")\n    msgbox(r)\nWend\n",
};

// Keys a user presses in the windows: the commands' shortcuts, Escape and the keys that
// move the caret or change the text.
const QKeyCombination kKeys[] = {
    Qt::Key_F5, Qt::SHIFT | Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9,
    Qt::Key_F10, Qt::Key_F11, Qt::Key_F3, Qt::Key_Escape, Qt::CTRL | Qt::Key_Plus,
    Qt::CTRL | Qt::Key_Equal, Qt::CTRL | Qt::Key_Minus, Qt::CTRL | Qt::Key_0,
    Qt::CTRL | Qt::Key_Z, Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::Key_A, Qt::CTRL | Qt::Key_F,
    Qt::CTRL | Qt::Key_H, Qt::CTRL | Qt::Key_G, Qt::CTRL | Qt::Key_N, Qt::CTRL | Qt::Key_S,
    Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
    Qt::Key_PageUp, Qt::Key_PageDown, Qt::CTRL | Qt::Key_Home, Qt::CTRL | Qt::Key_End,
    Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Tab, Qt::SHIFT | Qt::Key_Tab,
    Qt::SHIFT | Qt::Key_Down, Qt::SHIFT | Qt::Key_End, Qt::ALT | Qt::Key_F, Qt::ALT | Qt::Key_E,
};

class cMonkey : public QObject {
public:
    cMonkey(unsigned uSeed, int iSeconds, const QString& sTracePath, const QString& sWorkDir)
        : moRandom(uSeed), muSeed(uSeed), miSeconds(iSeconds), msWorkDir(sWorkDir) {
        if (!sTracePath.isEmpty()) moTrace = std::fopen(sTracePath.toLocal8Bit().constData(), "w");
        QDirIterator oExamples(QStringLiteral(NBX_SOURCE_DIR "/examples"), {QStringLiteral("*.vb")}, QDir::Files);
        while (oExamples.hasNext()) {
            const QString sPath = oExamples.next();
            QFile oFile(sPath);
            if (oFile.open(QIODevice::ReadOnly)) mtPrograms << QString::fromLatin1(oFile.readAll()).replace("\r\n", "\n");
            QFile::copy(sPath, msWorkDir + '/' + QFileInfo(sPath).fileName());
        }
    }
    ~cMonkey() override {
        if (moTrace) std::fclose(moTrace);
    }

    // The window Exit may close; it is shown again, so the run goes on.
    void SetMain(QWidget* oMain) { moMain = oMain; }

    // Starts the heartbeat, its watchdog and the first action.
    void Start() {
        pthread_getcpuclockid(pthread_self(), &moMainClock);
        Beat();
        auto* oBeat = new QTimer(this);
        connect(oBeat, &QTimer::timeout, this, [this] { Beat(); });
        oBeat->start(100);
        moWatchdog = std::thread([this] { Watch(); });
        moClock.start();
        QTimer::singleShot(0, this, [this] { Step(); });
    }

    // Ends the watchdog once the event loop has come back after the last action.
    void Finish() {
        mbDone.store(true);
        if (moWatchdog.joinable()) moWatchdog.join();
        std::fprintf(stderr, "monkey: seed %u, %d s, %ld actions, deepest nesting %d: no crash, no hang\n", muSeed,
                     miSeconds, mlActions.load(), miDeepest);
    }

private:
    static long long Now() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
    }

    long long MainCpuMs() const {
        timespec oTime{};
        clock_gettime(moMainClock, &oTime);
        return oTime.tv_sec * 1000LL + oTime.tv_nsec / 1000000;
    }

    void Beat() {
        mtLastBeatCpu.store(MainCpuMs());
        mtLastBeat.store(Now());
    }

    std::string Last() {
        const std::lock_guard oLock(moLastMutex);
        return msLast;
    }

    void Watch() {
        const long long lDeadline = Now() + (miSeconds + kUnwindSeconds) * 1000LL;
        while (!mbDone.load()) {
            if (Now() > lDeadline) {
                std::fprintf(stderr, "monkey: the workbench did not come back to idle within %d s (seed %u, last: %s)\n",
                             kUnwindSeconds, muSeed, Last().c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const long long lSilent = Now() - mtLastBeat.load();
            const long long lBusy = MainCpuMs() - mtLastBeatCpu.load();
            if ((lSilent > kHangMs && lBusy > kHangCpuMs) || lSilent > kStallMs) {
                std::fprintf(stderr,
                             "monkey: the workbench answered no event for %lld ms, %lld ms of them on the CPU"
                             " (seed %u, action %ld: %s)\n",
                             lSilent, lBusy, muSeed, mlActions.load(), Last().c_str());
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    int Pick(int iCount) { return std::uniform_int_distribution<int>(0, iCount - 1)(moRandom); }
    bool Chance(int iPercent) { return Pick(100) < iPercent; }
    template <class T> T PickOf(const QList<T>& tItems) { return tItems[Pick(static_cast<int>(tItems.size()))]; }

    void Trace(const QString& sAction) {
        const std::string sLine = sAction.toStdString();
        {
            const std::lock_guard oLock(moLastMutex);
            msLast = sLine;
        }
        if (!moTrace) return;
        std::fprintf(moTrace, "%ld %d %s\n", mlActions.load(), miDepth, sLine.c_str());
        std::fflush(moTrace);
    }

    // One action, then the next one is queued; commands that run a program or open a box
    // run nested event loops, and the queued action is carried out inside them, as a
    // user's clicks would be.
    void Step() {
        if (moClock.elapsed() >= miSeconds * 1000LL) {
            if (!mbQuitting) Quit();
            return;
        }
        ++mlActions;
        QTimer::singleShot(Pick(3) == 0 ? 0 : Pick(40), this, [this] { Step(); });
        ++miDepth;
        if (miDepth > miDeepest) miDeepest = miDepth;
        Act();
        --miDepth;
    }

    // At the end every loop must unwind: boxes are cancelled and a run is stopped until
    // the main window is idle, then the event loop ends.
    void Quit() {
        if (QWidget* oModal = QApplication::activeModalWidget()) {
            Trace("quit: close " + Describe(oModal));
            if (auto* oDialog = qobject_cast<QDialog*>(oModal)) oDialog->reject();
            else oModal->close();
        } else if (QWidget* oPopup = QApplication::activePopupWidget()) {
            oPopup->close();
        } else if (miDepth == 0) {
            mbQuitting = true;
            // Not quit(): that asks the windows to close, and the unsaved-changes box
            // would wait with no monkey left to answer it.
            QApplication::exit(0);
            return;
        } else {
            // The Stop command itself: the key would go to whatever window has the
            // focus, and the Grammar window, say, has no Stop.
            Trace("quit: stop");
            for (QWidget* oWindow : Windows())
                for (QAction* oAction : oWindow->findChildren<QAction*>())
                    if (oAction->isEnabled() && oAction->shortcut() == QKeySequence(Qt::SHIFT | Qt::Key_F5))
                        oAction->trigger();
        }
        QTimer::singleShot(10, this, [this] { Step(); });
    }

    static QString Describe(const QWidget* oWidget) {
        return QString::fromLatin1(oWidget->metaObject()->className()) + " '" + oWidget->windowTitle() + "'";
    }

    void Act() {
        ReshowMain();
        if (QWidget* oPopup = QApplication::activePopupWidget()) return ActOnPopup(oPopup);
        // Events sent here bypass the window system's modality, so while a box is open
        // only the box gets them, as only the box would get a user's.
        if (QWidget* oModal = QApplication::activeModalWidget()) {
            if (auto* oFiles = qobject_cast<QFileDialog*>(oModal)) return AnswerFileDialog(oFiles);
            if (Chance(90)) return ActOnModal(oModal);
            // Now and then the user presses some key on the box instead of answering.
            const QKeyCombination oKey = kKeys[Pick(std::size(kKeys))];
            Trace("key " + QKeySequence(oKey).toString() + " on " + Describe(oModal));
            QWidget* oTarget = oModal->focusWidget() ? oModal->focusWidget() : oModal;
            QTest::keyClick(oTarget, oKey.key(), oKey.keyboardModifiers());
            return;
        }
        switch (Pick(21)) {
            case 0: case 1: case 2: case 3: return TypeFragment();
            case 4: return PasteProgram();
            case 19: return RunProgram();
            case 5: case 6: case 7: case 8: case 9: return PressKey();
            case 10: case 11: case 12: return TriggerAction();
            case 13: case 14: return ClickButton();
            case 15: return ClickList();
            case 16: return Resize();
            case 17: return TypeInLineEdit();
            case 18: return MoveCaret();
            default: return ToggleBreakpoints();
        }
    }

    QList<QWidget*> Windows() const {
        QList<QWidget*> tWindows;
        for (QWidget* oWindow : QApplication::topLevelWidgets())
            // A file dialog is only ever answered (AnswerFileDialog): its own commands
            // delete and rename files wherever it points.
            if (oWindow->isVisible() && !oWindow->isMinimized() && !qobject_cast<QMenu*>(oWindow) &&
                !qobject_cast<QFileDialog*>(oWindow))
                tWindows << oWindow;
        return tWindows;
    }

    template <class T> QList<T*> Visible(bool bEnabledOnly = true) const {
        QList<T*> tFound;
        for (QWidget* oWindow : Windows())
            for (T* oWidget : oWindow->findChildren<T*>())
                if (oWidget->isVisible() && (!bEnabledOnly || oWidget->isEnabled())) tFound << oWidget;
        return tFound;
    }

    // The program editor: the largest editable plain text field.
    QPlainTextEdit* Editor() const {
        QPlainTextEdit* oBest = nullptr;
        for (QPlainTextEdit* oEdit : Visible<QPlainTextEdit>())
            if (!oEdit->isReadOnly() && (!oBest || oEdit->width() * oEdit->height() > oBest->width() * oBest->height()))
                oBest = oEdit;
        return oBest;
    }

    void Press(QKeyCombination oKey) {
        QWidget* oTarget = QApplication::focusWidget();
        if (!oTarget) oTarget = QApplication::activeWindow();
        if (!oTarget && !Windows().isEmpty()) oTarget = PickOf(Windows());
        if (!oTarget) return;
        QTest::keyClick(oTarget, oKey.key(), oKey.keyboardModifiers());
    }

    // QTest knows keys only for ASCII; other characters arrive as the text of a key
    // without a code, as an input method delivers them.
    static void TypeText(QWidget* oTarget, const QString& sText) {
        QPointer<QWidget> oGuard(oTarget);
        for (const QChar cChar : sText) {
            if (!oGuard) return;
            if (cChar.unicode() < 128) {
                QTest::keyClick(oTarget, static_cast<char>(cChar.unicode()));
            } else {
                QKeyEvent oPress(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(cChar));
                QApplication::sendEvent(oTarget, &oPress);
                if (!oGuard) return;
                QKeyEvent oRelease(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(cChar));
                QApplication::sendEvent(oTarget, &oRelease);
            }
        }
    }

    void FocusEditor() {
        QPlainTextEdit* oEditor = Editor();
        if (!oEditor) return;
        oEditor->window()->activateWindow();
        oEditor->setFocus();
    }

    void TypeFragment() {
        FocusEditor();
        QPlainTextEdit* oEditor = Editor();
        if (!oEditor) return;
        QString sText = QString::fromLatin1(kFragments[Pick(std::size(kFragments))]);
        if (Chance(30) && !mtPrograms.isEmpty()) {
            const QStringList tLines = PickOf(mtPrograms).split('\n');
            sText = PickOf(tLines) + '\n';
        }
        Trace("type " + sText.left(40).replace('\n', "|"));
        // Typed key by key, so that the editor's own key handling (indent, completion of
        // blocks) sees every character; the Return keys arrive as key presses.
        QPointer<QPlainTextEdit> oGuard(oEditor);
        for (const QString& sLine : sText.split('\n')) {
            if (!oGuard) return;
            TypeText(oEditor, sLine);
            if (oGuard) QTest::keyClick(oEditor, Qt::Key_Return);
        }
    }

    void PasteProgram() {
        QPlainTextEdit* oEditor = Editor();
        if (!oEditor || mtPrograms.isEmpty()) return;
        const int i = Pick(static_cast<int>(mtPrograms.size()) + 1);
        const QString sText = i < mtPrograms.size() ? mtPrograms[i] : QString::fromLatin1(kEndless[Pick(std::size(kEndless))]);
        Trace("paste program " + QString::number(i));
        if (Chance(50)) oEditor->selectAll();
        oEditor->insertPlainText(sText);
    }

    // A whole program replaces the text and is started at once, as Run, Step or Continue,
    // so that runs (endless ones among them) are common, not only when typing happens
    // to leave a valid program.
    void RunProgram() {
        QPlainTextEdit* oEditor = Editor();
        if (!oEditor) return;
        oEditor->selectAll();
        PasteProgram();
        static const QKeyCombination kStarts[] = {Qt::Key_F5, Qt::Key_F5, Qt::Key_F10, Qt::Key_F11, Qt::Key_F6, Qt::Key_F8};
        const QKeyCombination oKey = kStarts[Pick(std::size(kStarts))];
        FocusEditor();
        Trace("start with " + QKeySequence(oKey).toString());
        Press(oKey);
    }

    void PressKey() {
        const QKeyCombination oKey = kKeys[Pick(std::size(kKeys))];
        Trace("key " + QKeySequence(oKey).toString());
        Press(oKey);
    }

    // Every enabled command of every visible window: menus, toolbars, widgets' own
    // actions; by text, as a user finds them.
    void TriggerAction() {
        QList<QAction*> tActions;
        for (QWidget* oWindow : Windows()) {
            for (QAction* oAction : oWindow->findChildren<QAction*>())
                if (oAction->isEnabled() && !oAction->text().isEmpty() && !oAction->isSeparator() && !oAction->menu())
                    tActions << oAction;
        }
        if (tActions.isEmpty()) return;
        QAction* oAction = PickOf(tActions);
        Trace("command " + oAction->text());
        oAction->trigger();
    }

    // Exit leaves no window to act on; the user starts the workbench again.
    void ReshowMain() {
        if (moMain && !moMain->isVisible()) {
            Trace("show main window again");
            moMain->show();
        }
    }

    void ClickButton() {
        QList<QWidget*> tButtons;
        for (QAbstractButton* oButton : Visible<QAbstractButton>()) tButtons << oButton;
        for (QAbstractSlider* oSlider : Visible<QAbstractSlider>()) tButtons << oSlider;
        if (tButtons.isEmpty()) return;
        QWidget* oButton = PickOf(tButtons);
        if (auto* oSlider = qobject_cast<QAbstractSlider*>(oButton)) {
            Trace("slide " + Describe(oSlider->window()));
            oSlider->setValue(oSlider->minimum() + Pick(oSlider->maximum() - oSlider->minimum() + 1));
            return;
        }
        Trace("click " + static_cast<QAbstractButton*>(oButton)->text() + " in " + Describe(oButton->window()));
        QTest::mouseClick(oButton, Qt::LeftButton);
    }

    void ClickList() {
        const QList<QListWidget*> tLists = Visible<QListWidget>();
        if (tLists.isEmpty()) return;
        QListWidget* oList = PickOf(tLists);
        if (oList->count() == 0) return;
        QListWidgetItem* oItem = oList->item(Pick(oList->count()));
        oList->scrollToItem(oItem);
        const QPoint oAt = oList->visualItemRect(oItem).center();
        const bool bDouble = Chance(30);
        Trace(QStringLiteral("%1 list row %2 in %3").arg(bDouble ? "double-click" : "click").arg(oList->row(oItem)).arg(Describe(oList->window())));
        QPointer<QListWidget> oGuard(oList);
        QTest::mouseClick(oList->viewport(), Qt::LeftButton, {}, oAt);
        if (bDouble && oGuard) QTest::mouseDClick(oList->viewport(), Qt::LeftButton, {}, oAt);
        if (oGuard && Chance(30)) QTest::keyClick(oList, Qt::Key_F9);
    }

    void Resize() {
        const QList<QWidget*> tWindows = Windows();
        if (tWindows.isEmpty()) return;
        QWidget* oWindow = PickOf(tWindows);
        switch (Pick(6)) {
            case 0:
                Trace("maximize " + Describe(oWindow));
                oWindow->showMaximized();
                break;
            case 1:
                Trace("restore " + Describe(oWindow));
                oWindow->showNormal();
                break;
            default: {
                const int iWidth = Chance(10) ? Pick(60) : 100 + Pick(1100);
                const int iHeight = Chance(10) ? Pick(60) : 80 + Pick(800);
                Trace(QStringLiteral("resize %1 to %2x%3").arg(Describe(oWindow)).arg(iWidth).arg(iHeight));
                oWindow->resize(iWidth, iHeight);
            }
        }
    }

    void TypeInLineEdit() {
        const QList<QLineEdit*> tEdits = Visible<QLineEdit>();
        if (tEdits.isEmpty()) return;
        QLineEdit* oEdit = PickOf(tEdits);
        static const char* const kWords[] = {"print", "i", "Wend", "x", "", "1", "End If", "zz", "\\", "("};
        const QString sText = QString::fromLatin1(kWords[Pick(std::size(kWords))]);
        Trace("type '" + sText + "' in a field of " + Describe(oEdit->window()));
        oEdit->clear();
        TypeText(oEdit, sText);
    }

    void MoveCaret() {
        QPlainTextEdit* oEditor = Editor();
        if (!oEditor) return;
        const int iBlocks = oEditor->document()->blockCount();
        QTextCursor oCursor(oEditor->document()->findBlockByNumber(Pick(iBlocks)));
        Trace("caret to line " + QString::number(oCursor.blockNumber() + 1));
        oEditor->setTextCursor(oCursor);
        if (Chance(50)) QTest::mouseClick(oEditor->viewport(), Qt::LeftButton, {}, oEditor->cursorRect().center());
    }

    void ToggleBreakpoints() {
        MoveCaret();
        FocusEditor();
        Trace("F9 on the caret's line");
        Press(Qt::Key_F9);
    }

    void ActOnPopup(QWidget* oPopup) {
        static const Qt::Key kPopupKeys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left,
                                             Qt::Key_Return, Qt::Key_Escape};
        const Qt::Key eKey = kPopupKeys[Pick(std::size(kPopupKeys))];
        Trace("menu key " + QKeySequence(eKey).toString());
        QTest::keyClick(oPopup, eKey);
    }

    void ActOnModal(QWidget* oModal) {
        if (auto* oBox = qobject_cast<QMessageBox*>(oModal)) {
            const QList<QAbstractButton*> tButtons = oBox->buttons();
            if (Chance(15) || tButtons.isEmpty()) {
                Trace("Escape on " + Describe(oBox));
                QTest::keyClick(oBox, Qt::Key_Escape);
                return;
            }
            QAbstractButton* oButton = PickOf(tButtons);
            Trace("answer " + oButton->text() + " to " + Describe(oBox));
            QTest::mouseClick(oButton, Qt::LeftButton);
            return;
        }

        if (auto* oInput = qobject_cast<QInputDialog*>(oModal)) {
            static const char* const kAnswers[] = {"no", "42", "", "Ada", "1e999", "x\ty"};
            const QString sAnswer = QString::fromLatin1(kAnswers[Pick(std::size(kAnswers))]);
            if (Chance(30)) {
                Trace("cancel " + Describe(oInput));
                oInput->reject();
                return;
            }
            Trace("answer '" + sAnswer + "' to " + Describe(oInput));
            oInput->setTextValue(sAnswer);
            if (Chance(50)) oInput->accept();
            else if (QLineEdit* oEdit = oInput->findChild<QLineEdit*>()) QTest::keyClick(oEdit, Qt::Key_Return);
            else oInput->accept();
            return;
        }
        Trace("Escape on " + Describe(oModal));
        QTest::keyClick(oModal, Qt::Key_Escape);
    }

    // Files are only ever read from and written to the monkey's own folder.
    void AnswerFileDialog(QFileDialog* oFiles) {
        if (Chance(40)) {
            Trace("cancel " + Describe(oFiles));
            oFiles->reject();
            return;
        }
        QStringList tNames = QDir(msWorkDir).entryList(QDir::Files);
        tNames << QStringLiteral("missing.vb") << QStringLiteral("saved%1").arg(Pick(5));
        const QString sPath = msWorkDir + '/' + PickOf(tNames);
        Trace("choose " + sPath + " in " + Describe(oFiles));
        oFiles->setDirectory(msWorkDir);
        oFiles->selectFile(sPath);
        if (QLineEdit* oName = oFiles->findChild<QLineEdit*>()) {
            oName->setText(QFileInfo(sPath).fileName());
            QTest::keyClick(oName, Qt::Key_Return);
        } else {
            static_cast<QDialog*>(oFiles)->accept();
        }
        // A confirmation (overwrite, missing file) may follow; the next actions answer it.
    }

    std::mt19937 moRandom;
    unsigned muSeed;
    int miSeconds;
    QString msWorkDir;
    QStringList mtPrograms;
    std::FILE* moTrace = nullptr;
    std::mutex moLastMutex;
    std::string msLast;
    QElapsedTimer moClock;
    std::atomic<long long> mtLastBeat{0};
    std::atomic<long long> mtLastBeatCpu{0};
    clockid_t moMainClock{};
    std::atomic<bool> mbDone{false};
    std::thread moWatchdog;
    QPointer<QWidget> moMain;
    std::atomic<long> mlActions{0};
    int miDepth = 0;
    int miDeepest = 0;
    bool mbQuitting = false;
};

}  // namespace

int main(int argc, char* argv[]) {
    QApplication oApp(argc, argv);
    QApplication::setApplicationName(nbx::AppTitle());
    QApplication::setQuitOnLastWindowClosed(false);
    if (argc < 3) {
        std::fprintf(stderr, "usage: nbx_monkey SECONDS SEED [TRACE-FILE]\n");
        return 2;
    }
    const int iSeconds = std::atoi(argv[1]);
    const auto uSeed = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    std::fprintf(stderr, "monkey: seed %u for %d s on %s\n", uSeed, iSeconds,
                 QApplication::platformName().toLocal8Bit().constData());

    QTemporaryDir oWork;
    if (!oWork.isValid()) return 2;
    nbx::cQtDialogs oDialogs;
    nbx::cQtHost oEngineHost(oDialogs, nullptr);
    nbx::GrammarParser oParser(&oEngineHost);
    // The workbench gets a copy of its program folder: a Save of the start text would
    // otherwise write into the build's own start.txt.
    const QString sProgramFolder = oWork.filePath(QStringLiteral("bin"));
    QDir().mkpath(sProgramFolder);
    for (const char* sFile : {"nbx.cgt", "nbxres.vb", "start.txt"})
        QFile::copy(QStringLiteral(NBX_BIN_DIR "/") + sFile, sProgramFolder + '/' + sFile);
    oParser.LoadCompiledGrammar((sProgramFolder + QStringLiteral("/nbx.cgt")).toStdString());
    // The settings go to the monkey's own folder, so the user's recent files stay as they are.
    QSettings oSettings(oWork.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);

    nbx::cWorkbenchSetup oSetup;
    oSetup.oDialogs = &oDialogs;
    oSetup.oParser = &oParser;
    oSetup.sProgramFolder = sProgramFolder;
    oSetup.bDebugRun = false;
    oSetup.oSettings = &oSettings;

    cMonkey oMonkey(uSeed, iSeconds, argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(), oWork.path());
    int iStatus = 0;
    {
        nbx::frmNimbraComp oMain(oSetup);
        oMain.show();
        oMonkey.SetMain(&oMain);
        oMonkey.Start();
        iStatus = QApplication::exec();
    }
    oMonkey.Finish();
    return iStatus;
}
