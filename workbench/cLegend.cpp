/*
 * Builds two dialogs: a tabbed reference of the virtual machine's numeric codes, and a plain
 * viewer for Markdown or plain text. The reference is made entirely in its constructor: each tab
 * collects its rows as string lists by counting through a code range from 0, and one shared helper
 * turns them into a read-only table. Instruction texts come through three lookup functions that
 * can also be called from outside, and that answer an out-of-range code with an empty string. The
 * text viewer starts empty and is filled afterwards through either of its setters.
 */
#include "workbench/cLegend.h"

#include "inspect/Decode.h"
#include "inspect/InstructionNotes.h"
#include "vm/IstroTable.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>


namespace nbx {

namespace {

// The names the listing and the stack panes use, so that the Legend can never
// call a thing otherwise than they do.
QString Name(const std::string& sName) { return QString::fromStdString(sName); }
// Type codes are listed from 0 up to and including kTypeReal, so a type numbered above it would
// not appear in the Legend until this bound is raised.
constexpr int kTypeCodes = kTypeReal + 1;

// The headers fix the column count: a row with fewer strings gets empty cells, since value()
// returns an empty string past the end, and extra strings are dropped. Every cell receives an
// item, so callers may use item() without a null check. The table has no parent here; adding it to
// a tab widget gives it one.
QTableWidget* NewTable(const char* sName, const QStringList& tHeaders, const std::vector<QStringList>& tRows) {
    auto* oTable = new QTableWidget(static_cast<int>(tRows.size()), static_cast<int>(tHeaders.size()));
    oTable->setObjectName(QString::fromLatin1(sName));
    oTable->setHorizontalHeaderLabels(tHeaders);
    oTable->verticalHeader()->hide();
    oTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    oTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    oTable->setWordWrap(false);
    for (int iRow = 0; iRow < static_cast<int>(tRows.size()); ++iRow)
        for (int iCol = 0; iCol < tHeaders.size(); ++iCol)
            oTable->setItem(iRow, iCol, new QTableWidgetItem(tRows[static_cast<std::size_t>(iRow)].value(iCol)));
    // Has to follow the filling loop, because the widths are measured from the items present.
    oTable->resizeColumnsToContents();
    oTable->horizontalHeader()->setStretchLastSection(true);
    return oTable;
}

}  // namespace

// The range check guards the table index. The length is passed along because a string_view need
// not end in a null character.
QString Mnemonic(int iOpCode) {
    if (iOpCode < 0 || iOpCode >= kOpCodeCount) return {};
    const std::string_view sName = kIstroTable[static_cast<std::size_t>(iOpCode)].sMnemonic;
    return QString::fromLatin1(sName.data(), static_cast<qsizetype>(sName.size()));
}

QString InstructionOperands(int iOpCode) {
    if (iOpCode < 0 || iOpCode >= kOpCodeCount) return {};
    const std::string_view s = InstructionNote(iOpCode).sOperands;
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

QString InstructionMeaning(int iOpCode) {
    if (iOpCode < 0 || iOpCode >= kOpCodeCount) return {};
    const std::string_view s = InstructionNote(iOpCode).sMeaning;
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

cLegendDialog::cLegendDialog(QWidget* oParent) : QDialog(oParent) {
    setObjectName(QStringLiteral("dlgLegend"));
    setWindowTitle(QStringLiteral("Legend: instructions and codes"));
    auto* oTabs = new QTabWidget(this);
    oTabs->setObjectName(QStringLiteral("tabLegend"));

    // Row i holds opcode i, and the tooltip loop below relies on that match, so sorting or
    // skipping rows here would attach stack notes to the wrong instruction.
    std::vector<QStringList> tIstros;
    for (int i = 0; i < kOpCodeCount; ++i)
        tIstros.push_back({QString::number(i), Mnemonic(i),
                           QString::number(kIstroTable[static_cast<std::size_t>(i)].lLength), InstructionOperands(i),
                           InstructionMeaning(i)});
    QTableWidget* tblInstructions =
        NewTable("tblInstructions", {QStringLiteral("Code"), QStringLiteral("Mnemonic"), QStringLiteral("Cells"),
                                     QStringLiteral("Operands"), QStringLiteral("Meaning")},
                 tIstros);
    // What each does to the two stacks, as the instruction reference says it.
    for (int i = 0; i < kOpCodeCount; ++i) {
        const tInstructionNote& o = InstructionNote(i);
        // Column 4 is Meaning. Both texts go into one arg() call, which substitutes them in a
        // single pass, so a percent sign followed by a digit inside the first note is not taken
        // for a placeholder.
        tblInstructions->item(i, 4)->setToolTip(
            QStringLiteral("Variable stack: %1\nAddress stack: %2")
                .arg(QString::fromLatin1(o.sVarStack.data(), static_cast<qsizetype>(o.sVarStack.size())),
                     QString::fromLatin1(o.sAddrStack.data(), static_cast<qsizetype>(o.sAddrStack.size()))));
    }
    oTabs->addTab(tblInstructions,
                  QStringLiteral("&Instructions"));

    // Operand numbers start again at 0 for the unary operators, so a number identifies an operator
    // only together with the instruction in the first column.
    std::vector<QStringList> tOperators;
    for (int i = 0; i < kBinOpCount; ++i)
        tOperators.push_back({QStringLiteral("IBINOP"), QString::number(i), Name(BinaryOperatorName(i))});
    for (int i = 0; i < kUnOpCount; ++i)
        tOperators.push_back({QStringLiteral("IUNOP"), QString::number(i), Name(UnaryOperatorName(i))});
    oTabs->addTab(NewTable("tblOperators", {QStringLiteral("Instruction"), QStringLiteral("Operand"), QStringLiteral("Operator")},
                           tOperators),
                  QStringLiteral("&Operators"));

    std::vector<QStringList> tBuiltins;
    for (int i = 0; i < kBuiltinCount; ++i) tBuiltins.push_back({QString::number(i), Name(BuiltinName(i))});
    oTabs->addTab(NewTable("tblBuiltins", {QStringLiteral("IPCALL id"), QStringLiteral("Built-in")}, tBuiltins),
                  QStringLiteral("&Built-ins"));

    std::vector<QStringList> tTypes;
    for (int i = 0; i < kTypeCodes; ++i) tTypes.push_back({QString::number(i), Name(TypeName(i))});
    oTabs->addTab(NewTable("tblTypes", {QStringLiteral("Type code"), QStringLiteral("Type")}, tTypes), QStringLiteral("&Type codes"));

    auto* oNote = new QLabel(
        QStringLiteral("A stack cell is listed as Type:code, Val:value; a frame holds the result cell, "
                       "the parameters and the locals of one call."),
        this);
    oNote->setWordWrap(true);
    auto* oButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so pressing it emits rejected and never accepted.
    connect(oButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* oLayout = new QVBoxLayout(this);
    oLayout->addWidget(oTabs, 1);
    oLayout->addWidget(oNote);
    oLayout->addWidget(oButtons);
    resize(640, 480);
}

cTextDialog::cTextDialog(const QString& sTitle, QWidget* oParent) : QDialog(oParent) {
    setObjectName(QStringLiteral("dlgText"));
    setWindowTitle(sTitle);
    auto* oBrowser = new QTextBrowser(this);
    oBrowser->setObjectName(QStringLiteral("txtBrowser"));
    oBrowser->setOpenExternalLinks(false);
    auto* oButtons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(oButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* oLayout = new QVBoxLayout(this);
    oLayout->addWidget(oBrowser, 1);
    oLayout->addWidget(oButtons);
    resize(760, 640);
}

// The browser is found by type, which works while the dialog holds just one QTextBrowser. Each
// call replaces whatever text was shown before.
void cTextDialog::SetMarkdown(const QString& sText) { findChild<QTextBrowser*>()->setMarkdown(sText); }
void cTextDialog::SetPlainText(const QString& sText) { findChild<QTextBrowser*>()->setPlainText(sText); }

}  // namespace nbx
