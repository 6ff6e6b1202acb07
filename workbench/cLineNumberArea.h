#pragma once
// The editor's gutter: line numbers, breakpoint dots and the arrow at the line the
// machine stands on. It only forwards painting and clicks; the editor knows lines.

#include <QWidget>

namespace nbx {

class cCodeEditor;

class cLineNumberArea : public QWidget {
    Q_OBJECT
public:
    explicit cLineNumberArea(cCodeEditor* oEditor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* oEvent) override;
    void mousePressEvent(QMouseEvent* oEvent) override;

private:
    cCodeEditor* moEditor;
};

}  // namespace nbx
