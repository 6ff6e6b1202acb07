#include "workbench/cRecovery.h"

#include "workbench/iDialogs.h"
#include "workbench/modMain.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <utility>

namespace nbx {

namespace {

const QString kSuffix = QStringLiteral(".nbxrecover");
const QByteArray kHeader = QByteArrayLiteral("NimbraComp3 recovery 1\n");

QString LockPath(const QString& sFile) { return sFile + QStringLiteral(".lock"); }

// A lock counts as abandoned only when its process has ended, however old it is:
// a window may stay open for days.
std::unique_ptr<QLockFile> MakeLock(const QString& sFile) {
    auto oLock = std::make_unique<QLockFile>(LockPath(sFile));
    oLock->setStaleLockTime(0);
    return oLock;
}

// Takes the lock of a file no living session holds; nullptr when one does.
std::unique_ptr<QLockFile> LockIfAbandoned(const QString& sFile) {
    auto oLock = MakeLock(sFile);
    if (!oLock->tryLock(0)) return nullptr;
    return oLock;
}

class cQtRecoveryTimer final : public iRecoveryTimer {
public:
    cQtRecoveryTimer() {
        moTimer.setSingleShot(true);
        QObject::connect(&moTimer, &QTimer::timeout, [this] {
            if (mfnFire) mfnFire();
        });
    }
    void Start(int iMs, std::function<void()> fnFire) override {
        mfnFire = std::move(fnFire);
        moTimer.start(iMs);
    }
    void Stop() override { moTimer.stop(); }
    bool IsActive() const override { return moTimer.isActive(); }

private:
    QTimer moTimer;
    std::function<void()> mfnFire;
};

}  // namespace

cRecovery::cRecovery(QString sFolder, std::function<std::optional<cRecoveredText>()> fnState, int iDelayMs,
                     std::unique_ptr<iRecoveryTimer> oTimer)
    : msFolder(std::move(sFolder)),
      mfnState(std::move(fnState)),
      miDelayMs(iDelayMs),
      moTimer(oTimer ? std::move(oTimer) : std::make_unique<cQtRecoveryTimer>()) {
    QDir().mkpath(msFolder);
    msFile = QDir(msFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + kSuffix);
    // The lock tells a later start that this window's file is still looked after.
    moLock = MakeLock(msFile);
    moLock->tryLock(0);
}

// The copy stays: only Discard removes it, so that a window torn down without the
// user's word leaves the text for the next start.
cRecovery::~cRecovery() = default;

QString cRecovery::DefaultFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("recovery"));
}

void cRecovery::Changed() {
    // Not restarted by later changes: steady typing is copied every few seconds.
    if (!moTimer->IsActive()) moTimer->Start(miDelayMs, [this] { WriteNow(); });
}

void cRecovery::Discard() {
    moTimer->Stop();
    QFile::remove(msFile);
}

void cRecovery::WriteNow() {
    moTimer->Stop();
    const std::optional<cRecoveredText> oState = mfnState();
    if (!oState) {
        QFile::remove(msFile);
        return;
    }
    QSaveFile oFile(msFile);
    if (!oFile.open(QIODevice::WriteOnly)) return;
    oFile.write(kHeader);
    oFile.write(oState->sFileName.toUtf8() + '\n');
    oFile.write(oState->sText.toUtf8());
    oFile.commit();
}

bool cRecovery::Read(const QString& sPath, cRecoveredText& oOut) {
    QFile oFile(sPath);
    if (!oFile.open(QIODevice::ReadOnly)) return false;
    const QByteArray sAll = oFile.readAll();
    if (!sAll.startsWith(kHeader)) return false;
    const qsizetype iEnd = sAll.indexOf('\n', kHeader.size());
    if (iEnd < 0) return false;
    oOut.sFileName = QString::fromUtf8(sAll.mid(kHeader.size(), iEnd - kHeader.size()));
    oOut.sText = QString::fromUtf8(sAll.mid(iEnd + 1));
    return true;
}

std::optional<cRecoveredText> cRecovery::OfferRestore(iDialogs& oDialogs, QWidget* oOwner, bool bAsk) {
    QDir oFolder(msFolder);
    // Locks that crashed sessions left without a copy are only clutter.
    for (const QString& sLock : oFolder.entryList({QStringLiteral("*") + kSuffix + QStringLiteral(".lock")}, QDir::Files)) {
        const QString sFile = oFolder.filePath(sLock.chopped(5));
        if (QFileInfo::exists(sFile)) continue;
        LockIfAbandoned(sFile);  // taken and given back: the stale lock file is gone
    }
    // The newest first.
    for (const QString& sName : oFolder.entryList({QStringLiteral("*") + kSuffix}, QDir::Files, QDir::Time)) {
        const QString sFile = oFolder.filePath(sName);
        if (sFile == msFile) continue;
        std::unique_ptr<QLockFile> oLock = LockIfAbandoned(sFile);
        if (!oLock) continue;  // another window's, still open
        cRecoveredText oText;
        if (!Read(sFile, oText)) {
            QFile::remove(sFile);
            continue;
        }
        eAnswer eReply = eAnswer::Yes;
        if (bAsk) {
            eReply = oDialogs.MessageBox(oOwner,
                                         QStringLiteral("The workbench ended without saving changes to %1. "
                                                        "Restore the unsaved text?")
                                             .arg(oText.sFileName),
                                         AppTitle(), eButtons::YesNoCancel, eIcon::None);
        }
        if (eReply == eAnswer::Cancel) return std::nullopt;
        QFile::remove(sFile);
        if (eReply == eAnswer::Yes) return oText;
    }
    return std::nullopt;
}

}  // namespace nbx
