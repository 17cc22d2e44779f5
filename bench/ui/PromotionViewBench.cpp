// The kit's promotion view with every product of the catalogue in its window (1024 by 720):
// a new tree laid out and painted (the window's first frame), a change of the light-scheme
// setting redrawn, and the two halves apart, at the scales of an ordinary and a high-density
// screen. One frame at 60 Hz is 16.7 ms; the aim is 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <memory>

#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/interface/TorvaneAppsView.h"
#include "System/UI/Qt/QtDisplayListPainter.h"
#include "System/UI/Qt/QtHosting.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/ViewRenderingBackend.h"
#include "bench/ScratchHome.h"

namespace {

using namespace sys;
using corvale::MyAppsId;

constexpr CGSize windowSize{1024, 720};

View promotion() {
    std::vector<MyAppsId> apps;
    for (MyAppsId id : MyAppsId::allCases()) {
        if (id != MyAppsId::unset) apps.push_back(id);
    }
    return corvale::TorvaneAppsViewInWindow{
        corvale::TorvaneAppsView(apps, "", corvale::TorvaneAppsViewDisplayPlace::singleWin, nullptr)};
}

QImage windowImage(double scale) {
    QImage image(static_cast<int>(windowSize.width * scale), static_cast<int>(windowSize.height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
}

struct Window {
    ViewGraph graph{promotion(), ViewRenderingBackend::current()->textMeasurer()};
    QtDisplayListPainter painter;
    Window() { graph.layout(windowSize); }

    DisplayList pass() {
        graph.layout(windowSize);
        DisplayList list = graph.displayList();
        list.background = RGBA{0.925, 0.925, 0.925, 1};
        return list;
    }
    void paint(const DisplayList& list, QImage& image) {
        QPainter p(&image);
        painter.paint(p, list, 0);
    }
};

void BM_FirstFrame(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    QImage image = windowImage(scale);
    { Window warm; warm.paint(warm.pass(), image); }  // pictures read once per process
    for (auto _ : state) {
        Window window;
        window.paint(window.pass(), image);
    }
}
BENCHMARK(BM_FirstFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SchemeChangeRedrawn(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    Window window;
    QImage image = windowImage(scale);
    bool light = false;
    for (auto _ : state) {
        light = !light;
        corvale::KitDefaults::color_scheme_light().set(light);
        window.paint(window.pass(), image);
    }
}
BENCHMARK(BM_SchemeChangeRedrawn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PassOnly(benchmark::State& state) {
    Window window;
    bool light = false;
    for (auto _ : state) {
        light = !light;
        corvale::KitDefaults::color_scheme_light().set(light);
        benchmark::DoNotOptimize(window.pass());
    }
}
BENCHMARK(BM_PassOnly)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    Window window;
    DisplayList list = window.pass();
    QImage image = windowImage(scale);
    for (auto _ : state) window.paint(list, image);
}
BENCHMARK(BM_PaintOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The setting the benchmark flips lives in a home of its own.
    corvale::bench::scratchHome("corvale-promotion-bench");
    QApplication application(argc, argv);
    QtHosting::install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
