// The keyboard hook: what the owner is told about each keystroke, swallowing, and
// installing and removing the hook.

#include "workbench/cHook.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QtTest>

#include <vector>

using namespace nbx;

namespace {

// Sends synthetic key events through the application while a hook is installed, then checks both
// what the owner was told and what still reached the widget. cRecordingOwner keeps each call as a
// cCall and can claim one key, and Send delivers an event through QApplication, where the hook is
// expected to see it. The tests declare the owner before the hook, so the hook is destroyed first
// and does not outlive the address it was given. The key translation is checked on its own, with
// no hook installed.
struct cCall {
    std::int32_t nCode;
    std::int32_t wParam;
    std::int32_t lParam;
};

// Records every call; swallows the keys it is told to.
class cRecordingOwner : public iHook {
public:
    std::vector<cCall> tCalls;
    // No key used here has the code -1, so an owner left at the default swallows nothing.
    std::int32_t wSwallow = -1;

    void Proc(bool bBefore, bool& bHandled, std::int32_t& lReturn, std::int32_t& nCode, std::int32_t& wParam,
              std::int32_t& lParam) override {
        // A failing QVERIFY returns from Proc at once, so such a call is also absent from tCalls.
        QVERIFY(bBefore);
        QVERIFY(!bHandled);
        tCalls.push_back({nCode, wParam, lParam});
        if (wParam == wSwallow) {
            // bHandled and lReturn are references: setting them is how the owner's decision gets
            // back to the hook.
            bHandled = true;
            lReturn = 1;
        }
    }
};

// The key was already down before this event: expected on a repeat and on a release, not on a
// first press.
constexpr std::uint32_t kBit30 = 1u << 30;
// The key is going up: expected on a release only.
constexpr std::uint32_t kBit31 = 1u << 31;

void Send(QWidget* oTarget, QEvent::Type eType, int iKey, const QString& sText, bool bRepeat = false,
          Qt::KeyboardModifiers eModifiers = Qt::NoModifier) {
    // sendEvent delivers synchronously and takes no ownership, so the event can live on the stack.
    QKeyEvent oEvent(eType, iKey, eModifiers, sText, bRepeat);
    QApplication::sendEvent(oTarget, &oEvent);
}

}  // namespace

class tst_cHook : public QObject {
    Q_OBJECT

private slots:
    void virtualKeys_data() {
        QTest::addColumn<int>("iQtKey");
        QTest::addColumn<int>("iVirtualKey");
        QTest::newRow("tab") << int(Qt::Key_Tab) << 9;
        QTest::newRow("shift+tab is tab") << int(Qt::Key_Backtab) << 9;
        QTest::newRow("A") << int(Qt::Key_A) << 0x41;
        QTest::newRow("Z") << int(Qt::Key_Z) << 0x5A;
        QTest::newRow("0") << int(Qt::Key_0) << 0x30;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0x74;
        QTest::newRow("shift") << int(Qt::Key_Shift) << 0x10;
        QTest::newRow("return") << int(Qt::Key_Return) << 0x0D;
        QTest::newRow("escape") << int(Qt::Key_Escape) << 0x1B;
        // A key without a counterpart translates to 0.
        QTest::newRow("no classic key") << int(Qt::Key_Launch0) << 0;
    }
    void virtualKeys() {
        QFETCH(int, iQtKey);
        QFETCH(int, iVirtualKey);
        QCOMPARE(cHook::VirtualKey(iQtKey), iVirtualKey);
    }

    void stateBitsOfPressRepeatAndRelease() {
        QLineEdit oEdit;
        oEdit.show();
        cRecordingOwner oOwner;
        cHook oHook;
        QVERIFY(oHook.Hook(&oOwner, kWhKeyboard, true));
        Send(&oEdit, QEvent::KeyPress, Qt::Key_Tab, "\t");
        // The last argument marks the press as an auto-repeat; only bit 30 should tell it from the
        // first press.
        Send(&oEdit, QEvent::KeyPress, Qt::Key_Tab, "\t", true);
        Send(&oEdit, QEvent::KeyRelease, Qt::Key_Tab, "\t");
        QCOMPARE(oOwner.tCalls.size(), size_t(3));
        for (const cCall& oCall : oOwner.tCalls) {
            QCOMPARE(oCall.nCode, 0);
            QCOMPARE(oCall.wParam, 9);
            QCOMPARE(static_cast<std::uint32_t>(oCall.lParam) & 0xFFFFu, 1u);  // repeat count
        }
        // The cast to unsigned matters because bit 31 is the sign bit of lParam; the mask leaves
        // out the repeat count checked above.
        const auto bits = [&](size_t i) { return static_cast<std::uint32_t>(oOwner.tCalls[i].lParam) & (kBit30 | kBit31); };
        QCOMPARE(bits(0), 0u);
        QCOMPARE(bits(1), kBit30);
        QCOMPARE(bits(2), kBit30 | kBit31);
    }

    void swallowedKeysDoNotReachTheWidget() {
        QLineEdit oEdit;
        oEdit.show();
        cRecordingOwner oOwner;
        oOwner.wSwallow = 0x41;
        cHook oHook;
        QVERIFY(oHook.Hook(&oOwner, kWhKeyboard, true));
        Send(&oEdit, QEvent::KeyPress, Qt::Key_A, "a");
        Send(&oEdit, QEvent::KeyPress, Qt::Key_B, "b");
        // The owner claimed A (0x41), so only the b arrives, yet both presses were reported to it.
        QCOMPARE(oEdit.text(), QStringLiteral("b"));
        QCOMPARE(oOwner.tCalls.size(), size_t(2));
    }

    void eachKeystrokeIsReportedOnce() {
        // A plain widget ignores keys, so Qt hands the press on to its parent.
        QWidget oParent;
        auto* oChild = new QWidget(&oParent);
        oChild->setFocusPolicy(Qt::StrongFocus);
        oParent.show();
        QApplication::setActiveWindow(&oParent);
        oChild->setFocus();
        // Focus may arrive only after events are processed, so the test waits for it.
        QTRY_VERIFY(oChild->hasFocus());
        cRecordingOwner oOwner;
        cHook oHook;
        QVERIFY(oHook.Hook(&oOwner, kWhKeyboard, true));
        QTest::keyClick(oChild, Qt::Key_X);
        // Reporting once per receiving widget would give more than two calls.
        QCOMPARE(oOwner.tCalls.size(), size_t(2));  // the press and the release
        QCOMPARE(oOwner.tCalls[0].wParam, 0x58);
    }

    void hookAndUnhook() {
        QLineEdit oEdit;
        oEdit.show();
        cRecordingOwner oFirst;
        cRecordingOwner oSecond;
        cHook oHook;
        QVERIFY(!oHook.UnHook());                      // nothing to remove
        QVERIFY(!oHook.Hook(&oFirst, 13, true));       // only the keyboard hook is offered
        QVERIFY(!oHook.Hook(nullptr, kWhKeyboard, true));
        QVERIFY(!oHook.IsHooked());

        QVERIFY(oHook.Hook(&oFirst, kWhKeyboard, true));
        QVERIFY(oHook.Hook(&oSecond, kWhKeyboard, false));  // replaces the first
        Send(&oEdit, QEvent::KeyPress, Qt::Key_A, "a");
        QCOMPARE(oFirst.tCalls.size(), size_t(0));
        QCOMPARE(oSecond.tCalls.size(), size_t(1));

        QVERIFY(oHook.UnHook());
        QVERIFY(!oHook.UnHook());
        Send(&oEdit, QEvent::KeyPress, Qt::Key_A, "a");
        // The count stays at the 1 from before UnHook, although another key was sent.
        QCOMPARE(oSecond.tCalls.size(), size_t(1));
        QCOMPARE(oEdit.text(), QStringLiteral("aa"));
    }

    void destroyingTheHookRemovesIt() {
        QLineEdit oEdit;
        oEdit.show();
        cRecordingOwner oOwner;
        oOwner.wSwallow = 0x41;
        {
            cHook oHook;
            QVERIFY(oHook.Hook(&oOwner, kWhKeyboard, true));
        }
        Send(&oEdit, QEvent::KeyPress, Qt::Key_A, "a");
        // A hook still in place would have recorded this A and, with wSwallow at 0x41, kept it
        // from the edit.
        QVERIFY(oOwner.tCalls.empty());
        QCOMPARE(oEdit.text(), QStringLiteral("a"));
    }
};

QTEST_MAIN(tst_cHook)
#include "tst_cHook.moc"
