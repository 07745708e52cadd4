#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

namespace plenwick {

// The grid area: shows the grid image and reports presses on it.
class TGridView : public QWidget {
    Q_OBJECT
  public:
    // Shows `image`, which the owner keeps and redraws, and calls `onPressed` with the pixel
    // a mouse button of any kind went down on.
    TGridView(const QImage& image, std::function<void(QPoint)> onPressed, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    const QImage& image_;
    std::function<void(QPoint)> onPressed_;
};

}  // namespace plenwick
