// The on-screen step: the composed 256x256 stage view scaled into a widget-sized image the way the view
// paints it (scaled once per picture, then drawn 1:1), at 2x and 4x, as a ratio to copying the
// presented bytes with memcpy in the same run.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cstring>
#include <vector>

#include "bench_ratios.h"
#include "widgets/ImageView.h"

namespace {

// A picture with the variety of a real screen: blocks of colour, edges every few pixels.
QImage Picture() {
    QImage in(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) in.setPixel(x, y, qRgb((x * 7) & 0xFF, (y * 5) & 0xFF, ((x ^ y) * 3) & 0xFF));
    return in;
}

void Present(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    const QImage picture = Picture();
    // The stage view shows the picture's top 192 rows.
    QImage widget(256 * zoom, 192 * zoom, QImage::Format_RGB32);
    QImage scaled;
    for (auto _ : state) {
        TImageView::ScaleInto(scaled, picture, zoom, 192);
        QPainter p(&widget);
        p.drawImage(0, 0, scaled);
        p.end();
        benchmark::DoNotOptimize(widget.constBits());
        benchmark::ClobberMemory();
    }
}

void MemcpyPresented(benchmark::State& state) {
    const int zoom = static_cast<int>(state.range(0));
    const size_t bytes = static_cast<size_t>(256 * zoom) * static_cast<size_t>(192 * zoom) * 4;
    std::vector<uint8_t> src(bytes, 0x5A), dst(bytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
}

const bool registered = [] {
    benchmark::RegisterBenchmark("MemcpyPresented", MemcpyPresented)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PresentStageView", Present)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
    ExtraRatios().push_back({"presented frame at 2x", "PresentStageView/2", "MemcpyPresented/2", "  (target: at most 2x)"});
    ExtraRatios().push_back({"presented frame at 4x", "PresentStageView/4", "MemcpyPresented/4", "  (target: at most 2x)"});
    return true;
}();

}  // namespace
