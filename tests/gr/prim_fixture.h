// What the primitive tests share: gConfig at its defaults for each test
// and put back afterwards (primitives read the one drawing state), and
// small images to draw into.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPoint>

#include <gtest/gtest.h>

#include "gr/inc/gconfig.h"
#include "gr/inc/gprim.h"

struct DrawingSettings {
    int palette, width, font, height, bold, italic, underline, strikeOut;

    static DrawingSettings Of(const gConfig& c) {
        return {c.GetColorIndex(), c.GetPenWidth(), c.GetFontIndex(), c.GetFontHeight(),
                c.GetBold(),       c.GetItalic(),   c.GetUnderline(), c.GetStrikeOut()};
    }
    void ApplyTo(gConfig& c) const {
        c.SetPaletteIndex(palette);
        c.SetPenWidth(width);
        c.SetFontIndex(font);
        c.SetFontHeight(height);
        c.SetBold(bold);
        c.SetItalic(italic);
        c.SetUnderline(underline);
        c.SetStrikeOut(strikeOut);
    }
};

class PrimTest : public testing::Test {
protected:
    void SetUp() override {
        saved_ = DrawingSettings::Of(config);
        DrawingSettings{0, 1, 0, -17, 0, 0, 0, 0}.ApplyTo(config);
    }
    void TearDown() override { saved_.ApplyTo(config); }

    gConfig& config = gConfig::Instance();

private:
    DrawingSettings saved_{};
};

// Every pixel differs from its neighbours, so a shift or a wrong value in
// any one of them shows.
inline QImage Patterned(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, qRgb(x * 7 + 3, y * 11 + 5, (x * y) & 0xFF));
    return img;
}

inline QImage Plain(int w, int h, QRgb colour = qRgb(255, 255, 255)) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// The pixels that differ between two images of one size.
inline std::vector<QPoint> Changed(const QImage& a, const QImage& b) {
    std::vector<QPoint> out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out.emplace_back(x, y);
    return out;
}

// One character per pixel: '#' where `img` has `ink`, '.' elsewhere.
inline std::string Picture(const QImage& img, QRgb ink) {
    std::string s;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) s += img.pixel(x, y) == ink ? '#' : '.';
        s += '\n';
    }
    return s;
}

// `prim` with these fixed points, and then this floating point.
inline std::unique_ptr<gPrim> Grown(std::unique_ptr<gPrim> prim, const std::vector<QPoint>& fixed) {
    for (const QPoint& p : fixed) prim->AddPoint(p);
    return prim;
}
inline std::unique_ptr<gPrim> Grown(std::unique_ptr<gPrim> prim, const std::vector<QPoint>& fixed, QPoint floating) {
    prim = Grown(std::move(prim), fixed);
    prim->SetCurrentPoint(floating);
    return prim;
}

// Draws with a painter of its own, as a frame or the screen surface would.
inline void DrawInto(QImage& img, const gPrim& prim, bool rubber) {
    QPainter painter(&img);
    prim.Draw(painter, rubber);
}
