#pragma once

#include "model/DiskInfo.h"

#include <QWidget>

class QVariantAnimation;

// How full the home's volume is, as a capsule bar: the used part coloured
// by how full the volume is, and in green, at the end of the used part, the
// space the current selection would free. Changes of the selection glide.
class DiskBar final : public QWidget {
    Q_OBJECT
public:
    // The colour of the used part.
    enum class Fill { accent, orange, red };

    // The parts of a bar of a given width.
    struct Geometry {
        double usedWidth = 0;
        double greenX = 0; // the green part ends where the used part ends
        double greenWidth = 0;
        double usedFraction = 0;
    };

    explicit DiskBar(QWidget* parent = nullptr);

    void setDisk(const DiskInfo& disk);
    // Bytes of the used space to mark green; glides to the new value when shown.
    void setSelected(qint64 bytes);
    const DiskInfo& disk() const { return disk_; }
    qint64 selected() const { return selected_; }

    // Red above 0.9, orange above 0.75, else the accent colour.
    static Fill fillFor(double usedFraction);
    // A volume whose figures read 0 gives an empty bar; the green part is
    // never wider than the used part.
    static Geometry geometry(const DiskInfo& disk, double selected, double width);
    static QString toolTipFor(qint64 selected);

    // The parts as drawn now (mid-glide, the green part is on its way).
    Geometry shownGeometry() const;
    QColor usedColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiskInfo disk_;
    qint64 selected_ = 0;
    double shownSelected_ = 0;
    QVariantAnimation* glide_ = nullptr;
};
