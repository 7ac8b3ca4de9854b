// The on-screen step of the stage view, through the view itself: a composed 256x256 picture shown in a
// TImageView at 2x and 4x (its top 192 rows shown) and the view presented as the window paints it (the
// picture scaled straight into the window's image, the gridlines over it), into an image of the widget's
// size. The baseline copies the presented bytes from the picture already scaled into that same image.

#include <benchmark/benchmark.h>

#include <QImage>
#include <cstring>
#include <memory>

#include "bench_app.h"
#include "bench_ratios.h"
#include "rom/Bitmap32.h"
#include "widgets/ImageView.h"

namespace {

// A picture with the variety of a real screen: blocks of colour, edges every few pixels.
const TBitmap32& Picture() {
    static const TBitmap32 picture = [] {
        TBitmap32 b;
        b.SetSize(256, 256);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
                b.Row(y)[x] = 0xFF000000u | static_cast<uint32_t>(((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 | (((x ^ y) * 3) & 0xFF));
        return b;
    }();
    return picture;
}

// The view as the one-screen layout has it at a zoom, with the gridlines on.
struct TPresented {
    std::unique_ptr<TImageView> view;
    QImage widget;
    explicit TPresented(int zoom) {
        NeedApplication();
        view = std::make_unique<TImageView>(nullptr, zoom);
        view->resize(256 * zoom, 192 * zoom);
        view->SetGrid(true, QColor(0x80, 0x80, 0x80));
        view->ShowPicture(&Picture());
        widget = QImage(view->size(), QImage::Format_RGB32);
        widget.fill(0);
    }
};

void Present(benchmark::State& state) {
    TPresented p(static_cast<int>(state.range(0)));
    const QRegion all(p.view->rect());
    for (auto _ : state) {
        p.view->ShowPicture(&Picture());
        if (!p.view->Present(p.widget, QPoint(0, 0), all)) {
            state.SkipWithError("the view would not present into the image");
            return;
        }
        benchmark::DoNotOptimize(p.widget.constBits());
        benchmark::ClobberMemory();
    }
}

void CopyPresented(benchmark::State& state) {
    TPresented p(static_cast<int>(state.range(0)));
    const int zoom = static_cast<int>(state.range(0));
    QImage scaled(p.widget.size(), QImage::Format_RGB32);
    TImageView::ScaleRect(scaled, 0, 0, Picture(), QRect(0, 0, 256, 192), zoom);
    const size_t bytes = static_cast<size_t>(scaled.sizeInBytes());
    for (auto _ : state) {
        std::memcpy(p.widget.bits(), scaled.constBits(), bytes);
        benchmark::DoNotOptimize(p.widget.constBits());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

const bool registered = [] {
    benchmark::RegisterBenchmark("CopyPresented", CopyPresented)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("PresentStageView", Present)->Arg(2)->Arg(4)->Unit(benchmark::kMicrosecond);
    const char* baseline = "the presented bytes copied from the view's scaled picture";
    ExtraRatios().push_back({"presented frame at 2x (scale, fill, grid)", "PresentStageView/2", "CopyPresented/2", "  (target: at most 2x)", baseline});
    ExtraRatios().push_back({"presented frame at 4x (scale, fill, grid)", "PresentStageView/4", "CopyPresented/4", "  (target: at most 2x)", baseline});
    return true;
}();

}  // namespace
