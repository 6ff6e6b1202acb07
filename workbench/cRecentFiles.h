#pragma once
// The most recently opened or saved program files, newest first, kept in the
// workbench's settings when it has any (the tests give it a settings file of
// their own, or none).

#include <QString>
#include <QStringList>

class QSettings;

namespace nbx {

class cRecentFiles {
public:
    static constexpr int kMaxFiles = 8;

    explicit cRecentFiles(QSettings* oSettings);

    QStringList Files() const { return mtFiles; }
    // Moves sPath to the front (paths compare as the file system does).
    void Add(const QString& sPath);
    void Remove(const QString& sPath);
    void Clear();

private:
    void Save() const;

    QSettings* moSettings;
    QStringList mtFiles;
};

}  // namespace nbx
