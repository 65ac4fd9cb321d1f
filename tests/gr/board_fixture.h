// A whiteboard in memory for the tool tests: a small picture, a canvas
// surface standing in for the view, and a client that records what it is
// asked to send. gConfig's links, tool and settings are put back afterwards.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "gr/inc/gcanvasview.h"
#include "gr/inc/gclientlink.h"
#include "gr/inc/gconfig.h"
#include "gr/inc/gcursor.h"
#include "gr/inc/gevent.h"
#include "gr/inc/gpicture.h"
#include "gr/inc/gprim.h"
#include "prim_fixture.h"

class RecordingClient : public gClientLink {
public:
    void SendPackets(gPrim& prim) override {
        ++commits;
        for (int i = 0; i < prim.GetPacketCount(); ++i)
            if (auto packet = prim.CreatePacket(i)) packets.push_back(std::move(packet));
    }
    void SendPointer(int x, int y) override { pointers.emplace_back(x, y); }
    std::string GetNick() const override { return nick; }
    gColor GetColor() const override { return colour; }
    int SendClearRect(const QRect& rect) override {
        cleared.push_back(rect);
        return 1;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& p : packets) names.emplace_back(p->GetName());
        return names;
    }

    int commits = 0;
    std::vector<std::unique_ptr<pPacket>> packets;
    std::vector<QPoint> pointers;
    std::vector<QRect> cleared;
    std::string nick = "ann";
    gColor colour{0xAA, 0x00, 0x00};
};

// The view: the other members' pointers drawn over the board.
class TestCanvas : public gCanvasView {
public:
    using gCanvasView::gCanvasView;
    std::vector<gCursor> pointers;
    int shown = 0;

protected:
    void DrawPointers(QPainter& dc) override {
        for (const gCursor& c : pointers) c.Draw(dc);
    }
    void SurfaceChanged(const QRegion&) override { ++shown; }
};

class BoardTest : public PrimTest {
protected:
    static constexpr int kWidth = 200, kHeight = 150;

    void SetUp() override {
        PrimTest::SetUp();
        savedTool_ = config.GetTool();
        config.SetTool(14);  // a tool without state while the links change
        config.SetDrawingTarget(&picture);
        config.SetCanvasView(&canvas);
        config.SetClient(&client);
        gEvent::SetLastFinishPoint(QPoint(-1, -1));
        Repaint();
    }
    void TearDown() override {
        config.SetTool(14);
        config.SetDrawingTarget(nullptr);
        config.SetCanvasView(nullptr);
        config.SetClient(nullptr);
        config.SetTool(savedTool_);
        PrimTest::TearDown();
    }

    void Use(int tool) { config.SetTool(tool); }
    gEvent& Tool() { return *gEventMan::Instance().GetCurrentEvent(); }
    void Repaint() {
        canvas.InvalidateAll();
        canvas.RepaintNow();
    }
    // The surface re-rendered from scratch, to compare with what the tools
    // left on it.
    QImage Rendered() {
        const QImage before = canvas.GetSurface().copy();
        Repaint();
        QImage after = canvas.GetSurface().copy();
        canvas.GetSurface() = before;
        return after;
    }
    QImage& Frame() { return picture.SelectFrame(picture.GetCurrentFrame(), nullptr)->GetBitmap(); }
    QRgb FramePixel(int x, int y) { return Frame().pixel(x, y); }
    static int CountColour(const QImage& img, QRgb c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == c;
        return n;
    }
    void Click(const QPoint& p) {
        Tool().OnLButtonDown(p, 0);
        Tool().OnLButtonUp(p, 0);
    }
    void Drag(const QPoint& from, const QPoint& to) {
        Tool().OnLButtonDown(from, 0);
        Tool().OnDragMove((from + to) / 2, 0);
        Tool().OnDragMove(to, 0);
        Tool().OnLButtonUp(to, 0);
    }

    gPicture picture{QSize(kWidth, kHeight)};
    TestCanvas canvas{QSize(240, 180)};
    RecordingClient client;

private:
    int savedTool_ = 0;
};
