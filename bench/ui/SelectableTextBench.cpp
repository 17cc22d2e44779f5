// A drag through a selectable text: each step finds the character under the pointer, the
// rectangles of the new selection and paints the leaf over a long wrapped text (some forty
// lines, 400 points wide), at the scales of an ordinary and a high-density screen. The whole
// step must stay far inside a 60 Hz frame (16.7 ms), as a drag repaints on every move.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <cstdlib>
#include <string>

#include "System/UI/Font.h"
#include "System/UI/Qt/QtSelectableText.h"

namespace {

using namespace sys;

std::string longText() {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "The quick action puts every selected image on the clipboard. ";
    return text;
}

void BM_DragStepRepainted(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0));
    QWidget parent;
    parent.resize(420, 800);
    auto* text = new QtSelectableText(&parent);
    display::Text content;
    content.rect = CGRect{{10, 10}, {400, 780}};
    content.text = longText();
    content.font = Font::body().resolve();
    content.lineSpacing = 6;
    text->setGeometry(10, 10, 400, 780);
    text->setContent(content);
    QImage image(static_cast<int>(400 * scale), static_cast<int>(780 * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    auto send = [text](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, at, button, held, Qt::NoModifier);
        QApplication::sendEvent(text, &event);
    };
    send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : state) {
        // Down and back up the text, a line or so a step.
        const double y = 20.0 + (step++ % 40) * 15.0;
        send(QEvent::MouseMove, {200, y}, Qt::NoButton, Qt::LeftButton);
        text->render(&image);
    }
    benchmark::DoNotOptimize(text->selectedText());
    state.counters["scale"] = scale;
}
BENCHMARK(BM_DragStepRepainted)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
