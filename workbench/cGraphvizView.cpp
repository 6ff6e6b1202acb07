#include "workbench/cGraphvizView.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QSvgRenderer>
#include <QSvgWidget>

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <algorithm>
#include <mutex>

namespace nbx {

namespace {

// One Graphviz context for the program: making one loads its plug-ins.
GVC_t* Context() {
    static GVC_t* oContext = gvContext();
    return oContext;
}

// Graphviz reports its errors through a callback; the last one is kept for the caller.
QString& LastError() {
    static QString s;
    return s;
}

int KeepError(char* sMessage) {
    LastError() += QString::fromUtf8(sMessage).trimmed();
    return 0;
}

}  // namespace

QByteArray RenderDotToSvg(const QByteArray& sDot, QString& sError) {
    static std::mutex oLock;  // the layout library keeps global state
    const std::lock_guard<std::mutex> oHold(oLock);
    LastError().clear();
    agseterrf(KeepError);
    GVC_t* oContext = Context();
    Agraph_t* oGraph = agmemread(sDot.constData());
    if (!oGraph) {
        sError = LastError().isEmpty() ? QStringLiteral("the graph could not be read") : LastError();
        return {};
    }
    QByteArray sSvg;
    if (gvLayout(oContext, oGraph, "dot") == 0) {
        char* pData = nullptr;
        unsigned int lLength = 0;
        if (gvRenderData(oContext, oGraph, "svg", &pData, &lLength) == 0 && pData)
            sSvg = QByteArray(pData, static_cast<qsizetype>(lLength));
        gvFreeRenderData(pData);
        gvFreeLayout(oContext, oGraph);
    }
    agclose(oGraph);
    if (sSvg.isEmpty()) sError = LastError().isEmpty() ? QStringLiteral("the graph could not be laid out") : LastError();
    return sSvg;
}

cGraphvizView::cGraphvizView(QWidget* oParent) : QScrollArea(oParent) {
    moSvg = new QSvgWidget;
    moSvg->setObjectName(QStringLiteral("svgGraph"));
    setWidget(moSvg);
    setWidgetResizable(false);
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Base);
    moSvg->installEventFilter(this);
}

QRectF cGraphvizView::ElementRect(const QString& sId) const {
    QSvgRenderer* oRenderer = moSvg->renderer();
    if (msSvg.isEmpty() || !oRenderer->elementExists(sId)) return {};
    // Bounds are in the element's own coordinates: map them through its parents'
    // transforms to the picture's, then scale the picture to the widget.
    const QRectF oBox = oRenderer->transformForElement(sId).mapRect(oRenderer->boundsOnElement(sId));
    const QRectF oView = oRenderer->viewBoxF();
    if (oView.isEmpty()) return {};
    // The picture keeps its aspect ratio, centred in the widget.
    const double d = std::min(moSvg->width() / oView.width(), moSvg->height() / oView.height());
    const double x0 = (moSvg->width() - oView.width() * d) / 2;
    const double y0 = (moSvg->height() - oView.height() * d) / 2;
    return {x0 + (oBox.left() - oView.left()) * d, y0 + (oBox.top() - oView.top()) * d, oBox.width() * d,
            oBox.height() * d};
}

void cGraphvizView::ScrollTo(const QString& sId) {
    const QRectF o = ElementRect(sId);
    if (o.isEmpty()) return;
    // The node's start (its title) in view first, and as much of it as fits.
    const int iHalfWidth = std::min(static_cast<int>(o.width() / 2) + 20, viewport()->width() / 2);
    const int iHalfHeight = std::min(static_cast<int>(o.height() / 2) + 20, viewport()->height() / 2);
    ensureVisible(static_cast<int>(o.left()) + iHalfWidth - 20, static_cast<int>(o.top()) + iHalfHeight - 20, iHalfWidth,
                  iHalfHeight);
}

bool cGraphvizView::eventFilter(QObject* oWatched, QEvent* oEvent) {
    if (oWatched == moSvg && oEvent->type() == QEvent::MouseButtonRelease) {
        const QPointF oAt = static_cast<QMouseEvent*>(oEvent)->position();
        for (const QString& sId : mtIds)
            if (ElementRect(sId).contains(oAt)) {
                emit nodeClicked(sId);
                return true;
            }
    }
    return QScrollArea::eventFilter(oWatched, oEvent);
}

bool cGraphvizView::SetDot(const QByteArray& sDot) {
    msError.clear();
    msSvg = RenderDotToSvg(sDot, msError);
    moSvg->load(msSvg);
    moSvg->renderer()->setAspectRatioMode(Qt::KeepAspectRatio);
    SetFit(mbFit);
    return !msSvg.isEmpty();
}

void cGraphvizView::SetFit(bool bFit) {
    mbFit = bFit;
    setWidgetResizable(bFit);
    // The natural size: Graphviz sizes its SVG in points, which the renderer reads.
    if (!bFit) moSvg->resize(msSvg.isEmpty() ? QSize(0, 0) : moSvg->renderer()->defaultSize());
}

}  // namespace nbx
