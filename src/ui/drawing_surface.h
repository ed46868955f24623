// A retained drawing surface, as forms and picture boxes have: the code draws
// on it (Cls, Line, PSet, Print, PaintPicture) and the view paints it. The
// surface starts as the back colour with the picture at (0, 0) and keeps every
// drawing until the next Cls. Coordinates are in the owner's scale unit.
#pragma once

#include "ui/control.h"

#include <QImage>

class QPainter;

namespace ui {

class DrawingSurface {
public:
    virtual ~DrawingSurface() = default;

    enum LineStyle { kLine, kBox, kFilledBox };

    // Clears the drawing: back colour, then the picture; CurrentX/CurrentY to 0.
    void Cls();
    // A line from (x1, y1) to (x2, y2), or a box (filled with kFilledBox), in `colour`.
    void Line(double x1, double y1, double x2, double y2, rt::Long colour, LineStyle style = kLine);
    void PSet(double x, double y, rt::Long colour);
    // The colour of one drawn pixel; -1 outside the surface.
    rt::Long Point(double x, double y);
    // Draws `text` at CurrentX/CurrentY in the owner's font and fore colour, then moves
    // CurrentY to the next line and CurrentX back to 0.
    void Print(const QString& text);
    double TextWidth(const QString& text) const;
    double TextHeight(const QString& text) const;
    // Paints a picture (or a part of it) into a rectangle, scaled to it. A width or
    // height below 0 takes the picture's own size (converted to the owner's unit).
    void PaintPicture(const Picture& picture, double x, double y, double width = -1, double height = -1,
                      double srcX = 0, double srcY = 0, double srcWidth = -1, double srcHeight = -1);

    double CurrentX = 0;
    double CurrentY = 0;

    // The drawn pixels; created on first use at the owner's size in pixels.
    const QImage& surfaceImage();
    bool hasSurface() const { return !m_surface.isNull(); }
    // Paints what the owner shows at `size` pixels: the drawn pixels when anything
    // made a surface, else the back colour and the picture at (0, 0), so owners
    // that are never drawn on need no surface of their own.
    void paintSurface(QPainter& painter, const QSize& size);

protected:
    virtual double surfaceUnitsPerPixel() const = 0;
    virtual QSize surfacePixelSize() const = 0;
    virtual rt::Long surfaceBackColor() const = 0;
    virtual rt::Long surfaceForeColor() const = 0;
    virtual const Font& surfaceFont() const = 0;
    virtual const Picture& surfacePicture() const = 0;
    virtual void surfaceChanged() = 0;
    // Runs before the surface is drawn on, read, painted, resized or restarted:
    // an owner that keeps a drawing back until the surface is used (a hidden
    // control need never pay for it) draws it here, so everything that follows
    // sees the surface as if the drawing had been done at once.
    virtual void drawDeferred() {}
    // Called by the owner when its size or picture changed: the surface grows
    // (keeping what was drawn) or is restarted from the picture. Neither makes a
    // surface that does not exist yet.
    void resizeSurface();
    void restartSurface();

private:
    QImage& ensureSurface();
    void makeSurface();
    QPointF toPixels(double x, double y) const;
    QImage m_surface;
};

// The QFont the view and the surfaces use for a toolkit font: the named face
// with a CJK fallback, sized in pixels as the original screen (96 dpi) shows it.
QFont toQFont(const Font& font);
// The size in pixels that `text` takes in `font`: its widest line, and one line
// height per line ("\n" separates lines). TextWidth, TextHeight and AutoSize use it.
QSizeF textExtent(const Font& font, const QString& text);

} // namespace ui
