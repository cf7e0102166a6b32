// Speed of SmoothBitmap against the plain 27-reads-per-pixel rule on random full-screen images,
// and on a desktop-like picture (flat areas and sharp edges, where guessed starts could go wrong
// in ways random pixels never show). Prints the speed-up per case at the end; the outputs are
// checked byte for byte before timing.

#include "ReferenceSmooth.h"
#include "screens/backdrop/Backdrop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

enum class Picture { Random, Desktop };

struct Size {
    int width;
    int height;
    Picture picture = Picture::Random;
    std::string Name() const {
        return (picture == Picture::Desktop ? "desktop-" : "") + std::to_string(width) + "x" +
               std::to_string(height);
    }
};

const Size kSizes[] = {{1920, 1080}, {3840, 2160}, {3840, 2160, Picture::Desktop}};

std::vector<std::uint8_t> RandomPixels(const Size& size) {
    std::vector<std::uint8_t> pixels(std::size_t(size.width) * size.height * 3);
    std::mt19937 random(20240601u + unsigned(size.width));
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        const std::uint32_t bits = random();
        for (std::size_t k = 0; k < 4 && i + k < pixels.size(); ++k)
            pixels[i + k] = std::uint8_t(bits >> (8 * k));
    }
    return pixels;
}

// A made-up desktop: a gradient wallpaper, flat windows with title bars, lines of dark "text"
// strokes, and a photo-like patch of smooth noise.
std::vector<std::uint8_t> DesktopPixels(const Size& size) {
    const int w = size.width;
    const int h = size.height;
    std::vector<std::uint8_t> pixels(std::size_t(w) * h * 3);
    auto put = [&](int x, int y, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
        std::uint8_t* p = &pixels[(std::size_t(y) * w + x) * 3];
        p[0] = b;
        p[1] = g;
        p[2] = r;
    };
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            put(x, y, std::uint8_t(120 + 100 * y / h), std::uint8_t(60 + 40 * y / h), 30);
    }
    std::mt19937 random(20261215u);
    for (int window = 0; window < 6; ++window) {
        const int left = int(random() % unsigned(w / 2));
        const int top = int(random() % unsigned(h / 2));
        const int right = std::min(w, left + w / 3 + int(random() % unsigned(w / 4)));
        const int bottom = std::min(h, top + h / 3 + int(random() % unsigned(h / 4)));
        for (int y = top; y < bottom; ++y) {
            const bool title = y < top + 30;
            for (int x = left; x < right; ++x) {
                // Text: short dark strokes on every other band of 16 rows.
                const bool text = !title && (y / 16) % 2 == 1 && x > left + 20 && random() % 4 == 0;
                if (title)
                    put(x, y, 90, 90, 90);
                else if (text)
                    put(x, y, 20, 20, 20);
                else
                    put(x, y, 250, 250, 250);
            }
        }
    }
    // A photo: noise smoothed along each row.
    const int photoLeft = w / 8;
    const int photoTop = h / 2;
    for (int y = photoTop; y < std::min(h, photoTop + h / 3); ++y) {
        int level = 128;
        for (int x = photoLeft; x < std::min(w, photoLeft + w / 3); ++x) {
            level = std::clamp(level + int(random() % 17) - 8, 0, 255);
            put(x, y, std::uint8_t(level), std::uint8_t(255 - level), std::uint8_t(level / 2));
        }
    }
    return pixels;
}

// Both filters on copies of the same image; false when any byte differs.
bool OutputsAgree(const std::vector<std::uint8_t>& original, const Size& size) {
    std::vector<std::uint8_t> fast = original;
    std::vector<std::uint8_t> reference = original;
    SmoothBitmap(fast.data(), size.width, size.height, 3 * qsizetype(size.width));
    ReferenceSmooth(reference.data(), size.width, size.height, 3 * std::ptrdiff_t(size.width));
    return fast == reference;
}

template <typename Filter> void Run(benchmark::State& state, const Size& size, Filter filter) {
    const std::vector<std::uint8_t> original =
        size.picture == Picture::Desktop ? DesktopPixels(size) : RandomPixels(size);
    if (!OutputsAgree(original, size)) {
        state.SkipWithError("SmoothBitmap and the reference disagree");
        return;
    }
    std::vector<std::uint8_t> image = original;
    for (auto _ : state) {
        filter(image.data(), size.width, size.height, 3 * std::ptrdiff_t(size.width));
        benchmark::DoNotOptimize(image.data());
        benchmark::ClobberMemory();
        // The filter works in place: every run starts from the original image again.
        state.PauseTiming();
        std::memcpy(image.data(), original.data(), image.size());
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(size.width) * size.height);
}

// Shows the usual console output and keeps the fastest CPU time per benchmark (over repetitions),
// or the median where only aggregates are reported.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed_ = true;
                continue;
            }
            // With --benchmark_report_aggregates_only the single runs do not come here: the
            // median stands in for them.
            const bool single = run.run_type == Run::RT_Iteration;
            if (!single && run.aggregate_name != "median")
                continue;
            auto& best = single ? best_ : medians_;
            const double ms = run.GetAdjustedCPUTime();
            auto [it, inserted] = best.emplace(run.run_name.function_name, ms);
            if (!inserted)
                it->second = std::min(it->second, ms);
        }
    }

    // Returns false when a benchmark failed.
    bool PrintSpeedups() const {
        const std::map<std::string, double>& best = best_.empty() ? medians_ : best_;
        for (const Size& size : kSizes) {
            const auto fast = best.find("SmoothBitmap/" + size.Name());
            const auto reference = best.find("Reference/" + size.Name());
            if (fast == best.end() || reference == best.end())
                continue;
            std::printf("%s: SmoothBitmap %.2f ms, reference %.2f ms, speedup at %s: %.1fx\n",
                        size.Name().c_str(), fast->second, reference->second, size.Name().c_str(),
                        reference->second / fast->second);
        }
        return !failed_;
    }

private:
    std::map<std::string, double> best_;
    std::map<std::string, double> medians_;
    bool failed_ = false;
};

} // namespace

int main(int argc, char** argv) {
    for (const Size& size : kSizes) {
        benchmark::RegisterBenchmark(
            ("SmoothBitmap/" + size.Name()).c_str(),
            [size](benchmark::State& state) {
                Run(state, size, [](std::uint8_t* rows, int w, int h, std::ptrdiff_t bpl) {
                    SmoothBitmap(rows, w, h, bpl);
                });
            })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
        benchmark::RegisterBenchmark(
            ("Reference/" + size.Name()).c_str(),
            [size](benchmark::State& state) { Run(state, size, ReferenceSmooth); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SpeedupReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.PrintSpeedups() ? 0 : 1;
}
