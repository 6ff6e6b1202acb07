#pragma once
// A graph in Graphviz's DOT language drawn by Graphviz's own layout library
// (gvc/cgraph): the DOT text is laid out with "dot", rendered to SVG in memory
// and shown by a QSvgWidget at its natural size in a scroll area. The DOT text
// comes from the core (inspect/cGrammarExplorer.h); this only draws it.

#include <QByteArray>
#include <QScrollArea>
#include <QRectF>
#include <QString>
#include <QStringList>

class QSvgWidget;

namespace nbx {

// Lays out and renders DOT to SVG; an empty result with the reason in sError
// when Graphviz cannot read or lay it out.
QByteArray RenderDotToSvg(const QByteArray& sDot, QString& sError);

class cGraphvizView : public QScrollArea {
    Q_OBJECT
public:
    explicit cGraphvizView(QWidget* oParent = nullptr);
    // Draws the graph; false (the view then empty) when it cannot be drawn.
    bool SetDot(const QByteArray& sDot);
    const QByteArray& Svg() const { return msSvg; }
    QString Error() const { return msError; }
    QSvgWidget* SvgWidget() const { return moSvg; }
    // Nodes by their SVG id ("state5", as the DOT gave it): where one is drawn in
    // the widget (an empty rectangle when it is not), and scrolling it into view.
    QRectF ElementRect(const QString& sId) const;
    void ScrollTo(const QString& sId);
    // Fit: the drawing scaled down to the view's size (its aspect kept), else at
    // its natural size with scroll bars.
    void SetFit(bool bFit);
    bool IsFit() const { return mbFit; }
    // Ids a click may hit; a click on one of them tells nodeClicked.
    void SetClickableIds(QStringList tIds) { mtIds = std::move(tIds); }

signals:
    void nodeClicked(const QString& sId);

protected:
    bool eventFilter(QObject* oWatched, QEvent* oEvent) override;

private:
    QSvgWidget* moSvg = nullptr;
    QByteArray msSvg;
    QString msError;
    QStringList mtIds;
    bool mbFit = false;
};

}  // namespace nbx
