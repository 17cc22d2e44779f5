// A change of state in a tree of the activation guide's size (the heads-up overlay comes or
// goes): the pass (evaluation and layout) and the painting of the 900 by 800 window, at the
// scales of an ordinary and a high-density screen. One frame at 60 Hz is 16.7 ms; the aim is
// 8 ms for the whole.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "Lumeno/ContentView.h"
#include "System/Foundation/Bundle.h"
#include "System/UI/Qt/QtDisplayListPainter.h"
#include "System/UI/Qt/QtHosting.h"
#include "System/UI/ViewRenderingBackend.h"
#include "tests/System/UI/Qt/GuideSample.h"

namespace {

using namespace sys;

struct Guide {
    std::shared_ptr<corvale::test::SampleOverlay> overlay = std::make_shared<corvale::test::SampleOverlay>();
    ViewGraph graph{corvale::test::SampleGuide{overlay, corvale::test::samplePicture()},
                    ViewRenderingBackend::current()->textMeasurer()};
    QtDisplayListPainter painter;
    Guide() { graph.layout({900, 800}); }

    void change() { overlay->isPresented = !overlay->isPresented.get(); }
    DisplayList pass() {
        graph.layout({900, 800});
        return graph.displayList();
    }
    void paint(const DisplayList& list, QImage& image) {
        QPainter p(&image);
        painter.paint(p, list, 0);
    }
};

QImage windowImage(double scale) {
    QImage image(static_cast<int>(900 * scale), static_cast<int>(800 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
}

void BM_StateChangeRedrawn(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    Guide guide;
    QImage image = windowImage(scale);
    for (auto _ : state) {
        guide.change();
        DisplayList list = guide.pass();
        list.background = RGBA{0.925, 0.925, 0.925, 1};
        guide.paint(list, image);
    }
    state.counters["scale"] = scale;
}
BENCHMARK(BM_StateChangeRedrawn)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The two halves apart: the pass alone, and the painting of an unchanged frame.
void BM_StateChangePassOnly(benchmark::State& state) {
    Guide guide;
    for (auto _ : state) {
        guide.change();
        benchmark::DoNotOptimize(guide.pass());
    }
}
BENCHMARK(BM_StateChangePassOnly)->Unit(benchmark::kMillisecond);

void BM_PaintOnly(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    Guide guide;
    DisplayList list = guide.pass();
    QImage image = windowImage(scale);
    for (auto _ : state) guide.paint(list, image);
}
BENCHMARK(BM_PaintOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The application's own guide, with its pictures and texts from the assembled bundle: the
// heads-up overlay comes and goes through its manager, as the application would show it. Its
// default animation (0.35 s) has ended by the next change, as between a person's actions: the
// clock moves a second each time.
struct AppGuide {
    lumeno::ContentView content;
    std::shared_ptr<corvale::HUDManager> manager = content.hudManager.get();
    ViewGraph graph{View(content).frame(FrameBounds().minWidth(900).maxWidth(900).minHeight(800).maxHeight(800)),
                    ViewRenderingBackend::current()->textMeasurer()};
};

void BM_ActivationGuideStateChange(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    AppGuide guide;
    auto& manager = guide.manager;
    auto& graph = guide.graph;
    auto seconds = std::make_shared<double>(0);
    graph.setClock([seconds] { return *seconds; });
    graph.layout({900, 800});
    QtDisplayListPainter painter;
    QImage image = windowImage(scale);
    for (auto _ : state) {
        *seconds += 1;
        if (manager->isPresented.get()) manager->hide();
        else manager->show("Checking for updates");
        graph.layout({900, 800});
        DisplayList list = graph.displayList();
        list.background = RGBA{0.925, 0.925, 0.925, 1};
        QPainter p(&image);
        painter.paint(p, list, 0);
    }
    state.counters["scale"] = scale;
}
BENCHMARK(BM_ActivationGuideStateChange)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The guide's painting alone, with the overlay shown and without.
void BM_ActivationGuidePaintOnly(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    AppGuide guide;
    auto& manager = guide.manager;
    auto& graph = guide.graph;
    if (state.range(1)) manager->hide("Up to date");
    graph.layout({900, 800});
    DisplayList list = graph.displayList();
    QtDisplayListPainter painter;
    QImage image = windowImage(scale);
    for (auto _ : state) {
        QPainter p(&image);
        painter.paint(p, list, 0);
    }
}
BENCHMARK(BM_ActivationGuidePaintOnly)->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({2, 1})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    QtHosting::install();
    sys::Bundle::overrideMainBundleForTesting(sys::URL::fileURLWithPath(LUMENO_APP_DIR));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
