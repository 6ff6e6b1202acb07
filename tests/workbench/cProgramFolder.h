#pragma once
// A throw-away program folder for one test: the workbench reads start.txt,
// nbxres.vb and nbx.cgt from it. The data files of the build can be copied in.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace nbx::test {

class cProgramFolder {
public:
    QString Path() const { return moDir.path(); }
    QString File(const QString& sName) const { return moDir.filePath(sName); }

    void Write(const QString& sName, const QByteArray& tBytes) const {
        QFile oFile(File(sName));
        QVERIFY(oFile.open(QIODevice::WriteOnly));
        QCOMPARE(oFile.write(tBytes), tBytes.size());
    }

    QByteArray Read(const QString& sName) const {
        QFile oFile(File(sName));
        if (!oFile.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
        return oFile.readAll();
    }

#ifdef NBX_BIN_DIR
    // The grammar tables and the resource library as the build delivers them.
    void CopyRuntimeData() const {
        for (const char* sName : {"nbx.cgt", "nbxres.vb"}) {
            const QString sFrom = QDir(QStringLiteral(NBX_BIN_DIR)).filePath(QString::fromLatin1(sName));
            QVERIFY2(QFile::copy(sFrom, File(QString::fromLatin1(sName))), qPrintable(sFrom));
        }
    }
#endif

private:
    QTemporaryDir moDir;
};

}  // namespace nbx::test
