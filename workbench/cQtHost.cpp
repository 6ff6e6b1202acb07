#include "workbench/cQtHost.h"

#include "workbench/iDialogs.h"

#include <QCoreApplication>

namespace nbx {

namespace {
QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

cQtHost::cQtHost(iDialogs& oDialogs, QWidget* oOwner) : moDialogs(oDialogs), moOwner(oOwner) {
    moSincePump.start();
}

void cQtHost::MessageBox(std::string_view sText, std::string_view sCaption) {
    if (mfnBeforeEvents) mfnBeforeEvents();
    moDialogs.MessageBox(moOwner, FromUtf8(sText), FromUtf8(sCaption), eButtons::Ok, eIcon::None);
}

std::optional<std::string> cQtHost::InputBox(std::string_view sPrompt, std::string_view sCaption) {
    if (mfnBeforeEvents) mfnBeforeEvents();
    const std::optional<QString> sAnswer = moDialogs.InputBox(moOwner, FromUtf8(sPrompt), FromUtf8(sCaption));
    if (!sAnswer) return std::nullopt;
    return sAnswer->toStdString();
}

void cQtHost::PumpEvents() {
    // The engine calls this for every character it scans; reading the clock only
    // on every few calls keeps the pump from costing more than the scanning.
    if (++miCallsSinceCheck < kCallsPerClockCheck) return;
    miCallsSinceCheck = 0;
    if (moSincePump.elapsed() < kPumpIntervalMs) return;
    if (mfnBeforeEvents) mfnBeforeEvents();
    QCoreApplication::processEvents();
    moSincePump.restart();
}

}  // namespace nbx
