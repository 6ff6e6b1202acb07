#pragma once
// What the codes of a listing mean, for a reader who has not learnt them: the
// instructions, the operators of IBINOP and IUNOP, the built-ins of IPCALL and the
// type codes. The Legend window lists them all; the Byte Code table names an
// operator or a type beside its code.

#include <QDialog>
#include <QString>

namespace nbx {

// "ICONST" for opcode 1 and so on.
QString Mnemonic(int iOpCode);
// The operands and the effect of an instruction, as the Legend lists them.
QString InstructionOperands(int iOpCode);
QString InstructionMeaning(int iOpCode);

// The Legend: four tables (instructions, operators, built-ins, type codes).
class cLegendDialog : public QDialog {
    Q_OBJECT
public:
    explicit cLegendDialog(QWidget* oParent = nullptr);
};

// A read-only text window: the language reference (Markdown) or any other text.
class cTextDialog : public QDialog {
    Q_OBJECT
public:
    cTextDialog(const QString& sTitle, QWidget* oParent = nullptr);
    void SetMarkdown(const QString& sText);
    void SetPlainText(const QString& sText);
};

}  // namespace nbx
