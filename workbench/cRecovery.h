#pragma once
// Keeps a copy of a window's unsaved text in a recovery file, so that a crash or a
// kill loses at most the last few seconds of typing. Each window writes its own file
// in the recovery folder (never over the program file) a short delay after the
// first change that is not yet copied, and holds a lock beside it while it lives.
// A file whose lock no living process holds was left by a session that ended
// without saving: the next start offers to restore it.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLockFile;
class QWidget;

namespace nbx {

class iDialogs;

// The one-shot delay before a copy is written: a QTimer in the workbench, a fake
// driven by fake time in the tests.
class iRecoveryTimer {
public:
    virtual ~iRecoveryTimer() = default;
    // fnFire is called once, iMs from now, unless the timer is stopped or started
    // again before.
    virtual void Start(int iMs, std::function<void()> fnFire) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

// What a recovery file holds: the window's file name (or "NewFile") and its text.
struct cRecoveredText {
    QString sFileName;
    QString sText;
};

class cRecovery : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultDelayMs = 3000;

    // fnState gives the window's file name and text when a copy is due, or nullopt
    // when the text has no unsaved changes (the copy is then removed). oTimer
    // measures the delay; none takes a QTimer.
    cRecovery(QString sFolder, std::function<std::optional<cRecoveredText>()> fnState,
              int iDelayMs = kDefaultDelayMs, std::unique_ptr<iRecoveryTimer> oTimer = nullptr);
    ~cRecovery() override;

    // The user's data folder for recovery files.
    static QString DefaultFolder();

    // The text changed: a copy is written once the delay has passed.
    void Changed();
    // The text is saved or deliberately thrown away: the copy goes.
    void Discard();
    // Writes the copy now (or removes it when nothing is unsaved).
    void WriteNow();

    QString FilePath() const { return msFile; }

    // Looks for a file an ended session left behind and asks whether to restore it:
    // Yes returns its content (the file is removed: this window's own copy takes
    // over), No removes it, Cancel keeps it for the next start. Without asking,
    // the answer is Yes.
    std::optional<cRecoveredText> OfferRestore(iDialogs& oDialogs, QWidget* oOwner, bool bAsk = true);

    // Reads a recovery file; false when it is not one.
    static bool Read(const QString& sPath, cRecoveredText& oOut);

private:
    QString msFolder;
    QString msFile;
    std::unique_ptr<QLockFile> moLock;
    std::function<std::optional<cRecoveredText>()> mfnState;
    int miDelayMs = kDefaultDelayMs;
    std::unique_ptr<iRecoveryTimer> moTimer;
};

}  // namespace nbx
