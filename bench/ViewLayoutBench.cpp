// Layout of a tree of views: one pass over rows of text and spacers in a scroll view, at sizes
// from 1,000 to 100,000 views, and a list of such rows with its display list. It has to stay linear in the number of views (stacks ask each
// child several times; the per-pass cache keeps that from multiplying down the tree).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "System/UI/FixedAdvanceTextMeasurer.h"
#include "System/UI/Views.h"

namespace {

using namespace sys;

// `views` views: rows of four (a stack, two texts, a spacer) in nested stacks four deep.
View tree(int views) {
    std::vector<View> sections;
    int rows = views / 4;
    for (int start = 0; start < rows; start += 100) {
        std::vector<View> section;
        for (int i = start; i < std::min(rows, start + 100); ++i) {
            section.push_back(HStack({Text("row " + std::to_string(i)), Spacer(), Text(std::to_string(i * 7))}));
        }
        sections.push_back(VStack(HorizontalAlignment::leading, 4, std::move(section)).padding(8));
    }
    return ScrollView(VStack(HorizontalAlignment::leading, 0, std::move(sections)));
}

void BM_LayoutOfViews(benchmark::State& state) {
    const int views = static_cast<int>(state.range(0));
    ViewGraph graph(tree(views), std::make_shared<FixedAdvanceTextMeasurer>());
    graph.layout({900, 800});
    for (auto _ : state) {
        graph.layout({900, 800});
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(views);
    state.counters["views"] = views;
}
BENCHMARK(BM_LayoutOfViews)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A first pass: the elements made from the values, then laid out.
void BM_FirstPassOfViews(benchmark::State& state) {
    const int views = static_cast<int>(state.range(0));
    View root = tree(views);
    for (auto _ : state) {
        ViewGraph graph(root, std::make_shared<FixedAdvanceTextMeasurer>());
        graph.layout({900, 800});
        benchmark::DoNotOptimize(graph.size());
    }
    state.SetComplexityN(views);
}
BENCHMARK(BM_FirstPassOfViews)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// A list of `rows` rows (a row: a stack, two texts, a spacer) with alternating backgrounds:
// one pass and its display list, as a window showing it draws a frame.
void BM_ListOfRows(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    std::vector<int> ids(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) ids[static_cast<std::size_t>(i)] = i;
    View list = List(ids, [](int i) { return i; },
                     [](int i) { return HStack({Text("row " + std::to_string(i)), Spacer(), Text(std::to_string(i * 7))}); })
                    .listStyle(ListStyle::inset(true));
    ViewGraph graph(list, std::make_shared<FixedAdvanceTextMeasurer>());
    graph.layout({900, 800});
    for (auto _ : state) {
        graph.layout({900, 800});
        benchmark::DoNotOptimize(graph.displayList().items.size());
    }
    state.SetComplexityN(rows);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_ListOfRows)->RangeMultiplier(10)->Range(100, 10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
