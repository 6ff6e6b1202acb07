/*
 * Keeps absolute paths without duplicates and rewrites the whole stored list after each change;
 * Canonical runs before every comparison, so a relative and an absolute spelling of one file count
 * as one entry.
 */
#include "workbench/cRecentFiles.h"

#include <QFileInfo>
#include <QSettings>

namespace nbx {

namespace {

const QString kKey = QStringLiteral("RecentFiles");

QString Canonical(const QString& sPath) { return QFileInfo(sPath).absoluteFilePath(); }

}  // namespace

// Null settings leave the list in memory only.
cRecentFiles::cRecentFiles(QSettings* oSettings) : moSettings(oSettings) {
    if (!moSettings) return;
    for (const QString& sPath : moSettings->value(kKey).toStringList()) {
        if (sPath.isEmpty() || mtFiles.contains(Canonical(sPath))) continue;
        mtFiles << Canonical(sPath);
        if (mtFiles.size() == kMaxFiles) break;
    }
}

void cRecentFiles::Add(const QString& sPath) {
    if (sPath.isEmpty()) return;
    const QString sFile = Canonical(sPath);
    // Removing first makes a repeated file move up: adding B to A, B gives B, A.
    mtFiles.removeAll(sFile);
    mtFiles.prepend(sFile);
    while (mtFiles.size() > kMaxFiles) mtFiles.removeLast();
    Save();
}

void cRecentFiles::Remove(const QString& sPath) {
    mtFiles.removeAll(Canonical(sPath));
    Save();
}

void cRecentFiles::Clear() {
    mtFiles.clear();
    Save();
}

void cRecentFiles::Save() const {
    if (!moSettings) return;
    moSettings->setValue(kKey, mtFiles);
    moSettings->sync();
}

}  // namespace nbx
